#pragma once

#include "platform/map/MapView.h"

#include <QGeoCoordinate>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <vector>

namespace MapPanning {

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
