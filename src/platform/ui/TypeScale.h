#pragma once

#include <QFont>

// The one scale of type sizes every screen draws its text in, in the window's logical pixels. Callers name
// the size they have in mind (often the phone's points); the scale rounds it up to its next step, so that
// body text never falls below 15 pixels and neighbouring sizes do not drift apart.
class TypeScale {
 public:
  static constexpr int caption = 13;
  static constexpr int body = 15;
  static constexpr int headline = 17;
  static constexpr int title = 20;
  static constexpr int largeTitle = 24;

  // The step of the scale for the size asked for; anything below the body size that is not a caption
  // becomes body text.
  static int pixelSize(double size);
  // The application's font at the step of the size.
  static QFont font(double size, bool bold = false);
};
