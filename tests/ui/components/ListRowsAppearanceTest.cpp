/*
 * Stacks shared list rows in one column 360 wide and fails when a label is cut or a tab title is
 * hard to read. The rows are built first, in states that change their look, such as an open and a
 * closed section. The list is then shown and the main queue drained, because label sizes mean
 * something only after layout. Text fit is measured on the live labels, contrast on an image
 * grabbed from the tab bar.
 */
#include "ui/components/CollapsableCell.h"
#include "ui/components/EnableCell.h"
#include "ui/components/ListPickerCell.h"
#include "ui/components/ObjectsTabBarCell.h"
#include "ui/components/RelatedObjectTableViewCell.h"

#include "platform/ui/Switch.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace list_rows_appearance_test {

// The shared rows as a list shows them, one under the other, at the narrowest phone: no text is cut.
TEST(ListRowsAppearanceTest, EveryRowShowsItsWholeTextAtTheNarrowestPhone) {
  QWidget list;
  auto* column = new QVBoxLayout(&list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);

  auto* picker = new ListPickerCell;
  picker->setEntries(QString("en"), {{QString("de"), "German", true, {}, {}}, {QString("en"), "English", true, {}, {}}},
                     {});
  column->addWidget(picker);
  auto* enable = new EnableCell;
  enable->textLabel()->setText("Show objects of every creator");
  enable->enableSwitch()->setChecked(true);
  column->addWidget(enable);
  for (const bool open : {true, false}) {
    auto* section = new CollapsableCell;
    section->textLabel()->setText(open ? "Opening hours" : "History");
    section->setOpen(open);
    column->addWidget(section);
  }
  for (const ObjectLockMode mode : {ObjectLockMode::normal, ObjectLockMode::isLocked}) {
    auto* related = new RelatedObjectTableViewCell;
    related->configure({"Fountain of the four rivers", {"Palace garden", "Baroque"}, "M-1", mode, {}});
    column->addWidget(related);
  }
  // The tab bar of the own-objects screen is one row of three cells.
  auto* tabBar = new QWidget;
  tabBar->setFixedHeight(56);
  auto* tabs = new QHBoxLayout(tabBar);
  tabs->setContentsMargins(0, 0, 0, 0);
  for (const auto type : {ObjectsTabBarCell::TabBarType::list, ObjectsTabBarCell::TabBarType::map,
                          ObjectsTabBarCell::TabBarType::filter}) {
    auto* tab = new ObjectsTabBarCell;
    tab->setType(type);
    tab->configure();
    tab->setSelected(type == ObjectsTabBarCell::TabBarType::map);
    // Only the list tab gets a number; nullopt leaves the map and filter tabs without one, so the
    // bar is measured with both kinds side by side.
    tab->setBadgeNumber(type == ObjectsTabBarCell::TabBarType::list ? std::optional<int>(12) : std::nullopt);
    tab->updateBadge();
    tabs->addWidget(tab);
  }
  column->addWidget(tabBar);
  column->addStretch();
  list.resize(360, 640);
  list.show();
  drainMainQueue();

  for (const QLabel* label : list.findChildren<QLabel*>()) {
    // A wrapping label may rightly be narrower than its whole text on one line, so the width check
    // below would fail it wrongly; hidden and empty labels have nothing to cut.
    if (label->text().isEmpty() || !label->isVisible() || label->wordWrap()) continue;
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_GE(label->height(), label->fontMetrics().height());
  }
  // Chosen or not, each tab's name reads on the bar.
  const QImage bar = tabBar->grab().toImage();
  for (const auto* tab : tabBar->findChildren<ObjectsTabBarCell*>()) {
    for (const QLabel* label : tab->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || label->parentWidget() != tab) continue;
      SCOPED_TRACE(label->text().toStdString());
      // The rectangle has to be in the tab bar's coordinates, because the image was grabbed from
      // the bar and not from the tab.
      EXPECT_GE(Contrast::inArea(bar, QRect(label->mapTo(tabBar, QPoint()), label->size())), 4.5);
    }
  }
  Screenshots::saveAtPhoneSizes(list, "ListRows", "every-kind");
}

}  // namespace list_rows_appearance_test
