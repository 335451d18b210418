#include "platform/ui/TableViewCell.h"

#include <QPainter>

TableViewCell::TableViewCell(QWidget* parent) : ReusableView(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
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
    painter.fillRect(QRect(separatorInset, height() - 1, width() - separatorInset, 1), line);
  }
}

void TableViewCell::setShowsSeparator(bool shows) {
  _showsSeparator = shows;
  update();
}
