/*
 * Draws a rounded bubble with a picture at the left and wrapped text at the right, and reports
 * taps to its delegate. A picture source starts a request whose result arrives in showPicture,
 * while a text is set at once and resizes the bubble. A press is remembered until its release,
 * which decides whether it was a tap.
 */
#include "ui/map/CallOutAnnotationView.h"

#include "platform/ui/PlainTextLabel.h"
#include "ui/map/CallOutAnnotationViewDelegate.h"
#include "ui/map/MapMarkerStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CallOutAnnotationView::CallOutAnnotationView(QWidget* parent)
    : QWidget(parent), _avatar(new QLabel(this)), _descriptionLabel(plainTextLabel(14, false)) {
  setAttribute(Qt::WA_TranslucentBackground);
  _avatar->setFixedSize(pictureSide, pictureSide);
  _avatar->setAlignment(Qt::AlignCenter);
  _descriptionLabel->setParent(this);
  _descriptionLabel->setWordWrap(true);
  _descriptionLabel->setFixedWidth(textWidth);
  _descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(borderWidth + 4, borderWidth + 4, borderWidth + 4, borderWidth + 4);
  layout->setSpacing(8);
  layout->addWidget(_avatar);
  layout->addWidget(_descriptionLabel);
}

void CallOutAnnotationView::setPicture(const std::optional<ScaledPictureCache::Source>& source) {
  // The former picture and request go first, so an absent source leaves the place empty.
  _avatar->clear();
  _pictureRequest.reset();
  if (!source) return;
  const qreal ratio = devicePixelRatioF();
  // Asked for in device pixels: a side of 60 at ratio 2 is requested as 120 by 120.
  const QSize side(qRound(pictureSide * ratio), qRound(pictureSide * ratio));
  _pictureRequest = ScaledPictureCache::shared()->request(*source, side, [this](const QImage& picture) {
    showPicture(picture);
  });
}

void CallOutAnnotationView::showPicture(const QImage& picture) {
  if (picture.isNull()) {
    _avatar->clear();
    return;
  }
  const qreal ratio = devicePixelRatioF();
  // Scaled in device pixels and then marked with the ratio, so it stays sharp at its logical size.
  // At ratio 2 a 400 by 200 picture becomes 120 by 60 pixels and is shown 60 by 30.
  QPixmap shown = QPixmap::fromImage(picture.scaled(QSize(pictureSide, pictureSide) * ratio, Qt::KeepAspectRatio,
                                                    Qt::SmoothTransformation));
  shown.setDevicePixelRatio(ratio);
  _avatar->setPixmap(shown);
}

void CallOutAnnotationView::setText(const QString& text) {
  _descriptionLabel->setText(text);
  // The text's width is fixed, so a longer text wraps and makes the bubble taller.
  adjustSize();
}

void CallOutAnnotationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the outline; moving it in by half the border, 2.5, keeps the full stroke
  // inside the widget.
  const QRectF frame =
      QRectF(rect()).adjusted(borderWidth / 2.0, borderWidth / 2.0, -borderWidth / 2.0, -borderWidth / 2.0);
  painter.setPen(QPen(MapMarkerStyle::backgroundColor(), borderWidth));
  painter.setBrush(palette().color(QPalette::Window));
  painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

void CallOutAnnotationView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Taps and the picture stay inside the rounded corners.
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CallOutAnnotationView::mousePressEvent(QMouseEvent* event) {
  _pressed = event->button() == Qt::LeftButton;
  // Accepted, so the press does not go on to the parent widget under the bubble.
  event->accept();
}

void CallOutAnnotationView::mouseReleaseEvent(QMouseEvent* event) {
  const bool ended = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  _pressed = false;
  event->accept();
  // Called last, after the press state is reset: nothing of this view is used once the delegate
  // has acted.
  if (ended && _delegate) _delegate->callOutTapped();
}
