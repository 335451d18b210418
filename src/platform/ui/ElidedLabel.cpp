#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setMaximumLineCount(int count) {
  _maximumLineCount = std::max(1, count);
  updateGeometry();
  update();
}

QString ElidedLabel::shownText() const {
  const int width = std::max(0, contentsRect().width());
  const QString whole = text();
  if (_maximumLineCount == 1) return fontMetrics().elidedText(whole, Qt::ElideRight, width);
  // Every line but the last wraps at words; the last takes the rest and ends in an ellipsis if that is too long.
  QTextLayout layout(whole, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (int index = 0; index < _maximumLineCount; ++index) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (index == _maximumLineCount - 1) {
      lines.append(fontMetrics().elidedText(whole.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
      break;
    }
    lines.append(whole.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();
  return lines.join(QLatin1Char('\n'));
}

QSize ElidedLabel::sizeHint() const {
  const QSize line = QLabel::sizeHint();
  if (_maximumLineCount == 1) return line;
  const QMargins margins = contentsMargins();
  return {line.width(), _maximumLineCount * fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

// Any width will do: what does not fit is elided.
QSize ElidedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shownText(),
                        foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
  // A cut text can be read whole where pointers hover.
  if (event->type() == QEvent::ToolTip) setToolTip(shownText() == text() ? QString() : text());
  return QLabel::event(event);
}
