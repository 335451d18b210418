#include "platform/ui/LabelButton.h"

#include "platform/ui/GuideStyle.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

LabelButton::LabelButton(QWidget* parent) : QAbstractButton(parent), _label(new QLabel) {
  _label->setTextFormat(Qt::PlainText);
  _label->setWordWrap(true);
  _label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Inside a button a label would take the button's text role; the title colour is its own.
  _label->setForegroundRole(QPalette::WindowText);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_label);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
}

void LabelButton::setTitle(const QString& title) {
  setText(title);
  _label->setText(title);
  setAccessibleName(title);
  updateGeometry();
}

QSize LabelButton::sizeHint() const { return layout()->sizeHint(); }

QSize LabelButton::minimumSizeHint() const { return layout()->minimumSize(); }

int LabelButton::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void LabelButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // A keyboard user must see which answer Enter gives.
  if (hasFocus()) painter.fillRect(rect(), GuideStyle::focusTint());
  // A pressed button darkens a little, as a touched row does.
  if (isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 30));
}
