/*
 * Checks a bar of coloured buttons from its arithmetic up to its look. Order, item width, item
 * rectangles and the comparison of button lists are static functions of HeaderView and are tested
 * on plain values, without a widget. The later tests build real bars and cells: a data source
 * becomes cells in hue order, a click on a cell goes to the delegate, and a cell draws its button
 * once configure has run after setButton.
 */
#include "ui/components/HeaderButtonCollectionCell.h"
#include "ui/components/HeaderView.h"
#include "ui/components/HeaderViewDelegate.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace header_view_test {

namespace {

using Button = HeaderView::HeaderButton;

// A negative hue stands for grey, for which QColor itself reports a hue of -1. The id serves as
// title and identifier alike, so a button can be recognised by either.
Button tinted(const QString& id, double hue) {
  return {id, {}, hue < 0 ? QColor(128, 128, 128) : QColor::fromHsvF(float(hue), 1, 1), id};
}

// A button without identifier shows up as "-", so the lists keep their length and can be compared
// place by place.
std::vector<QString> identifiers(const std::vector<Button>& buttons) {
  std::vector<QString> ids;
  for (const auto& button : buttons) ids.push_back(button.identifier.value_or("-"));
  return ids;
}

// Keeps copies of the pressed buttons, so they can still be compared after the bar has been given
// other ones.
class RecordingDelegate : public HeaderViewDelegate {
 public:
  void headerButtonPressed(const Button& button) override { pressed.push_back(button); }
  std::vector<Button> pressed;
};

}  // namespace

TEST(HeaderViewTest, ButtonsStandInDescendingHueAndEqualHuesKeepTheirOrder) {
  struct Case {
    std::vector<Button> given;
    std::vector<QString> shown;
  };
  // Grey must not sink below red: in the second row both follow green in the order they were
  // given, though a plain comparison of QColor's hues, -1 against 0, would put red first.
  const std::vector<Case> cases{
      {{tinted("a", 0.1), tinted("b", 0.6), tinted("c", 0.3)}, {"b", "c", "a"}},
      {{tinted("grey", -1), tinted("red", 0.0), tinted("green", 0.33)}, {"green", "grey", "red"}},
      {{tinted("x", 0.5), tinted("y", 0.5), tinted("z", 0.5)}, {"x", "y", "z"}},
      {{tinted("grey", -1), tinted("blue", 0.66)}, {"blue", "grey"}},
      {{}, {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(identifiers(HeaderView::barOrder(test.given)), test.shown);
  }
}

TEST(HeaderViewTest, EachButtonTakesAnEqualShareLessItsCountAndNeverLessThanNothing) {
  struct Case {
    int width;
    int count;
    int itemWidth;
  };
  // The width is the whole-number share less the count: 320 / 4 - 4 = 76, and 320 / 17 - 17 = 18 -
  // 17 = 1. With 18 buttons it would be 17 - 18 = -1, which is held at 0. A count of 0 must give 0
  // without dividing.
  const std::vector<Case> cases{{320, 4, 76}, {320, 1, 319}, {320, 17, 1}, {320, 18, 0}, {320, 40, 0}, {320, 0, 0}};
  for (const Case& test : cases) {
    EXPECT_EQ(HeaderView::itemWidth(test.width, test.count), test.itemWidth) << test.count << " buttons";
  }
}

TEST(HeaderViewTest, TheItemsSpanTheBarFromEdgeToEdge) {
  const auto rects = HeaderView::itemRects(QSize(320, 50), 4);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects.front().left(), 0);
  // QRect::right() is left + width - 1, so 319 is the last column of a bar 320 wide. Four items of
  // 76 take 304, which leaves 16 for the three gaps; these cannot all be equal in whole pixels,
  // yet the items keep one size.
  EXPECT_EQ(rects.back().right(), 319);
  for (const QRect& rect : rects) EXPECT_EQ(rect.size(), QSize(76, 50));
}

TEST(HeaderViewTest, ButtonsAreTheSameActionWhenTheirIdentifiersAre) {
  const Button none{"A", {}, Qt::red, std::nullopt};
  const Button otherNone{"B", {}, Qt::blue, std::nullopt};
  const Button save{"Save", {}, Qt::red, QString("save")};
  const Button saveAgain{"Store", {}, Qt::green, QString("save")};
  // Two missing identifiers count as equal, whatever the titles and colours, while a missing one
  // never equals a given one, from whichever side it is asked.
  EXPECT_EQ(none, otherNone);
  EXPECT_EQ(save, saveAgain);
  EXPECT_FALSE(save == none);
  EXPECT_FALSE(none == save);
}

TEST(HeaderViewTest, TheSameButtonsInAnyOrderNeedNoRedraw) {
  const Button a = tinted("a", 0.5);
  const Button b = tinted("b", 0.5);
  const Button c = tinted("c", 0.2);
  // These two are equal under ==, since neither has an identifier. sameButtons has to look
  // further, at the title, or a bar would keep showing "Share" where "Print" was set.
  const Button untitled{"Share", {}, Qt::red, std::nullopt};
  const Button otherUntitled{"Print", {}, Qt::red, std::nullopt};
  struct Case {
    const char* name;
    std::vector<Button> first;
    std::vector<Button> second;
    bool same;
  };
  // {a, a, b} and {a, b, b} have the same length and the same set of identifiers, so a comparison
  // by set would call them equal; how often each one occurs has to match too.
  const std::vector<Case> cases{
      {"empty", {}, {}, true},
      {"equal hues, other order", {a, b}, {b, a}, true},
      {"different hues, other order", {a, c}, {c, a}, true},
      {"another identifier", {a, b}, {a, c}, false},
      {"another length", {a}, {a, b}, false},
      {"a repeated identifier counts", {a, a, b}, {a, b, b}, false},
      {"buttons without identifier differ by title", {untitled}, {otherUntitled}, false},
      {"the same untitled button", {untitled, a}, {a, untitled}, true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(HeaderView::sameButtons(test.first, test.second), test.same) << test.name;
  }
}

TEST(HeaderViewTest, ATapReachesTheDelegateWithTheTappedButton) {
  HeaderView bar;
  bar.resize(320, 50);
  bar.setDataSource({tinted("a", 0.1), tinted("b", 0.6)});
  bar.show();
  QTest::mouseClick(bar.cells()[0], Qt::LeftButton);  // without a delegate nothing happens

  const auto delegate = std::make_shared<RecordingDelegate>();
  bar.setDelegate(delegate);
  // The first cell is "b", although "a" was given first, because 0.6 is the greater hue.
  QTest::mouseClick(bar.cells()[0], Qt::LeftButton);
  ASSERT_EQ(delegate->pressed.size(), 1u);
  // The hue of 0 here does not matter, as buttons with the same identifier are equal.
  EXPECT_EQ(delegate->pressed.front(), tinted("b", 0));

  bar.setDataSource({});
  EXPECT_TRUE(bar.cells().empty());
  EXPECT_EQ(bar.numberOfCells(), 0);
}

// Whatever tint orders a button, it reads as what can be tapped, in the accent; red is kept for what destroys,
// even where a button's tint is red.
TEST(HeaderViewTest, ACellShowsItsIconAndTitleInTheAccentAndInRedOnlyWhenItDestroys) {
  struct Case {
    const char* title;
    QColor tint;
    bool destructive;
    QColor shown;
  };
  const std::vector<Case> cases{
      {"Add", GlobalColor::purpleColor(), false, GlobalColor::accentColor()},
      {"QR code", GlobalColor::blueColor(), false, GlobalColor::accentColor()},
      {"Favourites", GlobalColor::darkYellow(), false, GlobalColor::accentColor()},
      {"Show all", GlobalColor::redColor(), false, GlobalColor::accentColor()},
      {"Remove", GlobalColor::redColor(), true, GlobalColor::redColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    HeaderButtonCollectionCell cell;
    // "Show all" and "Remove" have the same red tint and differ in the destructive flag, so the
    // flag alone can account for their different colours.
    cell.setButton({c.title, GlobalIcon::filterIcon(), c.tint, QString(c.title), c.destructive});
    cell.configure();
    EXPECT_EQ(cell.title()->text(), c.title);
    EXPECT_EQ(cell.title()->palette().color(QPalette::WindowText), c.shown);
    // Measured against the cell's own background, so a palette change that makes the title hard to
    // read fails here.
    EXPECT_GE(Contrast::ratio(c.shown, cell.palette().color(QPalette::Window)), 4.5);
    EXPECT_EQ(cell.accessibleName(), c.title);
    const QImage icon = cell.icon()->pixmap().toImage();
    // A null image has no pixels, and the loops below would pass without having compared anything.
    ASSERT_FALSE(icon.isNull());
    for (int x = 0; x < icon.width(); ++x) {
      for (int y = 0; y < icon.height(); ++y) {
        const QColor pixel = icon.pixelColor(x, y);
        // Partly transparent pixels at the edges of the symbol can carry rounded colour values, so
        // the exact comparison is kept to opaque ones.
        if (pixel.alpha() == 255) {
          ASSERT_EQ(pixel.rgb(), c.shown.rgb());
        }
      }
    }
  }
  HeaderButtonCollectionCell bare;
  bare.setButton({"Text only", {}, Qt::red, std::nullopt});
  bare.configure();
  EXPECT_TRUE(bare.icon()->pixmap().isNull());
}

// Four buttons in one row across the bar, in the order of their hues, each with its symbol over its whole title.
TEST(HeaderViewTest, AppearsAsABarOfButtons) {
  HeaderView bar;
  // Given out of order on purpose. The hues are about 0 for Delete, 130 for Play, 219 for Filter
  // and 42 for Favourite, which in descending order gives Filter, Play, Favourite, Delete.
  bar.setDataSource({{"Delete", GlobalIcon::errorIcon(), QColor(220, 40, 40), QString("delete"), true},
                     {"Play", GlobalIcon::playIcon(), QColor(40, 160, 60), QString("play")},
                     {"Filter", GlobalIcon::filterIcon(), QColor(30, 90, 200), QString("filter")},
                     {"Favourite", GlobalIcon::favouriteOn(), QColor(230, 160, 0), QString("favourite")}});
  for (const QSize& phone : Screenshots::phoneSizes()) {
    SCOPED_TRACE(phone.width());
    // One bar serves all the sizes. From the second size on it is already visible, so show()
    // changes nothing and the layout has to follow the resize.
    bar.resize(phone.width(), 56);
    bar.show();
    EXPECT_EQ(ShownText::inSight(bar), QStringList({"Filter", "Play", "Favourite", "Delete"}));
    EXPECT_EQ(ShownText::cuts(bar), QStringList());
    EXPECT_EQ(ShownText::elided(bar), QStringList());
    const std::vector<QWidget*> cells(bar.cells().begin(), bar.cells().end());
    EXPECT_EQ(ShownText::overlaps(cells), QStringList());
    for (const HeaderButtonCollectionCell* cell : bar.cells()) {
      SCOPED_TRACE(cell->title()->text().toStdString());
      EXPECT_EQ(cell->geometry().top(), 0) << "one row";
      EXPECT_TRUE(bar.rect().contains(cell->geometry()));
      EXPECT_FALSE(cell->icon()->pixmap().isNull());
      EXPECT_TRUE(cell->icon()->isVisible());
    }
    Screenshots::save(bar, "HeaderView", "fourButtons");
  }
}

}  // namespace header_view_test
