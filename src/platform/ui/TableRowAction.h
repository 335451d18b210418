#pragma once

#include "platform/ui/IndexPath.h"

#include <QColor>
#include <QString>

#include <functional>

// An action offered on a row: revealed by a swipe on a touch screen (to the left for the trailing actions, to
// the right for the leading ones), listed in the row's context menu for a mouse.
struct TableRowAction {
  enum class Style { normal, destructive };

  QString title;
  Style style = Style::normal;
  std::function<void(const IndexPath&)> handler;
  // The button's colour; without one it follows the style.
  QColor background = {};
};
