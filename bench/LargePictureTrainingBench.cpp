// Training the model of one sight picture from its file, as the guide does once the file has come: a picture of 4096
// pixels a side, as a server or a camera may send it, as JPEG and as PNG. Reports the seconds, the peak memory the
// training adds to the process, and the share of camera views of the picture in which its model finds it.

#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"

#include "PeakMemory.h"

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace TestPictures;

constexpr int side = 4096;
// The focus circle of a sight picture: the camera's aim around the middle of a square photo.
constexpr double focusShare = 0.375;
constexpr int views = 24;

// Shapes in three colours, with a photograph's grain: detail at every scale, as a photograph of a busy wall has.
cv::Mat largePicture() {
  std::vector<cv::Mat> channels;
  for (std::uint64_t channel = 0; channel < 3; ++channel)
    channels.push_back(shapes(7 * 3 + channel, {side, side}, 3000));
  cv::Mat picture;
  cv::merge(channels, picture);
  cv::Mat grain(picture.size(), CV_8UC3);
  cv::RNG(7).fill(grain, cv::RNG::NORMAL, 0, 6);
  picture += grain;
  return picture;
}

QImage imageOf(const cv::Mat& bgr) {
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

// The picture as a camera shows it: at a frame's scale, turned, tilted away, nearer or farther, over a room.
std::vector<QImage> viewsOf(const cv::Mat& picture) {
  cv::Mat shown;
  cv::resize(picture, shown, {pictureSize, pictureSize}, 0, 0, cv::INTER_AREA);
  std::vector<QImage> frames;
  cv::RNG rng(11);
  for (int view = 0; view < views; ++view) {
    Placement placement;
    placement.angle = rng.uniform(-0.3, 0.3);
    placement.scale = rng.uniform(0.7, 1.5);
    placement.narrowing = rng.uniform(0.0, 0.25);
    placement.center = {rng.uniform(260.0, 460.0), rng.uniform(400.0, 880.0)};
    cv::Mat room;
    cv::merge(std::vector<cv::Mat>(3, shapes(std::uint64_t(100 + view), {frameWidth, frameHeight}, 250)), room);
    cv::GaussianBlur(room, room, {5, 5}, 0);
    cv::warpPerspective(shown, room, placement.homography(), room.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    frames.push_back(imageOf(room));
  }
  return frames;
}

void trainLargePicture(benchmark::State& state) {
  const char* const format = state.range(0) == 0 ? "jpg" : "png";
  QTemporaryDir directory;
  const QString path = directory.filePath(QStringLiteral("sight.") + format);
  std::vector<QImage> frames;
  {
    const cv::Mat picture = largePicture();
    if (!imageOf(picture).save(path, nullptr, 90)) {
      state.SkipWithError("The picture could not be written");
      return;
    }
    frames = viewsOf(picture);
  }
  // The guide has trained pictures before a large one comes: the detector's threads and their heaps are in place, and
  // what writing the picture held goes back to the system, so that the peak is the training's own.
  ModelImageDetector::modelOfPicture(picture(1), QStringLiteral("first"), pictureCenter, focusRadius);
  malloc_trim(0);
  const QPointF center(side / 2.0, side / 2.0);
  const auto radius = float(focusShare * side);
  std::optional<ModelImageDetector::PictureModel> model;
  double peakAdded = 0;
  for (auto _ : state) {
    const auto baseline = PeakMemory::statusMiB("VmRSS");
    const bool peakReset = PeakMemory::resetPeak();
    const auto start = std::chrono::steady_clock::now();
    model = ModelImageDetector::modelOfPictureFile(path, QStringLiteral("sight"), center, radius);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    const auto peak = PeakMemory::statusMiB("VmHWM");
    if (peakReset && baseline && peak) peakAdded = std::max(peakAdded, *peak - *baseline);
  }
  if (!model || !ModelImageDetector::isSearchable(*model)) {
    state.SkipWithError("The picture gave no model");
    return;
  }
  ModelImageDetector::addModel(QStringLiteral("sight"), *model);
  int found = 0;
  for (const QImage& frame : frames) found += ModelImageDetector::detectFrame(frame) == QStringLiteral("sight");
  ModelImageDetector::removeModel(QStringLiteral("sight"));
  state.counters["peak_added_MiB"] = peakAdded;
  state.counters["features"] = double(model->keyPoints.size());
  state.counters["views_found"] = double(found) / views;
  state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(trainLargePicture)->ArgName("png")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
