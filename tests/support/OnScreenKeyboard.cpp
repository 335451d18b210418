/*
 * Gives Qt an input context that holds just a height and a visible flag. The plugin creates it for
 * its key, and it registers itself in currentKeyboard, through which KeyboardOfHeight reaches it.
 * Setting a height does not raise the keyboard; that happens when Qt calls showInputPanel().
 */
#include "support/OnScreenKeyboard.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatforminputcontextplugin_p.h>

#include <gtest/gtest.h>

namespace {

class OnScreenKeyboard;
OnScreenKeyboard* currentKeyboard = nullptr;

class OnScreenKeyboard : public QPlatformInputContext {
 public:
  OnScreenKeyboard() { currentKeyboard = this; }
  ~OnScreenKeyboard() override {
    // A newer keyboard may have registered since, and it must stay reachable.
    if (currentKeyboard == this) currentKeyboard = nullptr;
  }

  // The height of the keyboard the next time it rises; 0 takes it down and keeps it down.
  void setHeight(int height) {
    _height = height;
    if (_height == 0) setVisible(false);
  }

  bool isValid() const override { return true; }
  QRectF keyboardRect() const override {
    const QWindow* window = QGuiApplication::focusWindow();
    if (!_visible || !window) return {};
    // In a window 640 high, a keyboard of 250 starts at 390.
    return {0.0, qreal(window->height() - _height), qreal(window->width()), qreal(_height)};
  }
  void showInputPanel() override { setVisible(_height > 0); }
  void hideInputPanel() override { setVisible(false); }
  bool isInputPanelVisible() const override { return _visible; }

 private:
  void setVisible(bool visible) {
    // Qt hears only of real changes, and the flag is set before the signals so that a slot asking
    // for the rectangle gets the new one.
    if (visible == _visible) return;
    _visible = visible;
    emitInputPanelVisibleChanged();
    emitKeyboardRectChanged();
  }

  int _height = 0;
  bool _visible = false;
};

}  // namespace

const char* onScreenKeyboardKey() { return "guide-test-keyboard"; }

// Linked into the test programs, where Qt's input context factory finds it among the static plugins.
class OnScreenKeyboardPlugin : public QPlatformInputContextPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "OnScreenKeyboard.json")

 public:
  QPlatformInputContext* create(const QString& key, const QStringList& /*parameters*/) override {
    if (key.compare(QLatin1String(onScreenKeyboardKey()), Qt::CaseInsensitive) != 0) return nullptr;
    return new OnScreenKeyboard;
  }
};

KeyboardOfHeight::KeyboardOfHeight(int height) {
  // A constructor cannot use the fatal assertions, which return a value, so the failure is
  // recorded and the test runs on.
  if (!currentKeyboard) ADD_FAILURE() << "Qt did not take the tests' on-screen keyboard for its input context";
  else currentKeyboard->setHeight(height);
}

KeyboardOfHeight::~KeyboardOfHeight() {
  if (currentKeyboard) currentKeyboard->setHeight(0);
}

#include "OnScreenKeyboard.moc"
