/*
 * Draws a table row and keeps its four display states. The setters only store a flag and ask for a
 * repaint; paintEvent then reads the flags and paints the tint first, the separator over it.
 * Enabling works on the child widgets instead and repaints nothing itself.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/GuideStyle.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

TableViewCell::TableViewCell(QWidget* parent) : ReusableView(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  // A row is tapped: however little it shows, a finger must be able to hit it.
  setMinimumHeight(GuideStyle::touchTarget);
}

void TableViewCell::setSelected(bool selected) {
  if (_selected == selected) return;
  _selected = selected;
  update();
}

void TableViewCell::setShowsSelection(bool shows) {
  _showsSelection = shows;
  update();
}

void TableViewCell::paintEvent(QPaintEvent* event) {
  ReusableView::paintEvent(event);
  QPainter painter(this);
  if (_selected && _showsSelection) {
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlphaF(0.25f);
    painter.fillRect(rect(), tint);
  }
  if (_showsSeparator) {
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    // At a width of 320 the line starts at 16 and is 304 wide, on the last pixel row.
    painter.fillRect(QRect(separatorInset, height() - 1, width() - separatorInset, 1), line);
  }
}

void TableViewCell::setContentEnabled(bool enabled, bool keepInteraction) {
  _contentEnabled = enabled;
  // Reaches the children present now; one added later keeps its own state until the next call.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->setEnabled(enabled);
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(child->graphicsEffect());
    if (enabled) {
      if (dim) child->setGraphicsEffect(nullptr);
      continue;
    }
    if (!dim) {
      dim = new QGraphicsOpacityEffect(child);
      child->setGraphicsEffect(dim);
    }
    dim->setOpacity(0.5);
  }
  // Disabled with keepInteraction gives !(false || true) = false, so the row still gets its taps.
  setAttribute(Qt::WA_TransparentForMouseEvents, !(enabled || keepInteraction));
}

void TableViewCell::setShowsSeparator(bool shows) {
  _showsSeparator = shows;
  update();
}
