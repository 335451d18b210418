/*
 * Draws one bar button as an icon over a title and turns a left click into a signal. setButton
 * only stores the button, so configure has to follow before the labels show it.
 */
#include "ui/components/HeaderButtonCollectionCell.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

HeaderButtonCollectionCell::HeaderButtonCollectionCell(QWidget* parent)
    : QWidget(parent), _icon(new QLabel), _title(new QLabel) {
  _icon->setAlignment(Qt::AlignCenter);
  _title->setAlignment(Qt::AlignCenter);
  _title->setTextFormat(Qt::PlainText);
  _title->setFont(TypeScale::font(11));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 4, 0, 4);
  layout->setSpacing(2);
  layout->addWidget(_icon, 1);
  layout->addWidget(_title);
  setCursor(Qt::PointingHandCursor);
}

void HeaderButtonCollectionCell::configure() {
  if (!_button) return;
  const QColor tint = _button->destructive ? GlobalColor::redColor() : GlobalColor::accentColor();
  _icon->setPixmap(TemplateImage::tinted(_button->image, QSize(iconSize, iconSize), tint, devicePixelRatioF()));
  _title->setText(_button->title);
  QPalette palette = _title->palette();
  palette.setColor(QPalette::WindowText, tint);
  _title->setPalette(palette);
  setAccessibleName(_button->title);
}

// Qt sends the release to the widget where the press began, even when the pointer has left it. The
// position check lets the user call off a tap by dragging away before letting go.
void HeaderButtonCollectionCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}
