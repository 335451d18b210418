/*
 * Drives a table view through its public calls and through simulated touches, focus and an
 * on-screen keyboard, and checks which rows have widgets, where they stand and what the delegate
 * hears. An in-memory list of texts is both data source and delegate: the table asks it for cells,
 * headers and actions, and it records selections and performed actions for the tests to compare.
 * The fixture fills the table and lays the rows out at once, so that a test can act on points
 * computed from row rectangles. A change of data needs a reload before the table is read again.
 */
#include "platform/ui/GuideStyle.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include "support/Contrast.h"
#include "support/OnScreenKeyboard.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace table_view_test {

namespace {

const QString textCellId = QStringLiteral("TextCell");
const QString headerId = QStringLiteral("Header");

// A row that wraps its text: its height follows the table's width.
class TextCell : public TableViewCell {
 public:
  // The label starts without a parent; adding it to the layout installed on the cell makes the
  // cell its owner.
  TextCell() : label(new QLabel) {
    label->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(label);
  }
  // Clearing the text keeps a recycled cell from showing its former row, and the count lets a test
  // tell a recycled widget from a new one.
  void prepareForReuse() override {
    ++reuses;
    label->clear();
  }

  QLabel* label;
  int reuses = 0;
};

class Header : public ReusableView {
 public:
  Header() : label(new QLabel) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
  }
  QLabel* label;
};

// Sections of texts; a section title in brackets becomes a header, one in braces a footer.
class Texts : public TableViewDataSource, public TableViewDelegate {
 public:
  // The outer index is the section and the inner one the row. Tests change this directly, and the
  // table learns of it through a reload.
  std::vector<std::vector<QString>> sections;
  std::vector<IndexPath> selected;
  // One entry per action run, made of the action's title and the text of the row it ran on, such
  // as "Delete Row 2".
  std::vector<QString> performed;
  // Whether a row is named by its text, which a menu opened on it follows.
  bool namesRows = false;

  int numberOfSections(TableView&) const override { return static_cast<int>(sections.size()); }
  int numberOfRows(TableView&, int section) const override {
    return static_cast<int>(sections[static_cast<size_t>(section)].size());
  }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    // The cast holds because the factory registered under this identifier makes a TextCell;
    // registering another type there would break it.
    auto* cell = static_cast<TextCell*>(table.dequeueReusableCell(textCellId, indexPath));
    cell->label->setText(text(indexPath));
    return cell;
  }
  // With a header on section 1 alone, a table of three sections covers both a section that has one
  // and sections that have none.
  bool hasHeader(TableView&, int section) const override { return section == 1; }
  ReusableView* viewForHeader(TableView& table, int section) override {
    auto* header = static_cast<Header*>(table.dequeueReusableHeaderFooterView(headerId));
    header->label->setText(QStringLiteral("Section %1").arg(section));
    return header;
  }
  // Section 0 can be reordered and the others are fixed, which lets one drag test cover both
  // answers.
  bool canMoveRow(TableView&, const IndexPath& indexPath) const override { return indexPath.section == 0; }
  // The row is taken out before it is put in, so the target index counts the list without it.
  // Moving row 0 of a, b, c, d to row 2 first leaves b, c, d and then gives b, c, a, d. The text
  // is copied first because the erase shifts the elements.
  void moveRow(TableView&, const IndexPath& from, const IndexPath& to) override {
    auto& source = sections[static_cast<size_t>(from.section)];
    const QString moved = source[static_cast<size_t>(from.row)];
    source.erase(source.begin() + from.row);
    auto& target = sections[static_cast<size_t>(to.section)];
    target.insert(target.begin() + to.row, moved);
  }

  void didSelectRow(TableView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }
  std::vector<TableRowAction> trailingActions(TableView&, const IndexPath& indexPath) override {
    // Odd rows have no trailing actions, so rows 0, 2 and 4 can be swiped to the left while rows 1
    // and 3 cannot.
    if (indexPath.row % 2 == 1) return {};
    // The inner function runs after this call has returned, so it holds its own copy of the title.
    // It looks the text up when it runs, from the index path it is handed then, so a stale index
    // path would show up as the wrong text in the record.
    auto record = [this](const QString& name) {
      return [this, name](const IndexPath& row) { performed.push_back(name + " " + text(row)); };
    };
    return {{"Delete", TableRowAction::Style::destructive, record("Delete")}, {"Share", {}, record("Share")}};
  }
  // Row 0 and row 3 have actions at their leading edge.
  std::vector<TableRowAction> leadingActions(TableView&, const IndexPath& indexPath) override {
    auto record = [this](const QString& name) {
      return [this, name](const IndexPath& row) { performed.push_back(name + " " + text(row)); };
    };
    if (indexPath.row == 0) {
      TableRowAction edit{"Edit", {}, record("Edit")};
      edit.background = QColor(255, 149, 0);
      // An action without a handler: the tests read its title and leave it untriggered.
      TableRowAction pin{"Pin", {}, {}};
      return {edit, pin};
    }
    if (indexPath.row != 3) return {};
    // Row 3 is odd, so these are its only actions, whereas row 0 has actions at both edges. The
    // first title is long to test the button's width, and its magenta background to test the
    // choice of text colour.
    return {{"Pin to the top", {}, record("Pin"), Qt::magenta}, {"Copy", {}, record("Copy")}};
  }

  std::optional<QString> rowIdentifier(TableView&, const IndexPath& indexPath) override {
    // Without an identifier the table has no name by which to find the row again after a reload.
    if (!namesRows) return std::nullopt;
    return text(indexPath);
  }

  // The index path must lie within the current sections, as neither index is checked.
  QString text(const IndexPath& indexPath) const {
    return sections[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
  }
};

std::vector<QString> numbered(int count) {
  std::vector<QString> texts;
  for (int row = 0; row < count; ++row) texts.push_back(QStringLiteral("Row %1").arg(row));
  return texts;
}

class TableViewTest : public ::testing::Test {
 protected:
  // The factories are registered before a data source is set, because laying out rows asks for
  // cells and headers by these identifiers.
  void SetUp() override {
    table.registerCell(textCellId, [] { return new TextCell; });
    table.registerHeaderFooterView(headerId, [] { return new Header; });
    table.resize(360, 440);
    table.setDelegate(&texts);
  }
  // The texts are in place before the table gets its data source, and the explicit layout lets a
  // test read cells and rectangles straight away, without waiting for events. A test may call this
  // again to start over with fresh rows.
  void show(std::vector<std::vector<QString>> sections) {
    texts.sections = std::move(sections);
    table.setDataSource(&texts);
    table.show();
    table.layoutRows();
  }
  // Gives null for a row without a widget, so a test has to bring the row into sight before it
  // uses the result.
  TextCell* cell(const IndexPath& indexPath) const { return static_cast<TextCell*>(table.cellForRow(indexPath)); }
  // Row rectangles are measured from the top of the content, mouse events from the top of the
  // viewport. Scrolled down by 100, a row centred at 130 is touched at 30.
  QPoint centreOf(const IndexPath& indexPath) const {
    return table.rectForRow(indexPath).center() - QPoint(0, table.verticalScrollBar()->value());
  }

  // Members are destroyed in reverse order, so the table goes before the texts it points to as its
  // data source and delegate.
  Texts texts;
  TableView table;
};

}  // namespace

TEST_F(TableViewTest, OnlyRowsInSightHaveWidgetsAndScrollingReusesThem) {
  show({numbered(10000)});
  const auto first = table.visibleRows();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), (IndexPath{0, 0}));
  EXPECT_LT(first.size(), 20u);
  const int widgetsAtStart = table.widgetCount();
  EXPECT_LE(widgetsAtStart, static_cast<int>(first.size()) + 1) << "a screenful and the row measured last";

  // Jumps ahead, to the very last row and back near the top, so that hardly any row in sight stays
  // from one step to the next and the cells must be bound anew.
  for (const int row : {300, 5000, 9999, 20}) {
    SCOPED_TRACE(row);
    table.scrollToRow({0, row});
    const auto rows = table.visibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.front().row, row);
    EXPECT_GE(rows.back().row, row);
    EXPECT_EQ(cell({0, row})->label->text(), QStringLiteral("Row %1").arg(row));
    // The bound is taken from the first screenful and not from the last step, so widgets piling up
    // slowly over several jumps would fail as well.
    EXPECT_LE(table.widgetCount(), widgetsAtStart + 1) << "a scroll takes widgets from the pool";
  }
  EXPECT_GT(cell(table.visibleRows().front())->reuses, 0);
}

TEST_F(TableViewTest, ARowScrolledOutOfSightLosesItsWidget) {
  show({numbered(100)});
  ASSERT_NE(table.cellForRow({0, 0}), nullptr);
  table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
  EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
  EXPECT_NE(table.cellForRow({0, 99}), nullptr);
}

// A reload hands every row in sight the widget that showed its place before, so that a row whose content stayed has
// nothing to draw anew, and the rows that changed show their new content.
TEST_F(TableViewTest, AReloadGivesEachRowTheWidgetOfItsPlace) {
  show({numbered(100)});
  std::map<int, TableViewCell*> before;
  // Remembers the widget by row number, not by text, because the place is what has to keep its
  // widget.
  for (const IndexPath& row : table.visibleRows()) before[row.row] = table.cellForRow(row);
  // The move below turns rows 0, 1 and 2 into Row 2, Row 0 and Row 1 and leaves row 3 as it was,
  // so four rows are the least that show both changed and unchanged content.
  ASSERT_GE(before.size(), 4u);
  // Called on the data source directly, so the table knows nothing of the change until the reload.
  texts.moveRow(table, {0, 2}, {0, 0});
  table.reloadData();
  for (const auto& [row, widget] : before) {
    EXPECT_EQ(table.cellForRow({0, row}), widget) << "row " << row;
    EXPECT_EQ(cell({0, row})->label->text(), texts.text({0, row}));
  }
}

TEST_F(TableViewTest, SectionsStandInOrderWithTheirHeaders) {
  show({{"a", "b"}, {"c"}, {"d"}});
  // Row c follows the header of section 1, which follows row b.
  const QRect b = table.rectForRow({0, 1});
  // The bottom of a QRect is its top plus its height minus one, so rows that touch satisfy top ==
  // bottom + 1, and a larger top means that something stands between them.
  const QRect c = table.rectForRow({1, 0});
  const QRect d = table.rectForRow({2, 0});
  EXPECT_GT(c.top(), b.bottom() + 1) << "the header stands between";
  EXPECT_EQ(d.top(), c.bottom() + 1) << "section 2 has no header";
  std::vector<Header*> headers;
  for (auto* view : table.viewport()->findChildren<ReusableView*>()) {
    // Header declares no Q_OBJECT, so Qt's child search cannot single it out from other reusable
    // views; the C++ cast can.
    if (auto* header = dynamic_cast<Header*>(view)) headers.push_back(header);
  }
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers.front()->label->text(), "Section 1");
  // The header's geometry is in the viewport and the row's rectangle in the content. They can be
  // compared directly because nothing has been scrolled.
  EXPECT_EQ(headers.front()->geometry().bottom() + 1, c.top());
  EXPECT_EQ(table.rowAt(headers.front()->geometry().center()), std::nullopt);
  EXPECT_EQ(table.rowAt(centreOf({2, 0})), (IndexPath{2, 0}));
  Screenshots::saveAtPhoneSizes(table, "TableView", "sections");
}

TEST_F(TableViewTest, RowsTakeTheHeightTheirTextNeedsAtTheTablesWidth) {
  const QString longText = QString("word ").repeated(60);
  show({{"short", longText}});
  const int shortHeight = table.rectForRow({0, 0}).height();
  const int longHeight = table.rectForRow({0, 1}).height();
  EXPECT_GT(longHeight, 2 * shortHeight);
  // The heights add up exactly, which leaves no room for gaps, and section 0 brings no header of
  // its own.
  EXPECT_EQ(table.contentHeight(), shortHeight + longHeight);

  table.resize(720, 440);
  // Wrapped text depends on the width, so the heights are measured again before they are read.
  table.layoutRows();
  EXPECT_LT(table.rectForRow({0, 1}).height(), longHeight) << "a wider table needs fewer lines";
}

TEST_F(TableViewTest, ARowOfOneShortLineIsStillATouchTargetHigh) {
  show({{"short"}});
  EXPECT_GE(table.rectForRow({0, 0}).height(), GuideStyle::touchTarget);
}

TEST_F(TableViewTest, ARowWhoseContentGrowsTakesItsNewHeight) {
  show({{"short", "short"}});
  const int before = table.rectForRow({0, 0}).height();
  cell({0, 0})->label->setText(QString("word ").repeated(60));
  // The new height travels from the label through the cell to the table by posted events, and
  // handling one may post the next, so a single round might stop halfway.
  for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
  EXPECT_GT(table.rectForRow({0, 0}).height(), 2 * before);
  EXPECT_EQ(table.rectForRow({0, 1}).top(), table.rectForRow({0, 0}).bottom() + 1) << "the rows below move down";
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTellsTheDelegate) {
  show({numbered(5)});
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOf({0, 2}));
  EXPECT_EQ(texts.selected, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(table.selectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(cell({0, 2})->isSelected());

  // The second tap must also take the mark off the first row, as one row at a time is selected.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOf({0, 4}));
  EXPECT_FALSE(cell({0, 2})->isSelected());
  EXPECT_TRUE(cell({0, 4})->isSelected());
  Screenshots::saveAtPhoneSizes(table, "TableView", "selected");
}

TEST_F(TableViewTest, ASelectedRowScrolledAwayIsSelectedAgainWhenItComesBack) {
  show({numbered(200)});
  table.tapRow({0, 1});
  table.scrollToRow({0, 150});
  // These rows may be shown by the very widget that was selected, so a recycled cell has to lose
  // the mark along with its old content.
  for (const IndexPath& row : table.visibleRows()) EXPECT_FALSE(cell(row)->isSelected()) << row.row;
  table.scrollToRow({0, 0});
  // The selection belongs to the row and not to the widget, so whichever cell now shows row 1 has
  // to be marked again.
  EXPECT_TRUE(cell({0, 1})->isSelected());
}

TEST_F(TableViewTest, ASwipeToTheLeftRevealsTheRowsActions) {
  show({numbered(5)});
  const QPoint start = centreOf({0, 2});
  QTest::mousePress(table.viewport(), Qt::LeftButton, {}, start);
  // A short move comes before the long one, as a finger would make it, so the table sees the swipe
  // grow instead of one jump.
  QTest::mouseMove(table.viewport(), start - QPoint(15, 0));
  QTest::mouseMove(table.viewport(), start - QPoint(60, 0));
  QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, start - QPoint(60, 0));
  ASSERT_TRUE(table.actionsView()->isVisible());
  EXPECT_TRUE(texts.selected.empty()) << "a swipe is no tap";
  // The buttons are listed from left to right. At the trailing edge that reverses the delegate's
  // order: it gives Delete, then Share, and Delete ends up last in the list.
  const auto buttons = table.actionsView()->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons.back()->text(), "Delete") << "the first action stands at the trailing edge";
  // A button's geometry is relative to the actions view, so it is shifted by that view's position
  // to compare it with the viewport. The rightmost pixel column is the width minus one.
  EXPECT_EQ(buttons.back()->geometry().translated(table.actionsView()->pos()).right(), table.viewport()->width() - 1);
  Screenshots::saveAtPhoneSizes(table, "TableView", "swiped");

  QTest::mouseClick(buttons.back(), Qt::LeftButton);
  EXPECT_EQ(texts.performed, (std::vector<QString>{"Delete Row 2"}));
  EXPECT_FALSE(table.actionsView()->isVisible());
}

TEST_F(TableViewTest, ASwipeToTheRightRevealsTheLeadingActionsInTheirColours) {
  show({numbered(5)});
  // A positive distance swipes to the right and a negative one to the left. For 60 the first move
  // is 15 pixels and the second goes the whole way.
  const auto swipe = [this](const IndexPath& row, int dx) {
    const QPoint start = centreOf(row);
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(table.viewport(), start + QPoint(dx / 4, 0));
    QTest::mouseMove(table.viewport(), start + QPoint(dx, 0));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, start + QPoint(dx, 0));
  };
  swipe({0, 3}, -60);
  EXPECT_FALSE(table.actionsView()->isVisible()) << "row 3 has nothing at its trailing edge";
  swipe({0, 3}, 60);
  ASSERT_TRUE(table.actionsView()->isVisible());
  EXPECT_EQ(table.actionsView()->edge(), RowActionsView::Edge::leading);
  const auto buttons = table.actionsView()->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons.front()->text(), "Pin to the top") << "the first action stands at the leading edge";
  EXPECT_EQ(buttons.front()->geometry().translated(table.actionsView()->pos()).left(), 0);
  EXPECT_TRUE(buttons.front()->styleSheet().contains("background: " + QColor(Qt::magenta).name()));
  EXPECT_TRUE(buttons.front()->styleSheet().contains("color: #000000")) << "dark text stands out more on magenta";
  EXPECT_GT(buttons.front()->width(), buttons.front()->fontMetrics().horizontalAdvance(buttons.front()->text()))
      << "a long title is not cut off";
  QTest::mouseClick(buttons.back(), Qt::LeftButton);
  EXPECT_EQ(texts.performed, (std::vector<QString>{"Copy Row 3"}));

  // Made without a parent, so the test owns the menu and the pointer deletes it. Row 3 has nothing
  // at its trailing edge, which leaves its two leading actions as the entries.
  std::unique_ptr<QMenu> menu(table.makeContextMenu({0, 3}, nullptr));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Pin to the top");
}

TEST_F(TableViewTest, ASwipeToTheRightRevealsTheLeadingActionsAtTheLeadingEdge) {
  show({numbered(5)});
  const auto swipeRight = [this](const IndexPath& row) {
    const QPoint start = centreOf(row);
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(table.viewport(), start + QPoint(60, 0));
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, start + QPoint(60, 0));
  };
  // Row 2 shows the opposite of row 0 here: a swipe towards an edge without actions must reveal
  // nothing, even though the row has actions at the other edge.
  swipeRight({0, 2});
  EXPECT_FALSE(table.actionsView()->isVisible()) << "row 2 has trailing actions only";

  swipeRight({0, 0});
  ASSERT_TRUE(table.actionsView()->isVisible());
  EXPECT_EQ(table.actionsView()->edge(), RowActionsView::Edge::leading);
  EXPECT_EQ(table.actionsView()->x(), 0);
  const auto buttons = table.actionsView()->buttons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons.front()->text(), "Edit") << "the first action stands at the leading edge";
  EXPECT_TRUE(buttons.front()->styleSheet().contains(QColor(255, 149, 0).name())) << "its own background";
  QTest::mouseClick(buttons.front(), Qt::LeftButton);
  EXPECT_EQ(texts.performed, (std::vector<QString>{"Edit Row 0"}));

  std::unique_ptr<QMenu> menu(table.makeContextMenu({0, 0}, nullptr));
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  // Row 0 has actions at both edges, so its menu shows how the two lists are joined.
  for (const QAction* action : menu->actions()) entries.append(action->text());
  EXPECT_EQ(entries, (QStringList{"Edit", "Pin", "Delete", "Share"})) << "leading actions come first";
}

// The buttons never lie over the row's text: the row slides aside by their width, keeps to it as the table narrows,
// and comes back when they close, by a touch beside them or by their own action.
TEST_F(TableViewTest, ASwipedRowSlidesAsideByItsActionsAndBackWhenTheyClose) {
  struct Case {
    const char* name;
    IndexPath row;
    int dx;
    int slideSign;
  };
  // Leading actions push the row to the right, hence the sign 1, and trailing ones to the left,
  // hence -1.
  const std::vector<Case> cases{{"leading", {0, 0}, 60, 1}, {"trailing", {0, 2}, -60, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show({numbered(5)});
    const auto slidRows = [this] {
      std::vector<int> slides;
      for (int row = 0; row < 5; ++row) slides.push_back(cell({0, row})->x());
      return slides;
    };
    // Lists the expected offset of all five rows, so a neighbour that slides along is caught too.
    // With trailing buttons 120 wide on row 2 this is 0, 0, -120, 0, 0.
    const auto slidBy = [&](int width) {
      std::vector<int> slides(5, 0);
      slides[static_cast<size_t>(c.row.row)] = c.slideSign * width;
      return slides;
    };
    UserGestures::swipeRow(table, c.row, c.dx);
    ASSERT_TRUE(table.actionsView()->isVisible());
    EXPECT_EQ(slidRows(), slidBy(table.actionsView()->width()));
    EXPECT_FALSE(cell(c.row)->geometry().intersects(table.actionsView()->geometry()));

    table.resize(200, table.height());
    drainMainQueue();
    ASSERT_TRUE(table.actionsView()->isVisible());
    EXPECT_EQ(slidRows(), slidBy(table.actionsView()->width())) << "narrowed";

    // Row 4 is the swiped row in neither case, so this touch falls beside the buttons.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOf({0, 4}));
    EXPECT_EQ(slidRows(), slidBy(0)) << "closed by a touch beside";

    // Opened a second time, because the touch above has closed the buttons and the other way of
    // closing them is still to be checked.
    UserGestures::swipeRow(table, c.row, c.dx);
    QTest::mouseClick(table.actionsView()->buttons().front(), Qt::LeftButton);
    EXPECT_EQ(slidRows(), slidBy(0)) << "closed by its action";
  }
}

// Buttons left open on a table that goes out of sight come back with it, beside their row, whatever laid the rows
// out while the table was hidden.
TEST_F(TableViewTest, ARowSwipedOpenComesBackBesideItsButtonsAfterALayoutWhileTheTableWasHidden) {
  struct Case {
    const char* name;
    std::function<void()> hideAndLayOut;
  };
  const IndexPath swiped{0, 2};
  const std::vector<Case> cases{
      {"the row grows as the table hides",
       [&] {
         cell(swiped)->label->setText(QString("word ").repeated(30));
         // The row asks the table for its new height; the table lays it out at its next turn.
         for (int round = 0; round < 2; ++round) QCoreApplication::sendPostedEvents();
         table.hide();
         drainMainQueue();
       }},
      {"resized while hidden",
       [&] {
         table.hide();
         table.resize(300, table.height());
         drainMainQueue();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case may leave the table at another width, so each starts again from the same size and
    // fresh rows.
    table.resize(360, 440);
    show({numbered(5)});
    UserGestures::swipeRow(table, swiped, -60);
    ASSERT_TRUE(table.actionsView()->isVisible());

    c.hideAndLayOut();
    table.show();
    drainMainQueue();

    ASSERT_TRUE(table.actionsView()->isVisible());
    const QRect row = cell(swiped)->geometry();
    const QRect buttons = table.actionsView()->geometry();
    // The swipe went to the left, so the row stands left of the viewport's edge by exactly the
    // width of the buttons.
    EXPECT_EQ(row.x(), -buttons.width()) << "slid aside by the buttons";
    EXPECT_FALSE(row.intersects(buttons));
    // Top and height are compared with the row's current geometry, so buttons still placed for the
    // old layout would fail.
    EXPECT_EQ(buttons.top(), row.top());
    EXPECT_EQ(buttons.height(), row.height());
  }
}

// The actions of a row revealed on a wide window stay on it when the window narrows: within the row, a
// finger wide each, their titles readable on the kit's colours.
TEST_F(TableViewTest, RevealedActionsStayWithinTheirRowAtEveryWidth) {
  table.resize(430, 440);
  show({numbered(5)});
  ASSERT_TRUE(table.revealActions({0, 2}));
  // Goes narrower, then very narrow, then back to the starting width, so the buttons have to
  // follow the row in both directions.
  for (const int width : {360, 150, 430}) {
    SCOPED_TRACE(width);
    table.resize(width, 440);
    QCoreApplication::processEvents();
    const auto buttons = table.actionsView()->buttons();
    ASSERT_EQ(buttons.size(), 2u);
    // Shifted by the scroll position, from the content's coordinates into those of the viewport,
    // where the actions view is placed.
    const QRect row = table.rectForRow({0, 2}).translated(0, -table.verticalScrollBar()->value());
    EXPECT_EQ(table.actionsView()->geometry().right(), row.right()) << "at the trailing edge";
    EXPECT_EQ(table.actionsView()->y(), row.y());
    for (QPushButton* button : buttons) {
      SCOPED_TRACE(button->accessibleName().toStdString());
      const QRect shown = button->geometry().translated(table.actionsView()->pos());
      // At a width of 150, two buttons of at least 44 need 88 pixels, so they fit without running
      // off the left side.
      EXPECT_GE(shown.left(), 0);
      EXPECT_GE(shown.width(), 44);
      EXPECT_GE(Contrast::ofChip(*button, Qt::white), 4.5);
    }
  }
}

TEST_F(TableViewTest, ATapBesideRevealedActionsOnlyClosesThem) {
  show({numbered(5)});
  ASSERT_TRUE(table.revealActions({0, 0}));
  // Row 3 could be selected by a tap, so an empty selection shows that this one was used up by
  // closing the buttons.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOf({0, 3}));
  EXPECT_FALSE(table.actionsView()->isVisible());
  EXPECT_TRUE(texts.selected.empty());
}

TEST_F(TableViewTest, TheContextMenuOffersTheSameActionsAsTheSwipe) {
  show({numbered(5)});
  // Row 4 has trailing actions alone, so the menu holds the same two, in the delegate's order.
  std::unique_ptr<QMenu> menu(table.makeContextMenu({0, 4}, nullptr));
  ASSERT_NE(menu, nullptr);
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Delete");
  EXPECT_EQ(actions[1]->text(), "Share");
  actions[1]->trigger();
  EXPECT_EQ(texts.performed, (std::vector<QString>{"Share Row 4"}));

  // Row 1 has actions at neither edge; no menu is made at all, rather than an empty one.
  EXPECT_EQ(table.makeContextMenu({0, 1}, nullptr), nullptr) << "a row without actions has no menu";
  EXPECT_FALSE(table.revealActions({0, 1}));
}

// A row's menu acts on what the row showed when it was opened: a reload that moves the row hands the menu's action its
// new place, and one that takes the row away, or a reload of rows that are not named, closes the menu.
TEST_F(TableViewTest, ARowsMenuFollowsItsRowAcrossAReloadOrClosesWhenTheRowWent) {
  // The text in gone is removed before the reload; left empty it matches no row and nothing is
  // removed. An empty performed also says that the menu is expected to close.
  struct Case {
    const char* name;
    bool namesRows;
    QString gone;
    std::vector<QString> performed;
  };
  const std::vector<Case> cases{
      {"named, a row above it went", true, "Row 0", {"Delete Row 2"}},
      {"named, nothing went", true, {}, {"Delete Row 2"}},
      {"named, its own row went", true, "Row 2", {}},
      {"not named", false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    texts.performed.clear();
    texts.namesRows = c.namesRows;
    show({numbered(6)});
    // The pointer turns null if the menu is deleted, so the checks below hold whether a closed
    // menu is merely hidden or already gone.
    const QPointer<QMenu> menu = UserGestures::openRowMenu(table, {0, 2});
    ASSERT_TRUE(menu);
    // With Row 0 removed, Row 2 moves up to index 1. The action must be handed that new place: the
    // old index 2 would now record "Delete Row 3".
    std::erase(texts.sections[0], c.gone);
    table.reloadData();
    drainMainQueue();
    ASSERT_EQ(menu && menu->isVisible(), !c.performed.empty());
    if (menu) {
      EXPECT_TRUE(UserGestures::chooseMenuEntry(*menu, "Delete"));
    }
    EXPECT_EQ(texts.performed, c.performed);
    // A menu still open must not reach into the next case, which fills the same table again.
    if (menu) menu->close();
    drainMainQueue();
  }
}

TEST_F(TableViewTest, WhileEditingADraggedRowMovesToWhereItIsDropped) {
  show({{"a", "b", "c", "d"}, {"e", "f"}});
  const auto drag = [this](const IndexPath& from, const IndexPath& to) {
    // Both points are taken before the press, since rows may shift once the drag has begun.
    const QPoint start = centreOf(from);
    const QPoint end = centreOf(to);
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(table.viewport(), (start + end) / 2);
    QTest::mouseMove(table.viewport(), end);
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, end);
  };
  drag({0, 0}, {0, 2});
  EXPECT_EQ(texts.sections[0], (std::vector<QString>{"a", "b", "c", "d"})) << "only while editing";

  table.setEditing(true);
  drag({0, 0}, {0, 2});
  // The drop lands on row 2, and with the dragged row taken out first, "a" ends up at index 2,
  // behind b and c.
  EXPECT_EQ(texts.sections[0], (std::vector<QString>{"b", "c", "a", "d"}));
  EXPECT_EQ(cell({0, 2})->label->text(), "a");
  // The target lies in the movable section 0, so the refusal must come from the row's own section.
  drag({1, 0}, {0, 0});
  EXPECT_EQ(texts.sections[1], (std::vector<QString>{"e", "f"})) << "the data source keeps section 1 fixed";
  EXPECT_TRUE(texts.selected.empty());
}

TEST_F(TableViewTest, AReloadFollowsTheDataAndDropsASelectionThatIsGone) {
  show({numbered(3)});
  table.tapRow({0, 2});
  // Row 2 was selected, and two rows leave 1 as the last index, so the selection points past the
  // end.
  texts.sections = {numbered(2)};
  table.reloadData();
  EXPECT_EQ(table.numberOfRows(0), 2);
  EXPECT_EQ(table.selectedRow(), std::nullopt);
  // Three rows had three widgets and two rows remain, so a count still at three shows that the
  // reload made no new ones.
  EXPECT_EQ(table.widgetCount(), 3) << "the widgets of the old rows were reused";
}

TEST_F(TableViewTest, AnOnScreenKeyboardInsetsTheRowsAndTheEditedRowScrollsAboveIt) {
  show({numbered(100)});
  const int viewportHeight = table.viewport()->height();
  struct Case {
    const char* name;
    QRectF keyboard;
    int inset;
  };
  // Only the part of the keyboard that covers the table counts. With a viewport 440 high, a
  // keyboard from 240 to 440 insets by 200, and one from 340 to 640 by 100 and not 300. One that
  // starts at x 400 lies right of a table 360 wide and insets by nothing.
  const std::vector<Case> cases{
      {"none", {}, 0},
      {"over the lower rows", {0, 240, 360, 200}, viewportHeight - 240},
      {"reaching past the table", {0, 340, 360, 300}, viewportHeight - 340},
      {"beside the table", {400, 240, 300, 200}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table.setKeyboardFrame(c.keyboard);
    EXPECT_EQ(table.bottomInset(), c.inset);
    // The inset lengthens the scroll range by the covered height, so the last row can still be
    // brought above the keyboard.
    EXPECT_EQ(table.verticalScrollBar()->maximum(), table.contentHeight() + c.inset - viewportHeight);
  }
  table.setKeyboardFrame({});

  // A row the keyboard would cover scrolls above it; one that stays clear of it does not move.
  QApplication::setActiveWindow(&table);
  for (const int row : {1, 7}) {
    SCOPED_TRACE(row);
    table.verticalScrollBar()->setValue(0);
    // A label takes no focus by default; with this policy it can stand in for the field being
    // edited.
    cell({0, row})->label->setFocusPolicy(Qt::StrongFocus);
    cell({0, row})->label->setFocus();
    const QRect before = table.rectForRow({0, row});
    table.setKeyboardFrame({0, 240, 360, 200});
    const int shownBottom = table.rectForRow({0, row}).bottom() - table.verticalScrollBar()->value();
    EXPECT_LT(shownBottom, 240);
    // The scroll position must stay at 0 exactly when the row's bottom was above 240 to begin
    // with, so one check serves the row that stays and the row that moves.
    EXPECT_EQ(table.verticalScrollBar()->value() == 0, before.bottom() < 240);
    table.setKeyboardFrame({});
  }
  EXPECT_EQ(table.bottomInset(), 0);
}

// Qt reports the keyboard in the window's coordinates, wherever the focused field stands in the window; a field
// in the lower half is the one the keyboard covers.
TEST_F(TableViewTest, TheTableFollowsTheKeyboardThatQtReportsWhileAFieldLowInTheWindowIsEdited) {
  show({numbered(100)});
  // A widget gets the keyboard focus only while its window is active, so the test waits for that
  // before it focuses a field.
  QApplication::setActiveWindow(&table);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
  QInputMethod& inputMethod = *QGuiApplication::inputMethod();
  // Finds the last row that is wholly in sight. The window's bottom is expressed in content
  // coordinates, like the row rectangles, and a row cut off by it is passed over. At least one row
  // must fit, or the result would be empty when it is read.
  const auto lowestRowInSight = [&] {
    const int windowBottom = table.viewport()->height() + table.verticalScrollBar()->value();
    std::optional<int> lowest;
    for (const IndexPath& row : table.visibleRows()) {
      if (table.rectForRow(row).bottom() < windowBottom) lowest = row.row;
    }
    return *lowest;
  };
  const int edited = lowestRowInSight();
  QLabel* field = cell({0, edited})->label;
  field->setFocusPolicy(Qt::StrongFocus);
  field->setFocus();
  // Makes sure the field really stands where a keyboard 200 high can matter, as otherwise the
  // checks below would prove little.
  ASSERT_GT(field->mapTo(&table, QPoint()).y(), table.height() / 2);

  {
    SCOPED_TRACE("a machine without an on-screen keyboard");
    inputMethod.show();
    EXPECT_EQ(table.bottomInset(), 0);
  }

  // Declared after the check without a keyboard, and kept until the test ends, so the steps below
  // run with it in place.
  const KeyboardOfHeight keyboard(200);
  inputMethod.show();
  ASSERT_TRUE(inputMethod.isVisible());
  ASSERT_EQ(inputMethod.keyboardRectangle(), QRectF(0, table.height() - 200, table.width(), 200));
  // The covered height runs from the keyboard's top to the viewport's bottom. That bottom is
  // mapped into the table first, because the viewport need not fill the table to its edge.
  EXPECT_EQ(table.bottomInset(), table.viewport()->mapTo(&table, QPoint(0, table.viewport()->height())).y() -
                                     (table.height() - 200));
  const int shownBottom = table.rectForRow({0, edited}).bottom() - table.verticalScrollBar()->value();
  EXPECT_LT(shownBottom, table.height() - 200) << "the edited row stands above the keyboard";
  EXPECT_TRUE(field->hasFocus());

  inputMethod.hide();
  EXPECT_EQ(table.bottomInset(), 0);
}

// A screen closed while its table's field is edited over an on-screen keyboard: the field goes with the table and
// takes the keyboard down on its way, when the table is already half destroyed.
TEST(TableViewLifetimeTest, ATableDestroyedWhileItsFieldIsEditedOverTheKeyboardLetsTheKeyboardGoDown) {
  struct Case {
    const char* name;
    bool closesTheScreen;
  };
  // The table is deleted once directly and once through its parent, which destroys it as a child.
  const std::vector<Case> cases{{"the table", false}, {"the screen holding it", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the window, so the data source outlives the table in both cases.
    Texts texts;
    texts.sections = {numbered(20)};
    QWidget window;
    window.resize(360, 440);
    auto* screen = new QWidget(&window);
    screen->setGeometry(window.rect());
    auto* table = new TableView(screen);
    table->setGeometry(screen->rect());
    table->registerCell(textCellId, [] { return new TextCell; });
    table->setDataSource(&texts);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table->layoutRows();
    // A child made after its parent is shown stays hidden until it is shown itself, and a hidden
    // field could not take the focus.
    auto* field = new QLineEdit(table->cellForRow({0, 1}));
    field->show();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const KeyboardOfHeight keyboard(200);
    QGuiApplication::inputMethod()->show();
    // Confirms that the table is following the keyboard, so the deletion below happens in the
    // state that matters.
    ASSERT_GT(table->bottomInset(), 0);

    // Deleting a child widget also removes it from its parent, so the window does not delete it a
    // second time. The cast gives both branches the same type.
    delete (c.closesTheScreen ? screen : static_cast<QWidget*>(table));

    EXPECT_FALSE(QGuiApplication::inputMethod()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
  }
}

TEST_F(TableViewTest, AnEmptyTableShowsNothing) {
  show({});
  EXPECT_TRUE(table.visibleRows().empty());
  // With no sections at all, each question gets an empty answer, and none may reach the data
  // source's texts, which have no element to give.
  EXPECT_EQ(table.contentHeight(), 0);
  EXPECT_EQ(table.rowAt({10, 10}), std::nullopt);
  EXPECT_EQ(table.cellForRow({0, 0}), nullptr);
}

TEST(TableViewCellTest, ADisabledRowDimsItsContentAndKeepsTapsOnlyWhenAsked) {
  struct Case {
    bool enabled;
    bool keep;
    bool takesTaps;
  };
  // Asking to keep taps matters for a disabled row, so the enabled case leaves it off and must
  // take taps all the same.
  const std::vector<Case> cases{{true, false, true}, {false, true, true}, {false, false, false}};
  for (const Case& test : cases) {
    TableViewCell cell;
    auto* label = new QLabel("Title", &cell);
    // Every case starts from a row that is disabled and ignores taps, so the enabled case must
    // remove the dimming, and the first two must give the taps back.
    cell.setContentEnabled(false, false);
    cell.setContentEnabled(test.enabled, test.keep);
    EXPECT_EQ(label->isEnabled(), test.enabled);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
    if (test.enabled) {
      EXPECT_EQ(dim, nullptr);
    } else {
      ASSERT_NE(dim, nullptr);
      EXPECT_DOUBLE_EQ(dim->opacity(), 0.5);
    }
    // With this attribute set, Qt lets mouse events pass through the cell to what lies behind it,
    // so the row takes taps when it is not set.
    EXPECT_EQ(!cell.testAttribute(Qt::WA_TransparentForMouseEvents), test.takesTaps);
  }
}

TEST(ContentSizedTableTest, ATableSizedToItsRowsReportsTheirHeightAndFollowsNewRows) {
  // Leaves the number of sections to the base class; the heights expected below are those of a
  // single section.
  class Rows : public TableViewDataSource {
   public:
    int count = 3;
    int numberOfRows(TableView&, int) const override { return count; }
    TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
      return table.dequeueReusableCell("fixed", indexPath);
    }
  } rows;
  TableView table;
  table.registerCell("fixed", [] {
    auto* cell = new TableViewCell;
    // A fixed height makes the sums exact: three rows give 180 and four give 240.
    cell->setFixedHeight(60);
    return cell;
  });
  table.setSizesToContent(true);
  // Lower than a single row, so a table that stopped at its own height could not show all three.
  table.resize(360, 50);
  table.setDataSource(&rows);
  table.show();
  table.layoutRows();
  EXPECT_EQ(table.sizeHint().height(), 180);
  EXPECT_EQ(table.visibleRows().size(), 3u) << "every row, even beyond the current height";
  rows.count = 4;
  table.reloadData();
  // No layout is asked for after the reload, so the reload by itself has to bring the reported
  // height up to date.
  EXPECT_EQ(table.sizeHint().height(), 240);
}

}  // namespace table_view_test
