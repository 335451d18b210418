/*
 * Builds a centred column of a tinted picture, a title and a message. The constructor colours
 * picture and message in the same quiet grey; setOverPicture later recolours all three for a dark
 * or busy ground.
 */
#include "platform/ui/EmptyStateView.h"

#include "platform/ui/GuideStyle.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 64;
// Quieter than the text, still 4.6:1 on white.
const QColor secondaryColor(110, 110, 115);

}  // namespace

EmptyStateView::EmptyStateView(const QIcon& icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent),
      _icon(icon),
      _pictureLabel(new QLabel),
      _titleLabel(plainTextLabel(TypeScale::title, true)),
      _messageLabel(plainTextLabel(TypeScale::body, false)) {
  _pictureLabel->setPixmap(TemplateImage::tinted(icon, QSize(iconSide, iconSide), secondaryColor));
  _pictureLabel->setAlignment(Qt::AlignCenter);
  _titleLabel->setText(title);
  _messageLabel->setText(message);
  // Wrapping lets a long title or message grow downwards instead of forcing the view wider.
  for (QLabel* label : {_titleLabel, _messageLabel}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
  }
  QPalette palette = _messageLabel->palette();
  palette.setColor(QPalette::WindowText, secondaryColor);
  _messageLabel->setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4 * GuideStyle::grid, 0, 4 * GuideStyle::grid, 0);
  layout->setSpacing(2 * GuideStyle::grid);
  // This stretch and the equal one at the end share the spare height, which keeps the column in
  // the middle.
  layout->addStretch();
  layout->addWidget(_pictureLabel);
  layout->addWidget(_titleLabel);
  layout->addWidget(_messageLabel);
  layout->addStretch();
}

void EmptyStateView::setOverPicture() {
  // Tinted again from the kept icon, because the label holds only a pixmap already coloured grey.
  // The next line replaces the message's grey in the same way.
  _pictureLabel->setPixmap(TemplateImage::tinted(_icon, QSize(iconSide, iconSide), Qt::white));
  for (QLabel* label : {_titleLabel, _messageLabel}) GuideStyle::setOverPicture(*label, GuideStyle::OverPicture::text);
}
