#include "support/UserGestures.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace UserGestures {

namespace {

// The row's centre in the viewport's coordinates, once the row is in sight.
std::optional<QPoint> rowCentre(TableView& table, const IndexPath& indexPath) {
  table.scrollToRow(indexPath);
  table.layoutRows();
  const TableViewCell* cell = table.cellForRow(indexPath);
  if (!cell) {
    ADD_FAILURE() << "no row " << indexPath.section << "/" << indexPath.row << " in sight";
    return std::nullopt;
  }
  return cell->mapTo(table.viewport(), cell->rect().center());
}

}  // namespace

void tapRow(TableView& table, const IndexPath& indexPath) {
  const auto centre = rowCentre(table, indexPath);
  if (!centre) return;
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, *centre);
  drainMainQueue();
}

void swipeRow(TableView& table, const IndexPath& indexPath, int dx) {
  const auto start = rowCentre(table, indexPath);
  if (!start) return;
  const QPoint end = *start + QPoint(dx, 0);
  QTest::mousePress(table.viewport(), Qt::LeftButton, {}, *start);
  QTest::mouseMove(table.viewport(), end);
  QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, end);
  drainMainQueue();
}

// The window system turns a right click into a menu request, which is what the table hears of it.
QMenu* openRowMenu(TableView& table, const IndexPath& indexPath) {
  const auto centre = rowCentre(table, indexPath);
  if (!centre) return nullptr;
  QContextMenuEvent request(QContextMenuEvent::Mouse, *centre, table.viewport()->mapToGlobal(*centre));
  QApplication::sendEvent(table.viewport(), &request);
  drainMainQueue();
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

bool chooseMenuEntry(QMenu& menu, const QString& title) {
  for (QAction* action : menu.actions()) {
    if (action->text() != title) continue;
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    drainMainQueue();
    return true;
  }
  return false;
}

void typeInto(QWidget& window, QLineEdit* field, const QString& text) {
  QApplication::setActiveWindow(&window);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
  drainMainQueue();
}

}  // namespace UserGestures
