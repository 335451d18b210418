#pragma once

#include "platform/map/GeneratedTiles.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/map/Map.h"

#include <QApplication>

#include <gtest/gtest.h>

// Pictures of a screen that holds a map on loopback tiles, taken once the tiles in the map's corners have come.
namespace TiledScreenshots {

inline bool tiledNear(const QImage& image, const QPoint& point) {
  for (int dx = 0; dx < 8; ++dx)
    for (int dy = 0; dy < 8; ++dy)
      if (image.pixelColor(point + QPoint(dx, dy)) == GeneratedTiles::tileColour) return true;
  return false;
}

inline void saveAtPhoneSizes(QWidget& screen, Map& map, const QString& name, const QString& state) {
  for (const QSize& size : Screenshots::phoneSizes()) {
    screen.resize(size);
    QApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] {
      const QImage shown = map.grab().toImage();
      const int right = map.width() - 12, bottom = map.height() - 40;
      return tiledNear(shown, {3, 3}) && tiledNear(shown, {right, 3}) && tiledNear(shown, {3, bottom}) &&
             tiledNear(shown, {right, bottom});
    }));
    Screenshots::save(screen, name, state);
  }
}

}  // namespace TiledScreenshots
