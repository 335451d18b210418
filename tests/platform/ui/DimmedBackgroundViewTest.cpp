#include "platform/ui/DimmedBackgroundView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dimmed_background_view_test {

// A screen of the window with a shade over it that holds an alert's field.
struct ShadedScreen {
  ShadedScreen() : screen(new QWidget(&window)), shade(new DimmedBackgroundView), onShade(new QLineEdit(shade)) {
    window.resize(360, 640);
    screen->setGeometry(window.rect());
    shade->cover(screen);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  QWidget window;
  QWidget* screen;
  DimmedBackgroundView* shade;
  QLineEdit* onShade;
};

// A shade goes while the focus is on it or on what it holds, alone or with the screen it covers: the focus goes
// with it, and the shade, half destroyed by then, answers none of the changes its going makes.
TEST(DimmedBackgroundViewTest, AShadeDestroyedWithTheFocusLetsItGoWithoutAnsweringTheChange) {
  struct Case {
    const char* name;
    std::function<QWidget*(ShadedScreen&)> focused;
    std::function<QWidget*(ShadedScreen&)> destroyed;
  };
  const std::vector<Case> cases{
      {"the alert's field, the shade destroyed", [](ShadedScreen& s) { return s.onShade; },
       [](ShadedScreen& s) { return s.shade; }},
      {"the shade itself, the shade destroyed", [](ShadedScreen& s) { return s.shade; },
       [](ShadedScreen& s) { return s.shade; }},
      {"the alert's field, the screen destroyed", [](ShadedScreen& s) { return s.onShade; },
       [](ShadedScreen& s) { return s.screen; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShadedScreen shaded;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shaded.window));
    c.focused(shaded)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.focused(shaded));

    delete c.destroyed(shaded);

    EXPECT_EQ(QApplication::focusWidget(), nullptr);
  }
}

}  // namespace dimmed_background_view_test
