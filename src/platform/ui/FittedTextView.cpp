/*
 * Reports as its height what the document needs when wrapped at a given width, so that a layout
 * can give the text its full room. The constructor turns off frame and scroll bars, and sizeHint
 * relies on heightForWidth.
 */
#include "platform/ui/FittedTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

FittedTextView::FittedTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  viewport()->setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int FittedTextView::heightForWidth(int width) const {
  QTextDocument* text = document();
  const qreal previous = text->textWidth();
  // At least 1, since a negative text width would mean no wrapping at all.
  text->setTextWidth(std::max(1, width - frameWidth() * 2));
  // Rounded up, so 40.2 becomes 41 and the last line is not cut.
  const int height = static_cast<int>(std::ceil(text->documentLayout()->documentSize().height()));
  // Measuring borrows the live document, so its own wrapping width is put back.
  text->setTextWidth(previous);
  return height + frameWidth() * 2;
}

QSize FittedTextView::sizeHint() const {
  const int width = this->width() > 0 ? this->width() : 360;
  return {width, heightForWidth(width)};
}

QSize FittedTextView::minimumSizeHint() const { return {0, 0}; }
