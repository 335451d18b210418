/*
 * Paints the black rounded tile in paintEvent and leaves the text to a white, centred, wrapping
 * label on top. sizeFor is static, so a tile can be measured without a cell; it shares titleFont
 * and inset with the label, and the measured height fits the drawn text only while both use the
 * same values.
 */
#include "ui/preview/ExternalLinkCollectionViewCell.h"

#include "platform/ui/TypeScale.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

ExternalLinkCollectionViewCell::ExternalLinkCollectionViewCell(QWidget* parent)
    : BaseGenericCollectionViewCell(parent), _titleLabel(new QLabel) {
  _titleLabel->setTextFormat(Qt::PlainText);
  _titleLabel->setAlignment(Qt::AlignCenter);
  _titleLabel->setWordWrap(true);
  _titleLabel->setForegroundRole(QPalette::WindowText);
  _titleLabel->setFont(titleFont());
  QPalette palette = _titleLabel->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  _titleLabel->setPalette(palette);
  setupLayout();
}

void ExternalLinkCollectionViewCell::setupLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->addWidget(_titleLabel);
}

QFont ExternalLinkCollectionViewCell::titleFont() {
  return TypeScale::font(17);
}

QSize ExternalLinkCollectionViewCell::sizeFor(const QString& text, int maximumWidth) {
  // The lower bound leaves at least one pixel for text between the insets, however small or
  // negative maximumWidth is: 500 gives 360, 200 gives 200, and 10 gives 31.
  const int width = std::max(2 * inset + 1, std::min(tileWidth, maximumWidth));
  const QRect bounds = QFontMetrics(titleFont()).boundingRect(QRect(0, 0, width - 2 * inset, 100000),
                                                              Qt::AlignCenter | Qt::TextWordWrap, text);
  // Three wrapped lines of 20 pixels would give a height of 60 + 30 = 90.
  return {width, bounds.height() + 2 * inset};
}

void ExternalLinkCollectionViewCell::configure(const ObjectExternalLinkViewModel& viewModel) {
  _titleLabel->setText(viewModel.description);
}

void ExternalLinkCollectionViewCell::prepareForReuse() { _titleLabel->clear(); }

void ExternalLinkCollectionViewCell::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
  painter.fillPath(path, Qt::black);
}
