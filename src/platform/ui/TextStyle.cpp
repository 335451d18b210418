/*
 * Translates a style into the options a label or button applies. The fixed kinds share centred
 * text of unlimited lines and differ in weight, colour and whether they react to taps; their tint
 * and background stay empty, so the element keeps its own.
 */
#include "platform/ui/TextStyle.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"

namespace {

// Sizes are the phone's points, which are the window's logical pixels, set on the one type scale.
QFont systemFont(double size, bool bold) { return TypeScale::font(size, bold); }

}  // namespace

TextStyle TextStyle::custom(TextOptions options) {
  // The size is 0 because a custom style takes its font from the options alone.
  TextStyle style(Kind::custom, 0);
  style._options = std::move(options);
  return style;
}

TextOptions TextStyle::textOptions() const {
  // Custom options go out as given, without the centring and line count set below.
  if (_kind == Kind::custom) return _options;
  TextOptions options;
  options.textAlignment = Qt::AlignCenter;
  options.textNumberOfLines = 0;
  switch (_kind) {
    case Kind::regular:
      options.font = systemFont(_size, false);
      options.textColor = GlobalColor::textColor();
      break;
    case Kind::bold:
      options.font = systemFont(_size, true);
      options.textColor = GlobalColor::textColor();
      break;
    case Kind::highlighted:
      options.font = systemFont(_size, true);
      options.textColor = GlobalColor::hightlightetTextColor();
      break;
    case Kind::decent:
      options.font = systemFont(_size, false);
      options.textColor = GlobalColor::decentTextColor();
      options.isActive = false;
      break;
    case Kind::warning:
      options.font = systemFont(_size, true);
      options.textColor = GlobalColor::redColor();
      break;
    case Kind::custom: break;
  }
  return options;
}
