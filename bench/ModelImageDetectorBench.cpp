#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QImage>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace {

using namespace TestPictures;

// A 720 x 1280 frame with the first picture, turned a little, in its middle.
QImage frameWithFirstPicture() {
  cv::Mat frame = shapes(99, {720, 1280}, 250);
  cv::GaussianBlur(frame, frame, {5, 5}, 0);
  cv::Mat rotation = cv::getRotationMatrix2D({200, 200}, 10, 0.9);
  rotation.at<double>(0, 2) += 160;
  rotation.at<double>(1, 2) += 440;
  cv::warpAffine(shapes(1, {400, 400}, 300), frame, rotation, frame.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  return imageFromGrey(frame);
}

void removeAllModels() {
  while (!ModelImageDetector::pictureModels().empty()) {
    ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().begin()->first));
  }
}

QString pictureId(int index) { return QStringLiteral("picture-%1").arg(index, 4, 10, QLatin1Char('0')); }

// Every model is a different picture: copies of one model would pile up in the same hash buckets and make the
// search far slower than it is for real pictures. Pictures trained for an earlier benchmark are kept.
void fillStore(int count) {
  while (int(ModelImageDetector::pictureModels().size()) > count) {
    ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().rbegin()->first));
  }
  for (int index = int(ModelImageDetector::pictureModels().size()); index < count; ++index) {
    ModelImageDetector::trainModel(imageFromGrey(shapes(std::uint64_t(index + 1), {400, 400}, 300)), pictureId(index),
                                   pictureCenter, focusRadius);
  }
}

void trainOnePicture(benchmark::State& state) {
  const QImage picture = imageFromGrey(shapes(1, {400, 400}, 300));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ModelImageDetector::trainModel(picture, QStringLiteral("m"), pictureCenter, focusRadius));
  }
  removeAllModels();
}
BENCHMARK(trainOnePicture)->Unit(benchmark::kMillisecond);

// The matcher's index is built before timing: between model changes every frame reuses it.
void detectInFrame(benchmark::State& state) {
  fillStore(int(state.range(0)));
  const QImage frame = frameWithFirstPicture();
  ModelImageDetector::detectFrame(frame);
  for (auto _ : state) benchmark::DoNotOptimize(ModelImageDetector::detectFrame(frame));
}
BENCHMARK(detectInFrame)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The first frame after a model change rebuilds the matcher's index.
void detectAfterModelChange(benchmark::State& state) {
  fillStore(int(state.range(0)));
  const QImage frame = frameWithFirstPicture();
  QTemporaryDir directory;
  const QString file = directory.filePath(QStringLiteral("picture.yaml"));
  ModelImageDetector::saveModelToFile(file, pictureId(0));
  for (auto _ : state) {
    state.PauseTiming();
    ModelImageDetector::loadModelFromFile(file, pictureId(0));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ModelImageDetector::detectFrame(frame));
  }
}
BENCHMARK(detectAfterModelChange)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

void loadHundredModelFiles(benchmark::State& state) {
  fillStore(1);
  QTemporaryDir directory;
  std::vector<QString> files;
  for (int i = 0; i < 100; ++i) {
    files.push_back(directory.filePath(QStringLiteral("%1.modelAkaze.yaml").arg(i)));
    ModelImageDetector::saveModelToFile(files.back(), pictureId(0));
  }
  removeAllModels();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) ModelImageDetector::loadModelFromFile(files[std::size_t(i)], pictureId(i));
  }
  state.SetItemsProcessed(state.iterations() * 100);
  removeAllModels();
}
BENCHMARK(loadHundredModelFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
