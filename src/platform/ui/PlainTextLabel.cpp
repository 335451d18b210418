#include "platform/ui/PlainTextLabel.h"

QLabel* plainTextLabel(int pixelSize, bool bold) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  return label;
}
