#include "platform/ui/OverlayButton.h"

#include "platform/ui/GuideStyle.h"
#include "platform/ui/TemplateImage.h"

#include <QPainter>

namespace {

constexpr int symbolSide = 24;

}  // namespace

OverlayButton::OverlayButton(const QIcon& icon, QWidget* parent) : QPushButton(icon, QString(), parent) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

QSize OverlayButton::sizeHint() const { return {GuideStyle::touchTarget, GuideStyle::touchTarget}; }

void OverlayButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // White on this disc is 7:1 and more, whatever the picture below; a disabled symbol is grey on a darker disc,
  // 5:1 and more.
  painter.setBrush(QColor(0, 0, 0, !isEnabled() ? 190 : isDown() ? 200 : 150));
  painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  const QPixmap symbol = TemplateImage::bold(icon(), QSize(symbolSide, symbolSide),
                                             isEnabled() ? QColor(Qt::white) : QColor(190, 190, 190),
                                             devicePixelRatioF());
  const QSizeF shown = symbol.deviceIndependentSize();
  painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), symbol);
}
