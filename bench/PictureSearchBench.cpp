// Picture search at museum scale: up to 1,000 distinct photographs and paintings trained once, searched in
// 720 x 1280 frames that show one of them under perspective, scale and light changes, or none. The pictures
// come from Debian packages of wallpapers, game art and stamps (scripts/bench.sh installs them); the recipe
// below cuts them into pictures the same way on every run.

#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QImage>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const plasma = "/usr/share/wallpapers/";
const char* const backgrounds = "/usr/share/backgrounds/";

// Photographs only: flat or generated artwork would either give no keypoints or fill the hash buckets with
// look-alike descriptors that no real collection has.
const std::vector<std::string> photographs{
    std::string(plasma) + "Autumn/contents/images/2560x1600.jpg",
    std::string(plasma) + "BytheWater/contents/images/2560x1600.jpg",
    std::string(plasma) + "ColdRipple/contents/images/2560x1600.jpg",
    std::string(plasma) + "ColorfulCups/contents/images/2560x1600.jpg",
    std::string(plasma) + "DarkestHour/contents/images/2560x1600.jpg",
    std::string(plasma) + "EveningGlow/contents/images/2560x1600.jpg",
    std::string(plasma) + "FallenLeaf/contents/images/2560x1600.jpg",
    std::string(plasma) + "Grey/contents/images/2560x1600.jpg",
    std::string(plasma) + "Kite/contents/images/2560x1600.jpg",
    std::string(plasma) + "OneStandsOut/contents/images/2560x1600.jpg",
    std::string(plasma) + "Volna/contents/images/5120x2880.jpg",
    std::string(plasma) + "summer_1am/contents/images/2560x1600.jpg",
    std::string(backgrounds) + "Bridge_by_Sander_Klootwijk.jpg",
    std::string(backgrounds) + "Dragonfly_by_Bolly.jpg",
    std::string(backgrounds) + "Infinite-Sea_by_Aury88.jpg",
    std::string(backgrounds) + "Kleiber_by_Lukas_Baubkus.jpg",
    std::string(backgrounds) + "Picture_0B_by_freespace.jpg",
    std::string(backgrounds) + "Picture_1A_by_freespace.jpg",
    std::string(backgrounds) + "aitzgorri_by_Aitzol_Berasategi.jpg",
    std::string(backgrounds) + "analogpattern_by_Peter_Nerlich.jpg",
    std::string(backgrounds) + "free_by_Peter_Nerlich.jpg",
    std::string(backgrounds) + "greentock_by_Peter_Nerlich.jpg",
    std::string(backgrounds) + "life_by_Aitzol_Berasategi.jpg",
    std::string(backgrounds) + "picosdeeuropa_by_Aitzol_Berasategi.jpg",
    std::string(backgrounds) + "seeding_by_Clements_Engelhardt.jpg",
    std::string(backgrounds) + "sunset_by_Aitzol_Berasategi.jpg",
    std::string(backgrounds) + "mate/nature/Aqua.jpg",
    std::string(backgrounds) + "mate/nature/Blinds.jpg",
    std::string(backgrounds) + "mate/nature/Dune.jpg",
    std::string(backgrounds) + "mate/nature/FreshFlower.jpg",
    std::string(backgrounds) + "mate/nature/Garden.jpg",
    std::string(backgrounds) + "mate/nature/GreenMeadow.jpg",
    std::string(backgrounds) + "mate/nature/LadyBird.jpg",
    std::string(backgrounds) + "mate/nature/RainDrops.jpg",
    std::string(backgrounds) + "mate/nature/Storm.jpg",
    std::string(backgrounds) + "mate/nature/TwoWings.jpg",
    std::string(backgrounds) + "mate/nature/Wood.jpg",
    std::string(backgrounds) + "mate/nature/YellowFlower.jpg",
};

// Rooms and landscapes that are never trained: what the camera sees around and instead of a picture.
const std::vector<std::string> scenes{
    std::string(backgrounds) + "Wine_by_Jakkub_Mede.jpg",
    std::string(backgrounds) + "friends_by_Aitzol_Berasategi.jpg",
    std::string(plasma) + "Path/contents/images/2560x1600.jpg",
};

const char* const wesnoth = "/usr/share/games/wesnoth/1.16/data/core/images/";
const char* const stamps = "/usr/share/tuxpaint/stamps/";

// Large paintings: story art and maps of a fantasy game.
const std::vector<std::string> paintingFolders{std::string(wesnoth) + "story", std::string(wesnoth) + "maps"};
// Whole small pictures, each cut out on a plain ground: painted portraits, and photographs of animals,
// plants and food.
const std::vector<std::string> cutOutFolders{std::string(wesnoth) + "portraits", std::string(stamps) + "animals",
                                             std::string(stamps) + "plants", std::string(stamps) + "food"};

// Photographs and paintings are cut into non-overlapping squares of one of these sides, so that the pictures
// show their subjects at different scales. A picture keeps its pixels and is trained on a focus circle of
// the same share of its side as the tests' pictures.
const std::vector<int> cropSides{192, 256, 320};
constexpr double focusShare = double(TestPictures::focusRadius) / TestPictures::pictureSize;
// Squares of sky or shadow hold too few keypoints for anyone to train them; they are passed over.
constexpr std::size_t minimumPictureKeyPoints = 30;
constexpr int framesPerPass = 24;
// Without its pictures the benchmark cannot run; the smoke run of the benchmarks counts this status as skipped.
constexpr int skippedStatus = 77;

struct Corpus {
  // Encoded candidate pictures, taken from each source in turn so that any prefix comes from all of them.
  std::vector<std::vector<uchar>> candidates;
  std::vector<cv::Mat> scenes;
  // Candidates in the store, in training order, and the next candidate to try.
  std::vector<std::size_t> trained;
  std::size_t next = 0;
};

cv::Mat readImage(const std::string& path, int flags = cv::IMREAD_COLOR) {
  cv::Mat image = cv::imread(path, flags);
  if (image.empty()) {
    std::fprintf(stderr, "Missing picture %s: run scripts/bench.sh, which installs them.\n", path.c_str());
    std::exit(skippedStatus);
  }
  return image;
}

std::vector<std::string> imagesIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (!std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "Missing folder %s: run scripts/bench.sh, which installs the pictures.\n", folder.c_str());
    std::exit(skippedStatus);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".png" || extension == ".jpg" || extension == ".webp"))
      paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<uchar> encoded(const cv::Mat& picture) {
  std::vector<uchar> bytes;
  cv::imencode(".png", picture, bytes);
  return bytes;
}

std::vector<std::vector<uchar>> squaresOf(const cv::Mat& image, int side) {
  std::vector<std::vector<uchar>> squares;
  for (int y = 0; y + side <= image.rows; y += side) {
    for (int x = 0; x + side <= image.cols; x += side) squares.push_back(encoded(image(cv::Rect(x, y, side, side))));
  }
  return squares;
}

// The cut-out centred on a grey square ground.
std::vector<uchar> onGround(const cv::Mat& cutOut) {
  const int side = std::max(cutOut.cols, cutOut.rows);
  cv::Mat square(side, side, CV_8UC3, cv::Scalar::all(128));
  cv::Mat place = square(cv::Rect((side - cutOut.cols) / 2, (side - cutOut.rows) / 2, cutOut.cols, cutOut.rows));
  if (cutOut.channels() == 4) {
    cv::Mat colour;
    cv::cvtColor(cutOut, colour, cv::COLOR_BGRA2BGR);
    cv::Mat alpha;
    cv::extractChannel(cutOut, alpha, 3);
    colour.copyTo(place, alpha > 127);
  } else if (cutOut.channels() == 1) {
    cv::cvtColor(cutOut, place, cv::COLOR_GRAY2BGR);
  } else {
    cutOut.copyTo(place);
  }
  return encoded(square);
}

Corpus& corpus() {
  static Corpus corpus = [] {
    std::vector<std::vector<std::vector<uchar>>> sources;
    std::vector<std::string> large = photographs;
    for (const std::string& folder : paintingFolders) {
      for (const std::string& path : imagesIn(folder)) large.push_back(path);
    }
    for (std::size_t i = 0; i < large.size(); ++i)
      sources.push_back(squaresOf(readImage(large[i]), cropSides[i % cropSides.size()]));
    for (const std::string& folder : cutOutFolders) {
      sources.emplace_back();
      for (const std::string& path : imagesIn(folder)) sources.back().push_back(onGround(readImage(path, cv::IMREAD_UNCHANGED)));
    }
    Corpus made;
    for (std::size_t turn = 0;; ++turn) {
      bool any = false;
      for (auto& pictures : sources) {
        if (turn >= pictures.size()) continue;
        made.candidates.push_back(std::move(pictures[turn]));
        any = true;
      }
      if (!any) break;
    }
    for (const std::string& path : scenes) made.scenes.push_back(readImage(path));
    return made;
  }();
  return corpus;
}

cv::Mat pictureOf(std::size_t candidate) { return cv::imdecode(corpus().candidates[candidate], cv::IMREAD_COLOR); }

QImage imageOf(const cv::Mat& bgr) {
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

QString pictureId(std::size_t order) { return QStringLiteral("picture-%1").arg(order, 4, 10, QLatin1Char('0')); }

void train(const cv::Mat& picture, const QString& id) {
  const double side = picture.cols;
  ModelImageDetector::trainModel(imageOf(picture), id, QPointF(side / 2, side / 2), float(focusShare * side));
}

void fillStore(std::size_t count) {
  Corpus& pictures = corpus();
  while (pictures.trained.size() > count) {
    ModelImageDetector::removeModel(pictureId(pictures.trained.size() - 1));
    pictures.trained.pop_back();
  }
  // Growing again trains the same pictures as before.
  pictures.next = pictures.trained.empty() ? 0 : pictures.trained.back() + 1;
  while (pictures.trained.size() < count) {
    if (pictures.next >= pictures.candidates.size()) {
      std::fprintf(stderr, "Only %zu pictures could be cut from the installed pictures.\n", pictures.trained.size());
      std::exit(1);
    }
    const std::size_t candidate = pictures.next++;
    const QString id = pictureId(pictures.trained.size());
    train(pictureOf(candidate), id);
    if (ModelImageDetector::pictureModels().at(id.toUtf8()).keyPoints.size() < minimumPictureKeyPoints) {
      ModelImageDetector::removeModel(id);
      continue;
    }
    pictures.trained.push_back(candidate);
  }
  ModelImageDetector::waitForMatcher();
}

struct Frame {
  QImage image;
  // The picture it shows; none for a frame of the scene alone.
  std::optional<QString> shown;
};

// A 720 x 1280 part of a scene, as the camera sees it.
cv::Mat sceneView(cv::RNG& rng) {
  const cv::Mat& scene = corpus().scenes[std::size_t(rng.uniform(0, int(corpus().scenes.size())))];
  const double scale = std::max(double(TestPictures::frameWidth) / scene.cols, double(TestPictures::frameHeight) / scene.rows) *
                       rng.uniform(1.0, 1.6);
  cv::Mat scaled;
  cv::resize(scene, scaled, {}, scale, scale, cv::INTER_AREA);
  const int x = rng.uniform(0, scaled.cols - TestPictures::frameWidth + 1);
  const int y = rng.uniform(0, scaled.rows - TestPictures::frameHeight + 1);
  return scaled(cv::Rect(x, y, TestPictures::frameWidth, TestPictures::frameHeight)).clone();
}

// Three frames of four show a trained picture: turned, tilted away, nearer or farther, lit more or less.
std::vector<Frame> framesFor(std::size_t count) {
  std::vector<Frame> frames;
  for (int index = 0; index < framesPerPass; ++index) {
    cv::RNG rng(std::uint64_t(1000 + index));
    cv::Mat view = sceneView(rng);
    std::optional<QString> shown;
    if (index % 4 != 3) {
      const std::size_t order = std::size_t(index) * 7919 % count;
      cv::Mat picture;
      pictureOf(corpus().trained[order]).convertTo(picture, -1, rng.uniform(0.6, 1.3), rng.uniform(-30.0, 30.0));
      TestPictures::Placement placement;
      placement.angle = rng.uniform(-0.3, 0.3);
      placement.scale = rng.uniform(0.7, 1.5);
      placement.narrowing = rng.uniform(0.0, 0.25);
      placement.center = {rng.uniform(260.0, 460.0), rng.uniform(400.0, 880.0)};
      // The placement is made for pictures of the tests' size.
      const double toTestSize = double(TestPictures::pictureSize) / picture.cols;
      const cv::Mat scaling = (cv::Mat_<double>(3, 3) << toTestSize, 0, 0, 0, toTestSize, 0, 0, 0, 1);
      cv::warpPerspective(picture, view, placement.homography() * scaling, view.size(), cv::INTER_LINEAR,
                          cv::BORDER_TRANSPARENT);
      shown = pictureId(order);
    }
    cv::GaussianBlur(view, view, {3, 3}, 0.8);
    cv::Mat noise(view.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 3);
    cv::Mat noisy;
    view.convertTo(noisy, CV_16SC3);
    cv::add(noisy, noise, noisy);
    noisy.convertTo(view, CV_8UC3);
    frames.push_back({imageOf(view), shown});
  }
  return frames;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = std::size_t(share * double(values.size() - 1) + 0.5);
  return values[at];
}

std::size_t heldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::map<std::size_t, std::size_t> heldBytesByCount;

// Arguments: pictures trained, threads (1 is the serial search, 0 all that OpenCV has). The index is built
// before timing: between model changes every frame reuses it.
void searchFrames(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  fillStore(count);
  heldBytesByCount[count] = heldBytes();
  ModelImageDetector::setSearchThreads(int(state.range(1)));
  const std::vector<Frame> frames = framesFor(count);
  ModelImageDetector::detectFrame(frames.front().image);
  std::vector<double> seconds;
  int withPicture = 0;
  int found = 0;
  int wrong = 0;
  for (auto _ : state) {
    for (const Frame& frame : frames) {
      const auto start = Clock::now();
      const auto answer = ModelImageDetector::detectFrame(frame.image);
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (frame.shown) ++withPicture;
      if (answer && answer == frame.shown) ++found;
      if (answer && answer != frame.shown) ++wrong;
    }
  }
  ModelImageDetector::setSearchThreads(0);
  state.counters["frames"] = double(seconds.size());
  state.counters["median_s"] = percentile(seconds, 0.5);
  state.counters["p90_s"] = percentile(seconds, 0.9);
  state.counters["found"] = double(found) / double(withPicture);
  state.counters["wrong"] = double(wrong) / double(seconds.size());
}
BENCHMARK(searchFrames)
    ->ArgNames({"pictures", "threads"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Retraining one picture, then the index build until frames are searched with the new one.
void indexBuildAfterChange(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  fillStore(count);
  const cv::Mat first = pictureOf(corpus().trained.front());
  for (auto _ : state) {
    state.PauseTiming();
    train(first, pictureId(0));
    state.ResumeTiming();
    ModelImageDetector::waitForMatcher();
  }
}
BENCHMARK(indexBuildAfterChange)->ArgName("pictures")->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame after a change is searched with the previous index while the new one is built; the same
// frame once the build is done is timed for comparison.
void frameAfterChange(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  fillStore(count);
  const cv::Mat first = pictureOf(corpus().trained.front());
  const std::vector<Frame> frames = framesFor(count);
  double settledSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    train(first, pictureId(0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ModelImageDetector::detectFrame(frames.front().image));
    state.PauseTiming();
    ModelImageDetector::waitForMatcher();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ModelImageDetector::detectFrame(frames.front().image));
    settledSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["settled_s"] = settledSeconds / double(state.iterations());
}
BENCHMARK(frameAfterChange)->ArgName("pictures")->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the store and the index hold for each further picture, between 100 and 1,000 pictures.
void memoryPerPicture(benchmark::State& state) {
  for (const std::size_t count : {std::size_t(100), std::size_t(1000)}) {
    if (!heldBytesByCount.count(count)) {
      fillStore(count);
      heldBytesByCount[count] = heldBytes();
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(heldBytesByCount.size());
  state.counters["bytes_per_picture"] =
      (double(heldBytesByCount[1000]) - double(heldBytesByCount[100])) / double(1000 - 100);
}
BENCHMARK(memoryPerPicture)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
