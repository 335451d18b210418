// Picture search at museum scale: the 30 pictures of a museum, each seen in camera-like views (nearer or farther,
// turned, tilted away, lit more or less, on other backgrounds), are searched for once with only them trained and once
// among more than 1,000 distinct trained pictures; frames that show none of the trained pictures count false finds.
// The pictures are cut from the photographs and paintings Debian packages ship (scripts/bench.sh installs them) and
// made here: gradients with noise, shapes, and text in several scripts. Without the packages the bench runs on the
// pictures it makes. The museum holds series too: a picture and, for each of its halves, two or three others that carry
// that half unchanged, each of them seen whole as the museum's other pictures are. With GUIDE_BENCH_SMOKE set (the
// benchmarks' smoke run) each museum picture is seen once.

#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const plasma = "/usr/share/wallpapers/";
const char* const backgrounds = "/usr/share/backgrounds/";

// Photographs only: flat artwork gives too few keypoints to be a picture anyone trains.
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
const std::vector<std::string> scenePhotographs{
    std::string(backgrounds) + "Wine_by_Jakkub_Mede.jpg",
    std::string(backgrounds) + "friends_by_Aitzol_Berasategi.jpg",
    std::string(plasma) + "Path/contents/images/2560x1600.jpg",
};

const char* const wesnoth = "/usr/share/games/wesnoth/1.16/data/core/images/";
const char* const stamps = "/usr/share/tuxpaint/stamps/";

// Large paintings: the story art of a fantasy game. Its maps are left out: they are the same few maps with other
// labels, not distinct pictures.
const std::vector<std::string> paintingFolders{std::string(wesnoth) + "story"};
// Whole small pictures, each cut out on a plain ground: painted portraits, and photographs of animals, plants and food.
const std::vector<std::string> cutOutFolders{std::string(wesnoth) + "portraits", std::string(stamps) + "animals",
                                             std::string(stamps) + "plants", std::string(stamps) + "food"};

// Photographs and paintings are cut into non-overlapping squares of one of these sides, so that the pictures show
// their subjects at different scales. A picture keeps its pixels and is trained on a focus circle of the same share
// of its side as the tests' pictures.
const std::vector<int> cropSides{192, 256, 320};
constexpr double focusShare = double(TestPictures::focusRadius) / TestPictures::pictureSize;
// Squares of sky or shadow hold too few keypoints for anyone to train them; they are passed over.
constexpr std::size_t minimumPictureKeyPoints = 30;
constexpr std::size_t museumPictures = 30;
constexpr std::size_t largeStore = 1030;
// Pictures that are never trained, shown in frames that must find nothing.
constexpr std::size_t strangerPictures = 120;

bool isSmokeRun() { return qEnvironmentVariableIsSet("GUIDE_BENCH_SMOKE"); }
int viewsPerPicture() { return isSmokeRun() ? 1 : 8; }

// Letters of several scripts (Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Georgian), as labels, signs and
// captions show them: first letter and count of each alphabet.
const std::vector<std::pair<char16_t, int>> alphabets{{u'a', 26},     {u'\u03B1', 25}, {u'\u0430', 32}, {u'\u0561', 38},
                                                      {u'\u05D0', 27}, {u'\u0627', 26}, {u'\u10D0', 33}};

// A word of random letters of one alphabet, so that no two pictures share their texts.
QString randomWord(cv::RNG& rng) {
  const auto& [first, count] = alphabets[std::size_t(rng.uniform(0, int(alphabets.size())))];
  QString word;
  for (int letter = rng.uniform(3, 10); letter > 0; --letter) word += QChar(char16_t(first + rng.uniform(0, count)));
  return word;
}

// A picture the candidates list makes when asked: decoded from a cut square or drawn from its seed.
using PictureMaker = std::function<cv::Mat()>;

cv::Mat bgrOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  cv::Mat wrapped(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), std::size_t(rgb.bytesPerLine()));
  cv::Mat bgr;
  cv::cvtColor(wrapped, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}

// Noise blurred at a few scales over a gradient between two colours.
cv::Mat noiseTexture(cv::RNG& rng, int side) {
  cv::Mat texture(side, side, CV_32FC3, cv::Scalar::all(0));
  for (const double sigma : {1.0, 4.0, 16.0}) {
    cv::Mat noise(side, side, CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, rng.uniform(20.0, 60.0));
    cv::GaussianBlur(noise, noise, {0, 0}, sigma);
    texture += noise * (sigma / 2.0);
  }
  const cv::Vec3f from(rng.uniform(0.f, 255.f), rng.uniform(0.f, 255.f), rng.uniform(0.f, 255.f));
  const cv::Vec3f to(rng.uniform(0.f, 255.f), rng.uniform(0.f, 255.f), rng.uniform(0.f, 255.f));
  const double angle = rng.uniform(0.0, CV_PI);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float share = float((x * std::cos(angle) + y * std::sin(angle)) / (side * 1.5) + 0.25);
      texture.at<cv::Vec3f>(y, x) += from * (1 - share) + to * share;
    }
  }
  cv::Mat picture;
  texture.convertTo(picture, CV_8UC3);
  return picture;
}

cv::Mat shapesPicture(cv::RNG& rng, int side) {
  std::vector<cv::Mat> channels;
  const std::uint64_t seed = rng.next();
  for (std::uint64_t channel = 0; channel < 3; ++channel)
    channels.push_back(TestPictures::shapes(seed * 3 + channel, {side, side}, 120));
  cv::Mat picture;
  cv::merge(channels, picture);
  return picture;
}

// Words on a textured ground, in several sizes, turns and colours.
cv::Mat textPicture(cv::RNG& rng, int side, bool onTexture) {
  QImage image(side, side, QImage::Format_RGB888);
  if (onTexture) {
    cv::Mat rgb;
    cv::cvtColor(noiseTexture(rng, side), rgb, cv::COLOR_BGR2RGB);
    image = QImage(rgb.data, side, side, int(rgb.step), QImage::Format_RGB888).copy();
  } else {
    image.fill(QColor(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)));
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (int line = 0; line < 9; ++line) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(rng.uniform(14, 42));
    font.setBold(rng.uniform(0, 2) == 1);
    painter.setFont(font);
    painter.setPen(QColor(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)));
    painter.save();
    painter.translate(rng.uniform(0, side), rng.uniform(0, side));
    painter.rotate(rng.uniform(-40.0, 40.0));
    painter.drawText(QPointF(-side / 3.0, 0), randomWord(rng) + " " + randomWord(rng));
    painter.restore();
  }
  painter.end();
  return bgrOf(image);
}

// One picture of a kind, the same for the same seed on every run.
cv::Mat generatedPicture(int kind, std::uint64_t seed) {
  cv::RNG rng(seed * 7919 + std::uint64_t(kind));
  const int side = cropSides[seed % cropSides.size()];
  switch (kind) {
    case 0: return shapesPicture(rng, side);
    case 1: {
      cv::Mat picture = noiseTexture(rng, side);
      cv::Mat shapes = shapesPicture(rng, side);
      cv::addWeighted(picture, 0.6, shapes, 0.4, 0, picture);
      return picture;
    }
    case 2: return textPicture(rng, side, false);
    default: return textPicture(rng, side, true);
  }
}
constexpr int generatedKinds = 4;

struct Corpus {
  // Candidate pictures, taken from each source in turn so that any prefix comes from all of them.
  std::vector<PictureMaker> candidates;
  std::vector<cv::Mat> scenes;
  // Candidates with enough keypoints, in the order they are used: the museum, then the others trained, then the
  // strangers; and the models already made of them.
  std::vector<std::size_t> accepted;
  std::map<std::size_t, ModelImageDetector::PictureModel> models;
  std::size_t next = 0;
  // The models of the museum's pictures that carry half of another, by museum order.
  std::map<std::size_t, ModelImageDetector::PictureModel> carrierModels;
};

std::vector<std::string> imagesIn(const std::string& folder) {
  std::vector<std::string> paths;
  if (!std::filesystem::is_directory(folder)) return paths;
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

PictureMaker decoding(std::vector<uchar> bytes) {
  return [bytes = std::move(bytes)] { return cv::imdecode(bytes, cv::IMREAD_COLOR); };
}

std::vector<PictureMaker> squaresOf(const cv::Mat& image, int side) {
  std::vector<PictureMaker> squares;
  for (int y = 0; y + side <= image.rows; y += side) {
    for (int x = 0; x + side <= image.cols; x += side)
      squares.push_back(decoding(encoded(image(cv::Rect(x, y, side, side)))));
  }
  return squares;
}

// The cut-out centred on a grey square ground.
PictureMaker onGround(const cv::Mat& cutOut) {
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
  return decoding(encoded(square));
}

// The pictures Debian packages ship, one source a photograph, painting or folder; none where they are not installed.
std::vector<std::vector<PictureMaker>> installedSources() {
  std::vector<std::vector<PictureMaker>> sources;
  std::vector<std::string> large;
  for (const std::string& path : photographs) {
    if (std::filesystem::exists(path)) large.push_back(path);
  }
  for (const std::string& folder : paintingFolders) {
    for (const std::string& path : imagesIn(folder)) large.push_back(path);
  }
  for (std::size_t i = 0; i < large.size(); ++i) {
    const cv::Mat image = cv::imread(large[i], cv::IMREAD_COLOR);
    if (!image.empty()) sources.push_back(squaresOf(image, cropSides[i % cropSides.size()]));
  }
  for (const std::string& folder : cutOutFolders) {
    sources.emplace_back();
    for (const std::string& path : imagesIn(folder)) {
      const cv::Mat cutOut = cv::imread(path, cv::IMREAD_UNCHANGED);
      if (!cutOut.empty()) sources.back().push_back(onGround(cutOut));
    }
  }
  return sources;
}

// Rooms where they are installed, else large drawn grounds of shapes and noise.
std::vector<cv::Mat> sceneImages() {
  std::vector<cv::Mat> scenes;
  for (const std::string& path : scenePhotographs) {
    const cv::Mat scene = cv::imread(path, cv::IMREAD_COLOR);
    if (!scene.empty()) scenes.push_back(scene);
  }
  for (std::uint64_t seed = 1; scenes.size() < 3; ++seed) {
    cv::RNG rng(seed * 104729);
    cv::Mat scene = noiseTexture(rng, 1600);
    cv::GaussianBlur(scene, scene, {0, 0}, 3.0);
    scenes.push_back(scene);
  }
  return scenes;
}

Corpus& corpus() {
  static Corpus corpus = [] {
    std::vector<std::vector<PictureMaker>> sources = installedSources();
    const std::size_t installed = sources.size();
    std::fprintf(stderr, "Pictures from %zu installed sources and %d kinds made here\n", installed, generatedKinds);
    // Enough drawn pictures of every kind to fill the store on their own.
    constexpr std::size_t drawnPerKind = (largeStore + strangerPictures) / generatedKinds * 2;
    for (int kind = 0; kind < generatedKinds; ++kind) {
      sources.emplace_back();
      for (std::uint64_t seed = 1; seed <= drawnPerKind; ++seed)
        sources.back().push_back([kind, seed] { return generatedPicture(kind, seed); });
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
    made.scenes = sceneImages();
    return made;
  }();
  return corpus;
}

cv::Mat pictureOf(std::size_t candidate) { return corpus().candidates[candidate](); }

QImage imageOf(const cv::Mat& bgr) {
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

QString pictureId(std::size_t order) { return QStringLiteral("picture-%1").arg(order, 4, 10, QLatin1Char('0')); }

std::optional<ModelImageDetector::PictureModel> modelOf(const cv::Mat& picture, const QString& id) {
  const double side = picture.cols;
  return ModelImageDetector::modelOfPicture(imageOf(picture), id, QPointF(side / 2, side / 2), float(focusShare * side));
}

// Models the next candidates on every core, until that many pictures have enough keypoints.
void acceptCandidates(std::size_t count) {
  Corpus& pictures = corpus();
  std::mutex mutex;
  while (pictures.accepted.size() < count) {
    const std::size_t first = pictures.next;
    const std::size_t batch = std::min(count - pictures.accepted.size() + 16, pictures.candidates.size() - first);
    if (batch == 0) {
      std::fprintf(stderr, "Only %zu pictures could be made.\n", pictures.accepted.size());
      std::exit(1);
    }
    std::map<std::size_t, ModelImageDetector::PictureModel> made;
    cv::parallel_for_(cv::Range(0, int(batch)), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i) {
        const std::size_t candidate = first + std::size_t(i);
        auto model = modelOf(pictureOf(candidate), pictureId(candidate));
        std::lock_guard lock(mutex);
        if (model && model->keyPoints.size() >= minimumPictureKeyPoints) made[candidate] = std::move(*model);
      }
    });
    pictures.next = first + batch;
    for (auto& [candidate, model] : made) {
      if (pictures.accepted.size() >= count) break;
      pictures.accepted.push_back(candidate);
      pictures.models[candidate] = std::move(model);
    }
  }
}

std::size_t heldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void removeAllModels() {
  while (!ModelImageDetector::pictureModels().empty())
    ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().begin()->first));
  ModelImageDetector::waitForMatcher();
}

// The museum's series, by how many pictures carry each half of the series' picture. A series takes the museum's next
// places, the carriers first: equal distances go to the picture stored first, so a shared detail favours them.
const std::vector<int> seriesCarriersPerHalf{2, 3};

// Which half of which museum picture a museum picture carries.
struct CarriedHalf {
  std::size_t whole;
  int half;
};

std::optional<CarriedHalf> carriedHalf(std::size_t order) {
  std::size_t first = 0;
  for (const int perHalf : seriesCarriersPerHalf) {
    const std::size_t whole = first + 2 * std::size_t(perHalf);
    if (order < whole) return CarriedHalf{whole, int((order - first) / std::size_t(perHalf))};
    first = whole + 1;
  }
  return std::nullopt;
}

bool inSeries(std::size_t order) {
  std::size_t pictures = 0;
  for (const int perHalf : seriesCarriersPerHalf) pictures += 2 * std::size_t(perHalf) + 1;
  return order < pictures;
}

// A carrier is its own candidate at the size of the series' picture, with that picture's half over its own.
cv::Mat museumPicture(std::size_t order) {
  const Corpus& pictures = corpus();
  cv::Mat picture = pictureOf(pictures.accepted[order]);
  const auto carried = carriedHalf(order);
  if (!carried) return picture;
  const cv::Mat whole = pictureOf(pictures.accepted[carried->whole]);
  cv::resize(picture, picture, whole.size(), 0, 0, cv::INTER_AREA);
  const int left = whole.cols / 2;
  const cv::Rect half =
      carried->half == 0 ? cv::Rect(0, 0, left, whole.rows) : cv::Rect(left, 0, whole.cols - left, whole.rows);
  whole(half).copyTo(picture(half));
  return picture;
}

const ModelImageDetector::PictureModel& modelOfOrder(std::size_t order) {
  Corpus& pictures = corpus();
  if (!carriedHalf(order)) return pictures.models.at(pictures.accepted[order]);
  auto made = pictures.carrierModels.find(order);
  if (made == pictures.carrierModels.end()) {
    auto model = modelOf(museumPicture(order), pictureId(order));
    if (!model) {
      std::fprintf(stderr, "The museum's picture %zu of a series gives no model.\n", order);
      std::exit(1);
    }
    made = pictures.carrierModels.emplace(order, std::move(*model)).first;
  }
  return made->second;
}

// The museum's pictures first, then the others; the store holds exactly these afterwards, with its index built.
void fillStore(std::size_t count) {
  acceptCandidates(count + strangerPictures);
  removeAllModels();
  for (std::size_t order = 0; order < count; ++order)
    ModelImageDetector::addModel(pictureId(order), modelOfOrder(order));
  ModelImageDetector::waitForMatcher();
}

struct Frame {
  // As a camera's JPEG: a few hundred frames held as pixels would take gigabytes.
  std::vector<uchar> jpeg;
  // The picture it shows; none for a frame that shows no trained picture.
  std::optional<QString> shown;
  bool ofSeries = false;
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

// The picture on the view as a camera would show it: turned, tilted away, nearer or farther, lit more or less.
void place(const cv::Mat& shownPicture, cv::Mat& view, cv::RNG& rng) {
  cv::Mat picture;
  shownPicture.convertTo(picture, -1, rng.uniform(0.6, 1.3), rng.uniform(-30.0, 30.0));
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
}

// A little blur and sensor noise over the whole frame.
std::vector<uchar> cameraFrame(cv::Mat view, cv::RNG& rng) {
  cv::GaussianBlur(view, view, {3, 3}, 0.8);
  cv::Mat noise(view.size(), CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, 0, 3);
  cv::Mat noisy;
  view.convertTo(noisy, CV_16SC3);
  cv::add(noisy, noise, noisy);
  noisy.convertTo(view, CV_8UC3);
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", view, jpeg, {cv::IMWRITE_JPEG_QUALITY, 92});
  return jpeg;
}

QImage imageOf(const Frame& frame) { return imageOf(cv::imdecode(frame.jpeg, cv::IMREAD_COLOR)); }

// Every view of every museum picture, then as many frames without a trained picture: half of them show a picture
// that was never trained, half the room alone. The same frames for every store size.
const std::vector<Frame>& frames() {
  static const std::vector<Frame> made = [] {
    acceptCandidates(largeStore + strangerPictures);
    const Corpus& pictures = corpus();
    std::vector<Frame> frames;
    for (std::size_t order = 0; order < museumPictures; ++order) {
      const cv::Mat picture = museumPicture(order);
      for (int view = 0; view < viewsPerPicture(); ++view) {
        cv::RNG rng(std::uint64_t(1000 + order * 16 + std::size_t(view)));
        cv::Mat frame = sceneView(rng);
        place(picture, frame, rng);
        frames.push_back({cameraFrame(frame, rng), pictureId(order), inSeries(order)});
      }
    }
    const std::size_t positives = frames.size();
    for (std::size_t index = 0; index < positives; ++index) {
      cv::RNG rng(std::uint64_t(500000 + index));
      cv::Mat frame = sceneView(rng);
      if (index % 2 == 0)
        place(pictureOf(pictures.accepted[largeStore + index / 2 % strangerPictures]), frame, rng);
      frames.push_back({cameraFrame(frame, rng), std::nullopt});
    }
    return frames;
  }();
  return made;
}

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto at = std::size_t(share * double(values.size() - 1) + 0.5);
  return values[at];
}

// What the frames found with one store, and how long each took.
struct Search {
  std::vector<double> seconds;
  int positives = 0;
  int found = 0;
  int wrong = 0;
  int falseFinds = 0;
  // The same of the frames that show a picture of a series.
  int seriesPositives = 0;
  int seriesFound = 0;
  int seriesWrong = 0;

  void search(const Frame& frame) {
    const QImage image = imageOf(frame);
    const auto start = Clock::now();
    const auto answer = ModelImageDetector::detectFrame(image);
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (frame.shown) ++positives;
    if (answer && answer == frame.shown) ++found;
    if (answer && frame.shown && answer != frame.shown) ++wrong;
    if (answer && !frame.shown) ++falseFinds;
    if (!frame.ofSeries) return;
    ++seriesPositives;
    if (answer && answer == frame.shown) ++seriesFound;
    if (answer && answer != frame.shown) ++seriesWrong;
  }
};

// What the store and its index hold beyond an empty store, with the index built.
double storeMegabytes(std::size_t count) {
  removeAllModels();
  const std::size_t emptyBytes = heldBytes();
  fillStore(count);
  ModelImageDetector::detectFrame(imageOf(frames().front()));
  return double(heldBytes() - std::min(heldBytes(), emptyBytes)) / (1 << 20);
}

constexpr std::size_t framesPerTurn = 20;

// The same frames searched with the museum's 30 pictures and with more than 1,000, the two stores taking turns every
// few frames, so that what else the machine does meanwhile weighs on both alike. The index is built before timing:
// between model changes every frame reuses it.
void searchMuseum(benchmark::State& state) {
  const std::vector<Frame>& shown = frames();
  const std::vector<std::size_t> counts{museumPictures, largeStore};
  std::map<std::size_t, Search> searches;
  std::map<std::size_t, double> megabytes;
  for (const std::size_t count : counts) megabytes[count] = storeMegabytes(count);
  for (auto _ : state) {
    for (std::size_t first = 0; first < shown.size(); first += framesPerTurn) {
      for (const std::size_t count : counts) {
        fillStore(count);
        for (std::size_t index = first; index < std::min(first + framesPerTurn, shown.size()); ++index)
          searches[count].search(shown[index]);
      }
    }
  }
  for (const std::size_t count : counts) {
    const Search& search = searches[count];
    const std::string at = "_" + std::to_string(count);
    state.counters["median_s" + at] = percentile(search.seconds, 0.5);
    state.counters["p90_s" + at] = percentile(search.seconds, 0.9);
    state.counters["recall" + at] = double(search.found) / double(search.positives);
    state.counters["wrong" + at] = search.wrong;
    state.counters["false_finds" + at] = search.falseFinds;
    state.counters["series_recall" + at] = double(search.seriesFound) / double(search.seriesPositives);
    state.counters["series_wrong" + at] = search.seriesWrong;
    state.counters["store_mb" + at] = megabytes[count];
  }
  const Search& small = searches[museumPictures];
  const Search& large = searches[largeStore];
  state.counters["frames"] = double(small.seconds.size());
  state.counters["median_ratio"] = percentile(large.seconds, 0.5) / percentile(small.seconds, 0.5);
  state.counters["p90_ratio"] = percentile(large.seconds, 0.9) / percentile(small.seconds, 0.9);
}
BENCHMARK(searchMuseum)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Retraining one picture, then the index build until frames are searched with the new one.
void indexBuildAfterChange(benchmark::State& state) {
  fillStore(std::size_t(state.range(0)));
  const cv::Mat first = museumPicture(0);
  for (auto _ : state) {
    state.PauseTiming();
    ModelImageDetector::addModel(pictureId(0), *modelOf(first, pictureId(0)));
    state.ResumeTiming();
    ModelImageDetector::waitForMatcher();
  }
}
BENCHMARK(indexBuildAfterChange)->ArgName("pictures")->Arg(largeStore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame after a change is searched with the previous index while the new one is built; the same frame once
// the build is done is timed for comparison.
void frameAfterChange(benchmark::State& state) {
  fillStore(std::size_t(state.range(0)));
  const cv::Mat first = museumPicture(0);
  const QImage frame = imageOf(frames().front());
  double settledSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ModelImageDetector::addModel(pictureId(0), *modelOf(first, pictureId(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ModelImageDetector::detectFrame(frame));
    state.PauseTiming();
    ModelImageDetector::waitForMatcher();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(ModelImageDetector::detectFrame(frame));
    settledSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["settled_s"] = settledSeconds / double(state.iterations());
}
BENCHMARK(frameAfterChange)->ArgName("pictures")->Arg(largeStore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Text is drawn with the system's fonts, which need a GUI application, not a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
