// What every camera frame costs before the manager samples it: turning it to portrait and reading its codes.
#include "platform/capture/CodeReader.h"
#include "platform/capture/FrameSource.h"

#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

QImage noisyFrame(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = random.generate() | 0xff000000u;
  }
  return image;
}

// A phone's sensor: the landscape frame is turned a quarter.
void portraitFrameOfLandscape(benchmark::State& state) {
  const QImage landscape = noisyFrame(QSize(1280, 720));
  for (auto _ : state) benchmark::DoNotOptimize(FrameSource::portraitFrame(landscape, 90));
}
BENCHMARK(portraitFrameOfLandscape)->Unit(benchmark::kMillisecond);

// A desktop's camera: the upright landscape frame is cut to its middle, enlarged.
void portraitFrameOfUprightLandscape(benchmark::State& state) {
  const QImage landscape = noisyFrame(QSize(1280, 720));
  for (auto _ : state) benchmark::DoNotOptimize(FrameSource::portraitFrame(landscape, FrameSource::uprightRotation));
}
BENCHMARK(portraitFrameOfUprightLandscape)->Unit(benchmark::kMillisecond);

void codeReaderOnPortraitFrame(benchmark::State& state) {
  const QImage frame = noisyFrame(QSize(720, 1280));
  CodeReader reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.read(frame));
}
BENCHMARK(codeReaderOnPortraitFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
