/*
 * Lays out a picture and a wrapping plain-text title in one row, forwards a tap to the owner's
 * handler and returns to a neutral state before reuse.
 */
#include "ui/settings/GeneralInfoCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

GeneralInfoCell::GeneralInfoCell(QWidget* parent) : TableViewCell(parent), _avatar(new QLabel), _titleLabel(new QLabel) {
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setWordWrap(true);
  _avatar->setScaledContents(false);
  _avatar->setAlignment(Qt::AlignCenter);
  _avatar->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 6, 16, 6);
  layout->setSpacing(12);
  layout->addWidget(_avatar);
  layout->addWidget(_titleLabel, 1);
  setMinimumHeight(44);
  setShowsSelection(false);
}

void GeneralInfoCell::setAvatar(const QPixmap& picture) {
  _avatar->setPixmap(picture);
  _avatar->setVisible(!picture.isNull());
}

void GeneralInfoCell::onCellClicked() {
  if (clickHandler) clickHandler(*this);
}

// The handler must go first of all: it belongs to the previous row, and a recycled cell would
// otherwise still run it. The height returns to the constructor's 44.
void GeneralInfoCell::prepareForReuse() {
  clickHandler = nullptr;
  setAvatar(QPixmap());
  setMinimumHeight(44);
  setAccessibleName(QString());
}
