/*
 * Builds a header whose one label fills it to the edges; setTitle sets height, text and visibility
 * together, so a reused header keeps nothing of its earlier title.
 */
#include "ui/preview/PreviewSectionHeader.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QColor titleBackground(247, 247, 247);

}  // namespace

PreviewSectionHeader::PreviewSectionHeader(QWidget* parent) : ReusableView(parent), _titleLabel(new QLabel(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_titleLabel);
  _titleLabel->setAlignment(Qt::AlignCenter);
  // The palette's Window colour is painted only with auto fill on.
  _titleLabel->setAutoFillBackground(true);
  QPalette palette = _titleLabel->palette();
  palette.setColor(QPalette::Window, titleBackground);
  _titleLabel->setPalette(palette);
}

void PreviewSectionHeader::setTitle(const std::optional<QString>& title, int height) {
  setFixedHeight(height);
  _titleLabel->setText(title.value_or(QString()));
  // An empty string still shows the grey band; only an absent title hides it.
  _titleLabel->setVisible(title.has_value());
}
