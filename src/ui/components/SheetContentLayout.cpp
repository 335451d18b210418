/*
 * Lays out a single item below an inset, with the height taken from a SheetContentSize. If that
 * size has a reference widget, the layout watches it through an event filter and places the item
 * again when the reference is resized.
 */
#include "ui/components/SheetContentLayout.h"

#include <QEvent>

SheetContentLayout::SheetContentLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// QLayout leaves its items to the subclass; deleting a widget's item does not delete the widget.
SheetContentLayout::~SheetContentLayout() { delete _item; }

void SheetContentLayout::setInset(int inset) {
  _inset = inset;
  invalidate();
}

void SheetContentLayout::setContentSize(const SheetContentSize& size) {
  // Without this, the old reference would go on sending its events here.
  if (QWidget* previous = _size.reference()) previous->removeEventFilter(this);
  _size = size;
  if (QWidget* reference = _size.reference()) reference->installEventFilter(this);
  invalidate();
}

void SheetContentLayout::addItem(QLayoutItem* item) {
  delete takeAt(0);
  _item = item;
  invalidate();
}

QLayoutItem* SheetContentLayout::itemAt(int index) const { return index == 0 ? _item : nullptr; }

QLayoutItem* SheetContentLayout::takeAt(int index) {
  if (index != 0 || !_item) return nullptr;
  QLayoutItem* item = _item;
  _item = nullptr;
  invalidate();
  return item;
}

int SheetContentLayout::count() const { return _item ? 1 : 0; }

void SheetContentLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  if (!_item) return;
  // With a height of 300 and an inset of 40 the room is 260; an inset beyond the height gives 0,
  // not a negative room.
  const int room = qMax(0, rect.height() - _inset);
  _item->setGeometry(QRect(rect.left(), rect.top() + _inset, rect.width(), _size.height(room)));
}

QSize SheetContentLayout::sizeHint() const {
  const QSize content = _item ? _item->sizeHint() : QSize(0, 0);
  const int height = _size.kind() == SheetContentSize::Kind::fitting ? content.height() : _size.height(0);
  return {content.width(), _inset + height};
}

bool SheetContentLayout::eventFilter(QObject* watched, QEvent* event) {
  // A full height follows its reference, which may change size while the sheet keeps its own.
  if (event->type() == QEvent::Resize && watched == _size.reference()) {
    invalidate();
    setGeometry(geometry());
  }
  // The event is only observed, so the reference still handles its own resize.
  return false;
}
