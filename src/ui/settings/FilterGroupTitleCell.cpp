/*
 * Lays out one label in plain-text format, so that markup in a title shows literally, and disables
 * the cell's content.
 */
#include "ui/settings/FilterGroupTitleCell.h"

#include <QHBoxLayout>
#include <QLabel>

FilterGroupTitleCell::FilterGroupTitleCell(QWidget* parent) : BaseTableViewCell(parent), _textLabel(new QLabel) {
  _textLabel->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 0);
  layout->addWidget(_textLabel);
  setMinimumHeight(32);
  setContentEnabled(false, false);
}
