#pragma once

#include <QColor>
#include <QFont>

#include <optional>

// The look of a label or button; an empty field leaves the element's own value.
struct TextOptions {
  std::optional<QFont> font;
  std::optional<Qt::Alignment> textAlignment;
  // 0: as many lines as the text needs.
  std::optional<int> textNumberOfLines;
  std::optional<QColor> textColor;
  std::optional<QColor> tintColor;
  std::optional<QColor> backgroundColor;
  // Whether the element reacts to taps.
  bool isActive = true;
};
