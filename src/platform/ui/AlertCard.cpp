#include "platform/ui/AlertCard.h"

#include "platform/ui/DimmedBackgroundView.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/TypeScale.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int cornerRadius = 14;
// A card reads best at a phone's width, also on a wide window.
constexpr int widestCard = 400;

}  // namespace

AlertCard::AlertCard(QWidget* window, Placement placement)
    : QDialog(window), _placement(placement), _shade(new DimmedBackgroundView) {
  // A dialog always asks for a window of its own; the card lies inside its window instead.
  setWindowFlags(Qt::Widget);
  setObjectName(QStringLiteral("alertCard"));
  // The card paints its own rounded shape; the corners outside it show the shade.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  _shade->cover(window);
  _shade->setLevel(1);
  _shade->hide();
  connect(_shade, &DimmedBackgroundView::resized, this, [this] { place(); });
  // Rows of the card: plain, a hairline above each, one touch target high, the accent unless they say.
  setStyleSheet(QStringLiteral("#alertCard QPushButton { border: none; border-top: 1px solid %1; "
                               "background: transparent; min-height: %2px; padding: 0px %3px; font-size: %4px; }"
                               "#alertCard QPushButton:pressed { background: rgba(0, 0, 0, 24); }"
                               "#alertCard QPushButton:focus { background: %5; }"
                               "#alertCard QPushButton:disabled { color: #a0a0a5; }")
                    .arg(GlobalColor::lightGrayColor().name())
                    .arg(GuideStyle::touchTarget)
                    .arg(2 * GuideStyle::grid)
                    .arg(TypeScale::headline)
                    .arg(GuideStyle::focusTint().name(QColor::HexArgb)));
}

AlertCard::~AlertCard() {
  if (_shade) _shade->deleteLater();
}

// Shown on its window, also one that is not on screen yet: the shade goes up, and the card lies on it.
bool AlertCard::event(QEvent* event) {
  if (event->type() == QEvent::ShowToParent) {
    if (_shade) {
      _shade->show();
      _shade->raise();
    }
    place();
    raise();
    takeFocus();
  } else if (event->type() == QEvent::HideToParent) {
    if (_shade) _shade->hide();
    if (const QPointer<QWidget> before = std::exchange(_focusBefore, nullptr); before && before->isVisible())
      before->setFocus(Qt::OtherFocusReason);
  }
  return QDialog::event(event);
}

// Typing goes to the alert's text field, if it has one; else Enter to its default button, if it has one; else keys
// such as Escape reach the card.
void AlertCard::takeFocus() {
  if (QWidget* focused = parentWidget() ? parentWidget()->focusWidget() : nullptr; focused && !isAncestorOf(focused))
    _focusBefore = focused;
  if (auto* field = findChild<QLineEdit*>()) {
    field->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->isDefault() && button->isEnabled()) {
      button->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  setFocus(Qt::OtherFocusReason);
}

void AlertCard::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return QDialog::keyPressEvent(event);
  QAbstractButton* chosen = nullptr;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const auto buttons = findChildren<QPushButton*>();
      const auto focused = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->hasFocus(); });
      const auto preferred = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isDefault(); });
      chosen = focused != buttons.end() ? *focused : preferred != buttons.end() ? *preferred : nullptr;
      break;
    }
    case Qt::Key_Escape:
      if (!_cancelButton) return QDialog::keyPressEvent(event);
      chosen = _cancelButton;
      break;
    default: return QDialog::keyPressEvent(event);
  }
  event->accept();
  if (chosen && chosen->isEnabled() && chosen->isVisible()) chosen->click();
}

void AlertCard::showEvent(QShowEvent* event) {
  // A dialog centres itself on the screen when it comes into sight; the card keeps its place in the window.
  QDialog::showEvent(event);
  place();
}

void AlertCard::place() {
  const QWidget* window = parentWidget();
  if (!window) return;
  const QRect area = window->rect();
  const int margin = _placement == Placement::centred ? cardSideMargin : sheetSideMargin;
  const int width = std::min(widestCard, std::max(0, area.width() - 2 * margin));
  const int wanted = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                                : sizeHint().height();
  const int height = std::min(wanted, std::max(0, area.height() - 2 * margin));
  const int x = (area.width() - width) / 2;
  const int y = _placement == Placement::centred ? (area.height() - height) / 2 : area.height() - margin - height;
  setGeometry(x, y, width, height);
}

void AlertCard::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.fillPath(card, GlobalColor::backgroundColor());
}
