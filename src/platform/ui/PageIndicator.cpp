/*
 * Draws a centred row of dots and turns taps into single page steps. Painting and tap handling
 * both take positions from dotRect, so they agree at any widget size. Both setters keep the
 * current index within the page count. Only a tap emits currentPageChanged, so code that sets the
 * page gets no echo.
 */
#include "platform/ui/PageIndicator.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

PageIndicator::PageIndicator(QWidget* parent) : QWidget(parent) {
  // One row of dots: wider is fine, taller only leaves them floating in empty room.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PageIndicator::setNumberOfPages(int pages) {
  _pages = std::max(0, pages);
  // Fewer pages pull the index back: index 4 of 5 becomes 2 when 3 pages remain, and 0 when none
  // do.
  _current = std::clamp(_current, 0, std::max(0, _pages - 1));
  updateGeometry();
  update();
}

void PageIndicator::setCurrentPage(int page) {
  _current = std::clamp(page, 0, std::max(0, _pages - 1));
  update();
}

void PageIndicator::setHidesForSinglePage(bool hides) {
  _hidesForSinglePage = hides;
  update();
}

QRect PageIndicator::dotRect(int page) const {
  // Three pages take 3 * 7 + 2 * 9 = 39 pixels, so at width 100 the first dot starts at 30.
  const int width = _pages * dotSize + std::max(0, _pages - 1) * dotSpacing;
  const int left = (this->width() - width) / 2;
  return QRect(left + page * (dotSize + dotSpacing), (height() - dotSize) / 2, dotSize, dotSize);
}

QSize PageIndicator::sizeHint() const { return {_pages * (dotSize + dotSpacing) + 16, 26}; }

void PageIndicator::paintEvent(QPaintEvent* /*event*/) {
  if (_pages == 0 || (_pages == 1 && _hidesForSinglePage)) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QColor dim = palette().color(QPalette::WindowText);
  dim.setAlphaF(0.3f);
  for (int page = 0; page < _pages; ++page) {
    painter.setBrush(page == _current ? palette().color(QPalette::WindowText) : dim);
    painter.drawEllipse(dotRect(page));
  }
}

void PageIndicator::mouseReleaseEvent(QMouseEvent* event) {
  if (_pages < 2) return;
  const int x = event->position().toPoint().x();
  // A tap exactly on the current dot's centre column counts as a step back.
  const int next = x > dotRect(_current).center().x() ? _current + 1 : _current - 1;
  if (next < 0 || next >= _pages) return;
  _current = next;
  update();
  emit currentPageChanged(_current);
}
