/*
 * Draws one soundtrack row from its view model. configure turns the mode into an icon, a text
 * colour and the choice between icon and spinner. Those two share one grid cell, and the two
 * animation helpers keep just one of them visible.
 */
#include "ui/preview/SoundTrackTableViewCell.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"

#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int trackIconSize = 28;

}  // namespace

SoundTrackTableViewCell::SoundTrackTableViewCell(QWidget* parent)
    : BaseGenericTableViewCell(parent),
      _imageView(new QLabel(this)),
      _textLabel(new QLabel(this)),
      _detailLabel(new QLabel(this)),
      _activityIndicator(new ActivityIndicator(this)) {}

void SoundTrackTableViewCell::setUpSubviews() {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 6, 16, 6);
  _imageView->setFixedSize(trackIconSize, trackIconSize);
  _activityIndicator->setFixedSize(trackIconSize, trackIconSize);
  _activityIndicator->hide();
  _textLabel->setWordWrap(true);
  _detailLabel->setWordWrap(true);
  // Icon and spinner have the same size and span both text rows, so swapping them does not move
  // the texts.
  layout->addWidget(_imageView, 0, 0, 2, 1, Qt::AlignVCenter);
  layout->addWidget(_activityIndicator, 0, 0, 2, 1, Qt::AlignVCenter);
  layout->addWidget(_textLabel, 0, 1);
  layout->addWidget(_detailLabel, 1, 1);
  layout->setColumnStretch(1, 1);
}

void SoundTrackTableViewCell::configure(const SoundTrackViewModel& viewModel) {
  using Mode = SoundTrackViewModel::Mode;
  _textLabel->setText(viewModel.name);
  _detailLabel->setText(viewModel.description.value_or(QString()));
  // Hidden when there is no description at all; one that is present but empty keeps its label.
  _detailLabel->setVisible(viewModel.description.has_value());
  const bool usable = viewModel.mode == Mode::ready || viewModel.mode == Mode::playing;
  // Loading falls through to the error icon as well, but startLoadingAnimation hides the image
  // before it can be seen.
  const QIcon icon = viewModel.mode == Mode::ready     ? GlobalIcon::playIcon()
                     : viewModel.mode == Mode::playing ? GlobalIcon::playPauseIcon()
                                                       : GlobalIcon::errorIcon();
  _imageView->setPixmap(icon.pixmap(trackIconSize, trackIconSize));
  const QColor color = usable ? GlobalColor::textColor() : GlobalColor::grayColor();
  for (QLabel* label : {_textLabel, _detailLabel}) {
    // The palette is copied, changed in one role and set back, which leaves its other colours
    // alone.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
  }
  // Both branches are needed because a row can be configured again: going from loading to ready
  // must stop the spinner and bring the icon back.
  if (viewModel.mode == Mode::loading)
    startLoadingAnimation();
  else
    stopLoadingAnimation();
}

void SoundTrackTableViewCell::startLoadingAnimation() {
  _imageView->hide();
  _activityIndicator->show();
  _activityIndicator->startAnimating();
}

void SoundTrackTableViewCell::stopLoadingAnimation() {
  _activityIndicator->stopAnimating();
  _activityIndicator->hide();
  _imageView->show();
}
