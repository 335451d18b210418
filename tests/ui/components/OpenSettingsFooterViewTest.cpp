/*
 * Scrolls a table of forty rows so that its section footer leaves the view and comes back, then
 * checks that one footer view exists and still has its texts. The table asks the data source for
 * the footer, which dequeues it by the type registered on the table, so registration has to come
 * before the first layout.
 */
#include "ui/components/OpenSettingsFooterView.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "support/Screenshots.h"
#include "ui/components/SmartCell.h"

#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace open_settings_footer_view_test {

namespace {

// A language section long enough to scroll its footer out of sight and back.
class Languages : public TableViewDataSource {
 public:
  int numberOfRows(TableView&, int) const override { return 40; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    return table.dequeueReusableCell("row", indexPath);
  }
  bool hasFooter(TableView&, int) const override { return true; }
  ReusableView* viewForFooter(TableView& table, int) override {
    return SmartCell::dequeueHeader<OpenSettingsFooterView>(table);
  }
};

}  // namespace

TEST(OpenSettingsFooterViewTest, ADequeuedFooterKeepsItsTextsAndHidesWhatTheDesktopCannotOpen) {
  TableView table;
  table.resize(360, 300);
  table.registerCell("row", [] { return new TableViewCell; });
  SmartCell::registerHeader<OpenSettingsFooterView>(table);
  Languages languages;
  table.setDataSource(&languages);
  table.show();
  // End, top, end: the footer is brought in, scrolled away and brought in again. Finding one
  // footer afterwards shows that the second visit made no further view.
  for (const bool atEnd : {true, false, true}) {
    table.verticalScrollBar()->setValue(atEnd ? table.verticalScrollBar()->maximum() : 0);
    table.layoutRows();
  }
  const auto footers = table.viewport()->findChildren<OpenSettingsFooterView*>();
  ASSERT_EQ(footers.size(), 1);
  const OpenSettingsFooterView* footer = footers.front();
  EXPECT_TRUE(footer->isVisible());
  EXPECT_EQ(footer->label()->text(),
            "Content is offered in the languages you allow. Languages you switch off are skipped.");
  EXPECT_EQ(footer->label()->accessibleName(), "About the languages offered");
  EXPECT_GE(footer->height(), OpenSettingsFooterView::footerHeight);
  // isVisibleTo asks whether the button would show if the footer did, so the answer comes from the
  // button's own hidden state and not from the scroll position.
  EXPECT_FALSE(footer->button()->isVisibleTo(footer)) << "no settings page of the application on a desktop";
  OpenSettingsFooterView alone;
  Screenshots::saveAtPhoneWidths(alone, "OpenSettingsFooterView", "tip");
}

}  // namespace open_settings_footer_view_test
