#include "platform/ui/AlertCard.h"

#include "platform/ui/DimmedBackgroundView.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/TypeScale.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int cornerRadius = 14;
// A card reads best at a phone's width, also on a wide window.
constexpr int widestCard = 400;

}  // namespace

AlertCard::AlertCard(QWidget* window, Placement placement)
    : QDialog(window, Qt::Widget), _placement(placement), _shade(new DimmedBackgroundView) {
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
                               "#alertCard QPushButton:disabled { color: #a0a0a5; }")
                    .arg(GlobalColor::lightGrayColor().name())
                    .arg(GuideStyle::touchTarget)
                    .arg(2 * GuideStyle::grid)
                    .arg(TypeScale::headline));
}

AlertCard::~AlertCard() {
  if (_shade) _shade->deleteLater();
}

void AlertCard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (_shade) {
    _shade->show();
    _shade->raise();
  }
  place();
  raise();
  setFocus();
}

void AlertCard::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (_shade) _shade->hide();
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
