#include "support/UserGestures.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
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

void turnWheel(QWidget& widget, const QPoint& at, int notches) {
  const int step = notches > 0 ? 120 : -120;
  for (int notch = 0; notch < std::abs(notches); ++notch) {
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, step), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
  }
  drainMainQueue();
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
