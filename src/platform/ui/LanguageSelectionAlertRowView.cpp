/*
 * Lays out one row, a picture box of fixed size followed by a wrapping text that takes the
 * remaining width, and fills both in a single call that can be repeated to reuse the row.
 */
#include "platform/ui/LanguageSelectionAlertRowView.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>

LanguageSelectionAlertRowView::LanguageSelectionAlertRowView(QWidget* parent)
    : QWidget(parent), _flagImageView(new QLabel), _descriptionLabel(new QLabel) {
  // The box has one size for every row, so the names line up even where a flag is narrower or
  // absent.
  _flagImageView->setFixedSize(flagSize);
  _flagImageView->setAlignment(Qt::AlignCenter);
  _descriptionLabel->setTextFormat(Qt::PlainText);
  _descriptionLabel->setWordWrap(true);
  _descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _descriptionLabel->setFont(TypeScale::font(14));
  QPalette palette = _descriptionLabel->palette();
  palette.setColor(QPalette::WindowText, GlobalColor::textColor());
  _descriptionLabel->setPalette(palette);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 10, 16, 10);
  layout->setSpacing(12);
  layout->addWidget(_flagImageView);
  layout->addWidget(_descriptionLabel, 1);
}

// A null icon sets an empty pixmap, which removes an earlier flag.
void LanguageSelectionAlertRowView::configure(const QIcon& image, const std::optional<QString>& text) {
  // The flag keeps its proportions inside its box.
  _flagImageView->setPixmap(image.isNull() ? QPixmap() : image.pixmap(flagSize, devicePixelRatioF()));
  _descriptionLabel->setText(text.value_or(QString()));
}
