// What ten thousand objects on the map cost: one frame of a pan paints the clusters in sight (the grid
// stands in for tiles, so no network is involved), and one change of zoom clusters every object anew, also where
// clusters reach as far as their growing pictures and those that would cover each other merge.
#include "OffscreenBenchmarks.h"
#include "MapPanning.h"
#include "platform/map/MapClusterer.h"
#include "platform/map/MapView.h"


#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

std::vector<MapAnnotation> cityObjects(int count) {
  std::vector<MapAnnotation> annotations;
  for (const auto& at : MapPanning::cityCoordinates(count)) {
    annotations.push_back({QString::number(annotations.size()), at, {}, MapAnnotation::requiredPriority,
                           QStringLiteral("object"), MapAnnotation::defaultRadius});
  }
  return annotations;
}

// One frame of a pan over the clustered objects.
void panFrame(benchmark::State& state) {
  MapView map(std::make_shared<MapTileSource>(QString(), QString(), QString()));
  map.resize(430, 860);
  map.setAnnotations(cityObjects(int(state.range(0))));
  MapPanning::panFrames(state, map);
}
BENCHMARK(panFrame)->Args({10000, 12})->Args({10000, 15})->Unit(benchmark::kMillisecond);

// A zoom step: every object is placed again.
void clusterAtZoom(benchmark::State& state) {
  const auto annotations = cityObjects(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MapClusterer::cluster(annotations, double(state.range(1))));
}
BENCHMARK(clusterAtZoom)->Args({10000, 12})->Args({10000, 16})->Unit(benchmark::kMillisecond);

// Bubbles that grow with the fourth root of their count up to twice their first size, as the map's object clusters do.
void clusterAtZoomWithReach(benchmark::State& state) {
  const auto annotations = cityObjects(int(state.range(0)));
  const MapClusterer::ClusterReach reach = [](const QString&, size_t count) {
    return std::min(20 * std::pow(double(count), 0.25), 40.0);
  };
  for (auto _ : state) benchmark::DoNotOptimize(MapClusterer::cluster(annotations, double(state.range(1)), reach));
  state.counters["items"] = double(MapClusterer::cluster(annotations, double(state.range(1)), reach).size());
}
BENCHMARK(clusterAtZoomWithReach)->Args({10000, 12})->Args({10000, 16})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
