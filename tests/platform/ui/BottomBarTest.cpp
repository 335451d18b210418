#include "platform/ui/BottomBar.h"

#include "support/TestSupport.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bottom_bar_test {

// How many pixels of the button's picture are near the given colour.
int pixelsNear(QToolButton* button, const QColor& colour) {
  const QImage image = button->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <
          40)
        ++count;
    }
  }
  return count;
}

QIcon squareIcon() {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::black);
  return QIcon(pixmap);
}

// A chosen tab that cannot be tapped (home while it is already shown) still reads as chosen; only a tab
// that is neither chosen nor tappable is pale.
TEST(BottomBarTest, AChosenTabKeepsTheChosenLookWhileItCannotBeTapped) {
  BottomBar bar;
  bar.resize(360, BottomBar::barHeight);
  auto* tab = bar.addItem(squareIcon(), QStringLiteral("Home"), true);
  bar.show();
  const QColor accent = bar.palette().color(QPalette::Highlight);
  struct Case {
    const char* name;
    bool chosen;
    bool enabled;
    bool inAccent;
  };
  const Case cases[] = {{"chosen", true, true, true},
                        {"chosen and not tappable", true, false, true},
                        {"at rest", false, true, false},
                        {"not tappable", false, false, false}};
  for (const auto& step : cases) {
    SCOPED_TRACE(step.name);
    tab->setChecked(step.chosen);
    tab->setEnabled(step.enabled);
    EXPECT_EQ(pixelsNear(tab, accent) > 100, step.inAccent);
  }
}

}  // namespace bottom_bar_test
