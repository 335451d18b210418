#pragma once

#include "OffscreenBenchmarks.h"
#include "platform/map/MapView.h"
#include "platform/ui/Animations.h"

#include <QGeoCoordinate>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace MapPanning {

// The main of a map benchmark: it measures this machine alone, with no tiles and no place names from the network, in
// a home of its own.
inline int runMapBenchmarks(int argc, char** argv) {
  qputenv("GUIDE_MAP_TILE_URL", "");
  qputenv("GUIDE_GEOCODER_URL", "");
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  Animations::setEnabled(false);
  return runOffscreenBenchmarks(argc, argv);
}

// Places scattered over a city of about 20 by 20 km, the same ones on every run.
inline std::vector<QGeoCoordinate> cityCoordinates(int count) {
  QRandomGenerator random(23);
  std::vector<QGeoCoordinate> coordinates;
  coordinates.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    coordinates.emplace_back(48.05 + random.generateDouble() * 0.18, 11.45 + random.generateDouble() * 0.27);
  }
  return coordinates;
}

// One iteration is one frame of a steady pan at the zoom level of the state's second argument: the map moves
// 20 points east or west and paints itself.
inline void panFrames(benchmark::State& state, MapView& map) {
  map.setZoomLevel(double(state.range(1)));
  map.setCenter({48.14, 11.58}, false);
  QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
  int step = 0;
  for (auto _ : state) {
    // Back and forth, so that the map stays over the city.
    const double dx = (step++ / 50) % 2 == 0 ? 20 : -20;
    map.setCenter(map.convert(QPointF(map.width() / 2.0 + dx, map.height() / 2.0)), false);
    map.render(&frame);
  }
  state.counters["items"] = double(map.items().size());
}

}  // namespace MapPanning
