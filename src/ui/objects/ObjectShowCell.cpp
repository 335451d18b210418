/*
 * Lays out one table row: a picture beside a text, and below them a read-only document. Each part
 * is hidden until its setter fills it, and prepareForReuse empties and hides them all, so a
 * recycled row shows nothing of its former content. The height follows from which parts are
 * visible.
 */
#include "ui/objects/ObjectShowCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int imageSize = 28;
constexpr int rowHeight = 44;
constexpr int margin = 16;

}  // namespace

ObjectShowCell::ObjectShowCell(QWidget* parent)
    : TableViewCell(parent), _imageLabel(new QLabel(this)), _textLabel(new QLabel(this)), _textView(new QTextEdit(this)) {
  setShowsSeparator(false);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(margin, 0, margin, 0);
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  _imageLabel->setFixedSize(imageSize, imageSize);
  line->addWidget(_imageLabel);
  // Descriptions come from the server and other users: never read as rich text.
  _textLabel->setTextFormat(Qt::PlainText);
  _textLabel->setWordWrap(true);
  line->addWidget(_textLabel, 1);
  rows->addLayout(line);
  _textView->setReadOnly(true);
  _textView->setFrameShape(QFrame::NoFrame);
  // heightForWidth makes the row as high as the document, so there is nothing to scroll.
  _textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows->addWidget(_textView);
  prepareForReuse();
}

void ObjectShowCell::setText(const QString& text) {
  _textLabel->setText(text);
  _textLabel->setVisible(true);
}

void ObjectShowCell::setImage(const QIcon& image) {
  _imageLabel->setPixmap(image.pixmap(imageSize, imageSize));
  _imageLabel->setVisible(true);
}

void ObjectShowCell::setDocument(const QString& text) {
  _textView->setPlainText(text);
  _textView->setVisible(true);
}

void ObjectShowCell::prepareForReuse() {
  _imageLabel->clear();
  _imageLabel->setVisible(false);
  _textLabel->clear();
  _textLabel->setVisible(false);
  _textView->clear();
  _textView->setVisible(false);
}

int ObjectShowCell::heightForWidth(int width) const {
  // Visibility is asked relative to the cell, so a row can be measured before it is on screen.
  if (_textView->isVisibleTo(this)) {
    _textView->document()->setTextWidth(width - 2 * margin);
    return int(_textView->document()->size().height()) + margin;
  }
  if (!_textLabel->isVisibleTo(this)) return rowHeight;
  // At width 320 the text gets 320 - 32 - 28 - 12 = 248. A text 60 high makes the row 76; one 20
  // high would make it 36 and is raised to 44. The 12 must match the spacing set in the
  // constructor.
  return std::max(rowHeight, _textLabel->heightForWidth(width - 2 * margin - imageSize - 12) + margin);
}
