#pragma once

// The input method of a phone, for the tests: a keyboard that rises over the lower part of the focused window
// when Qt asks for the input panel (QInputMethod::show(), which a tapped text field calls) and reports where it
// stands as every platform input method does, through QInputMethod::keyboardRectangle() in window coordinates.
// Qt makes it the application's input context at start-up (QT_IM_MODULE, set by the test main, and
// Q_IMPORT_PLUGIN(OnScreenKeyboardPlugin)). It has no height until a test gives it one: a machine without an
// on-screen keyboard, on which the panel never shows.

// The key QT_IM_MODULE names it by.
const char* onScreenKeyboardKey();

// Gives the keyboard a height for one test and takes it down again when the test ends.
class KeyboardOfHeight {
 public:
  explicit KeyboardOfHeight(int height);
  ~KeyboardOfHeight();
  KeyboardOfHeight(const KeyboardOfHeight&) = delete;
  KeyboardOfHeight& operator=(const KeyboardOfHeight&) = delete;
};
