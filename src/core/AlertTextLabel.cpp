/*
 * Measures and paints its text through the same QTextLayout routine instead of QLabel's own, so
 * that the height told to the surrounding layout fits the lines drawn. The constructor clips the
 * text once; heightForWidth, sizeHint and paintEvent then each build a new layout from it with
 * layOut. No layout is kept between calls, so they work with the current font and alignment.
 */
#include "core/AlertTextLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// About the width of an alert on a phone; longer texts wrap.
constexpr int preferredWidthInCharacters = 40;
constexpr int minimumWidthInCharacters = 8;

// QTextLayout breaks lines only at the Unicode line separator, so plain-text line breaks are turned into it.
QString layoutText(const QString& text) {
  QString result = text;
  // The pair goes first, so that it becomes one separator with no carriage return left before it.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return result;
}

}  // namespace

AlertTextLabel::AlertTextLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(shownText(text));
  setWordWrap(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QString AlertTextLabel::shownText(const QString& text) {
  if (text.size() <= shownTextLimit) return text;
  qsizetype shown = shownTextLimit;
  // The cut may fall between the two halves of a surrogate pair. If the 3000th unit is a high
  // surrogate, only 2999 units are kept, so that no half character stands before the ellipsis.
  if (text.at(shown - 1).isHighSurrogate()) --shown;
  return text.left(shown) + QChar(0x2026);
}

qreal AlertTextLabel::layOut(QTextLayout& layout, qreal width) const {
  layout.setText(layoutText(text()));
  layout.setFont(font());
  QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width decides how much text the line takes, so it is set before the height is read.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

int AlertTextLabel::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  QTextLayout layout;
  // A width smaller than the margins still gives the lines one pixel, never zero or less. The
  // height is rounded up, 40.2 to 41, so that the last line is not cut.
  const qreal height = layOut(layout, std::max(1, width - margins.left() - margins.right()));
  return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize AlertTextLabel::sizeHint() const {
  QTextLayout layout;
  const qreal height = layOut(layout, fontMetrics().averageCharWidth() * preferredWidthInCharacters);
  qreal width = 0;
  // The text is laid out at about 40 average characters, but only its longest line counts for the
  // width: a short title asks for just the room it fills.
  for (int index = 0; index < layout.lineCount(); ++index)
    width = std::max(width, layout.lineAt(index).naturalTextWidth());
  const QMargins margins = contentsMargins();
  return QSize(static_cast<int>(std::ceil(width)) + margins.left() + margins.right(),
               static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom());
}

// Any width will do, the text wraps; the height follows the width.
QSize AlertTextLabel::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return QSize(fontMetrics().averageCharWidth() * minimumWidthInCharacters + margins.left() + margins.right(),
               fontMetrics().height() + margins.top() + margins.bottom());
}

void AlertTextLabel::paintEvent(QPaintEvent* /*event*/) {
  const QRect area = contentsRect();
  QTextLayout layout;
  layOut(layout, area.width());
  QPainter painter(this);
  // The layout is drawn directly, without QLabel's own painting, so the disabled colour has to be
  // chosen here.
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  layout.draw(&painter, area.topLeft());
}
