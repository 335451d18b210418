#include "core/AlertTextArea.h"

#include "core/AlertTextLabel.h"

#include <QVBoxLayout>

AlertTextArea::AlertTextArea(const QString& title, const QString& message, QWidget* parent) : QScrollArea(parent) {
  auto* texts = new QWidget;
  auto* layout = new QVBoxLayout(texts);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!title.isEmpty()) {
    auto* label = new AlertTextLabel(title);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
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
}

QSize AlertTextArea::minimumSizeHint() const {
  return QSize(QScrollArea::minimumSizeHint().width(), fontMetrics().height());
}
