/*
 * Covers a window with a layer whose container slides between its resting place and one a full
 * layer height lower. The _shown flag records which of the two applies, so a resize can place the
 * container afresh. Slides report their end through the callback. After slideOut the layer neither
 * hides nor deletes itself; that is left to the code that called it.
 */
#include "platform/ui/PresentationLayer.h"

#include "platform/ui/Animations.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PresentationLayer::PresentationLayer(QWidget* window, QWidget* content, Style style)
    : QWidget(window), _style(style), _container(new QWidget(this)) {
  setObjectName(QStringLiteral("presentationLayer"));
  _container->setObjectName(QStringLiteral("presentedContainer"));
  _container->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(_container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  content->show();
  // Qt does not resize a child along with its parent unless a layout does, so the layer watches
  // the window's events.
  window->installEventFilter(this);
  // Gives the layer its size first, because the hidden position is computed from its height.
  followWindow();
  _container->setGeometry(hiddenGeometry());
  show();
  raise();
}

QRect PresentationLayer::restingGeometry() const {
  if (_style == Style::fullScreen) return rect();
  // In a window 800 high the sheet rests at y 40 with height 760, and hides at y 840.
  return QRect(0, sheetTopMargin, width(), std::max(0, height() - sheetTopMargin));
}

QRect PresentationLayer::hiddenGeometry() const { return restingGeometry().translated(0, height()); }

void PresentationLayer::slideIn(bool animated, std::function<void()> done) {
  // Set before the slide begins, so that a resize during it already uses the resting place.
  _shown = true;
  if (!animated) {
    _container->setGeometry(restingGeometry());
    if (done) done();
    return;
  }
  // The callback runs whatever flag the animation passes.
  Animations::animate(_container, "geometry", restingGeometry(), slideMilliseconds, QEasingCurve::OutCubic,
                      [done = std::move(done)](bool) {
                        if (done) done();
                      });
}

void PresentationLayer::slideOut(bool animated, std::function<void()> done) {
  _shown = false;
  if (!animated) {
    _container->setGeometry(hiddenGeometry());
    if (done) done();
    return;
  }
  Animations::animate(_container, "geometry", hiddenGeometry(), slideMilliseconds, QEasingCurve::InCubic,
                      [done = std::move(done)](bool) {
                        if (done) done();
                      });
}

bool PresentationLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) followWindow();
  return QWidget::eventFilter(watched, event);
}

void PresentationLayer::paintEvent(QPaintEvent* /*event*/) {
  if (_style != Style::sheet) return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

void PresentationLayer::mouseReleaseEvent(QMouseEvent* event) {
  // Releases that the container's widgets ignore travel up to this layer, so a tap on the sheet
  // itself must be told apart from one on the dim area.
  if (_style == Style::sheet && !_container->geometry().contains(event->position().toPoint())) {
    emit dimLayerTapped();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PresentationLayer::followWindow() {
  if (!parentWidget()) return;
  setGeometry(parentWidget()->rect());
  _container->setGeometry(_shown ? restingGeometry() : hiddenGeometry());
  if (_style != Style::sheet) {
    _container->clearMask();
    return;
  }
  // Only the top corners are round: the sheet continues below the window's edge.
  const QRect sheet(QPoint(0, 0), restingGeometry().size());
  // The outline is made 12 pixels taller than the sheet, which puts its lower curves outside the
  // container and leaves the bottom corners square.
  QPainterPath path;
  path.addRoundedRect(sheet.adjusted(0, 0, 0, sheetCornerRadius), sheetCornerRadius, sheetCornerRadius);
  _container->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
