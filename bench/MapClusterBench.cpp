// What ten thousand objects on the map cost: one frame of a pan paints the clusters in sight (the grid
// stands in for tiles, so no network is involved), and one change of zoom clusters every object anew.
#include "platform/map/MapClusterer.h"
#include "platform/map/MapView.h"

#include <QApplication>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

// Objects scattered over a city of about 20 by 20 km, the same ones on every run.
std::vector<MapAnnotation> cityObjects(int count) {
  QRandomGenerator random(23);
  std::vector<MapAnnotation> annotations;
  annotations.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QGeoCoordinate at(48.05 + random.generateDouble() * 0.18, 11.45 + random.generateDouble() * 0.27);
    annotations.push_back({QString::number(i), at, {}, MapAnnotation::requiredPriority, QStringLiteral("object"),
                           MapAnnotation::defaultRadius});
  }
  return annotations;
}

// One iteration is one frame of a steady pan: the map moves 20 points east and paints itself.
void panFrame(benchmark::State& state) {
  MapView map(std::make_shared<MapTileSource>(QString(), QString(), QString()));
  map.resize(430, 860);
  map.setAnnotations(cityObjects(int(state.range(0))));
  map.setZoomLevel(double(state.range(1)));
  map.setCenter({48.14, 11.58}, false);
  QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
  int step = 0;
  for (auto _ : state) {
    // Back and forth, so that the map stays over the city.
    const double dx = (step++ / 50) % 2 == 0 ? 20 : -20;
    map.setCenter(map.convert(QPointF(215 + dx, 430)), false);
    map.render(&frame);
  }
  state.counters["items"] = double(map.items().size());
}
BENCHMARK(panFrame)->Args({10000, 12})->Args({10000, 15})->Unit(benchmark::kMillisecond);

// A zoom step: every object is placed again.
void clusterAtZoom(benchmark::State& state) {
  const auto annotations = cityObjects(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MapClusterer::cluster(annotations, double(state.range(1))));
}
BENCHMARK(clusterAtZoom)->Args({10000, 12})->Args({10000, 16})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
