/*
 * Shows one on/off row of the tag table: a wrapped text with a round mark to its left. setup
 * stores the text and the state and asks for a repaint, and paintEvent then draws the mark from
 * that stored state. The mark is painted rather than being a child widget, so the layout has to
 * leave its place free.
 */
#include "ui/tageditor/TagSelectionCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int margin = 16;

}  // namespace

TagSelectionCell::TagSelectionCell(QWidget* parent) : BaseTableViewCell(parent), _textLabel(new QLabel) {
  _textLabel->setTextFormat(Qt::PlainText);
  _textLabel->setWordWrap(true);
  auto* layout = new QHBoxLayout(this);
  // The left inset is 16 + 22 + 16 = 54, which keeps the text clear of the mark painted from x =
  // 16 to 38.
  layout->setContentsMargins(margin + markSize + margin, 8, margin, 8);
  layout->addWidget(_textLabel, 1);
  setMinimumHeight(44);
}

void TagSelectionCell::setup(const QString& text, bool isOn) {
  _textLabel->setText(text);
  _isOn = isOn;
  setAccessibleName(text);
  setAccessibleDescription(isOn ? tr("selected") : QString());
  update();
}

void TagSelectionCell::paintEvent(QPaintEvent* event) {
  BaseTableViewCell::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isContentEnabled()) painter.setOpacity(0.5);
  const QRectF mark(margin, (height() - markSize) / 2.0, markSize, markSize);
  const QColor tint = palette().color(QPalette::Highlight);
  if (!_isOn) {
    QColor ring = palette().color(QPalette::WindowText);
    ring.setAlphaF(0.35f);
    painter.setPen(QPen(ring, 1.5));
    // Pulled in by 1 on each side so that the 1.5 wide line stays within the mark's square.
    painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    return;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  painter.drawEllipse(mark);
  QPainterPath tick;
  tick.moveTo(mark.left() + markSize * 0.27, mark.top() + markSize * 0.52);
  tick.lineTo(mark.left() + markSize * 0.44, mark.top() + markSize * 0.68);
  tick.lineTo(mark.left() + markSize * 0.74, mark.top() + markSize * 0.34);
  painter.setPen(QPen(palette().color(QPalette::HighlightedText), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
}
