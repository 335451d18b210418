#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>

#include <functional>

// An action offered on a row: revealed by a swipe to the left on a touch screen, listed in the row's
// context menu for a mouse.
struct TableRowAction {
  enum class Style { normal, destructive };

  QString title;
  Style style = Style::normal;
  std::function<void(const IndexPath&)> handler;
};
