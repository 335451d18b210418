#pragma once

#include "platform/ui/TextOptions.h"

// The standard looks of texts: sized styles, or custom options.
class TextStyle {
 public:
  enum class Kind { regular, bold, highlighted, decent, warning, custom };

  static TextStyle regular(double size) { return TextStyle(Kind::regular, size); }
  static TextStyle bold(double size) { return TextStyle(Kind::bold, size); }
  static TextStyle highlighted(double size) { return TextStyle(Kind::highlighted, size); }
  // Greyed and inactive: a hint that cannot be tapped.
  static TextStyle decent(double size) { return TextStyle(Kind::decent, size); }
  static TextStyle warning(double size) { return TextStyle(Kind::warning, size); }
  static TextStyle custom(TextOptions options);

  Kind kind() const { return _kind; }
  double size() const { return _size; }
  TextOptions textOptions() const;

 private:
  TextStyle(Kind kind, double size) : _kind(kind), _size(size) {}

  Kind _kind;
  double _size = 0;
  TextOptions _options;
};
