/*
 * Stacks the title and the message as wrapping labels in one inner widget, which scrolls
 * vertically when it gets less height than it needs. A surrounding layout asks heightForWidth for
 * the full height of the texts and minimumSizeHint for the least height, one line; between the two
 * the texts scroll.
 */
#include "core/AlertTextArea.h"

#include "core/AlertTextLabel.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/TypeScale.h"

#include <QVBoxLayout>

AlertTextArea::AlertTextArea(const QString& title, const QString& message, QWidget* parent) : QScrollArea(parent) {
  auto* texts = new QWidget;
  auto* layout = new QVBoxLayout(texts);
  layout->setContentsMargins(2 * GuideStyle::grid, 0, 2 * GuideStyle::grid, GuideStyle::grid);
  if (!title.isEmpty()) {
    auto* label = new AlertTextLabel(title);
    label->setFont(TypeScale::font(TypeScale::headline, true));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  if (!message.isEmpty()) {
    auto* label = new AlertTextLabel(message);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  // Sized by its texts like a label, not stretched as a scroll area would be.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setWidget(texts);
  viewport()->setAutoFillBackground(false);
  // setWidget turns on the background fill of the widget it takes, so this has to come after it.
  texts->setAutoFillBackground(false);
}

QSize AlertTextArea::minimumSizeHint() const {
  return QSize(QScrollArea::minimumSizeHint().width(), fontMetrics().height());
}

int AlertTextArea::heightForWidth(int width) const {
  // The inner layout depends on the width once it holds a label; with both texts empty it holds
  // none, and the plain size hint answers.
  const QWidget* texts = widget();
  return texts->hasHeightForWidth() ? texts->heightForWidth(width) : texts->sizeHint().height();
}
