/*
 * Creates the label without a parent, so the caller must give it one.
 */
#include "platform/ui/PlainTextLabel.h"

#include "platform/ui/TypeScale.h"

QLabel* plainTextLabel(int pixelSize, bool bold) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setFont(TypeScale::font(pixelSize, bold));
  return label;
}
