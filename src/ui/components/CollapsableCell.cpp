/*
 * Lays out a stretching text label with an arrow at its end, and swaps the arrow's picture
 * whenever the open state is set.
 */
#include "ui/components/CollapsableCell.h"

#include "platform/ui/AssetCatalog.h"

#include <QHBoxLayout>
#include <QLabel>

CollapsableCell::CollapsableCell(QWidget* parent)
    : BaseTableViewCell(parent), _textLabel(new QLabel), _arrow(new QLabel) {
  // Plain text keeps markup characters in a title from being rendered as rich text.
  _textLabel->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(_textLabel, 1);
  layout->addWidget(_arrow);
}

void CollapsableCell::setOpen(bool open) {
  _isOpen = open;
  _accessoryName = open ? QStringLiteral("close_arrow") : QStringLiteral("open_arrow");
  _arrow->setPixmap(AssetCatalog::shared()->image(_accessoryName).pixmap(QSize(16, 16), devicePixelRatioF()));
}
