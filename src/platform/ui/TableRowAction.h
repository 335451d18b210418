#pragma once

#include "platform/ui/IndexPath.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// An action offered on a row: revealed by a swipe on a touch screen (trailing actions by a swipe to the
// left, leading ones by a swipe to the right), listed in the row's context menu for a mouse.
struct TableRowAction {
  enum class Style { normal, destructive };
  using Handler = std::function<void(const IndexPath&)>;

  TableRowAction(QString title_ = {}, Style style_ = Style::normal, Handler handler_ = {})
      : title(std::move(title_)), style(style_), handler(std::move(handler_)) {}

  QString title;
  Style style = Style::normal;
  Handler handler;
  // Shown before the title, or alone when there is no title.
  QIcon image;
  // Without one the style's colour is used.
  std::optional<QColor> background;
};
