/*
 * Lays out a wrapped text beside a favourite button and turns a click into a request for the
 * opposite state. The state given at construction stays fixed, so neither the icon nor isFavourite
 * changes after a click.
 */
#include "ui/preview/FavouriteSetHeaderController.h"

#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "platform/ui/GlobalIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

FavouriteSetHeaderController::FavouriteSetHeaderController(const std::shared_ptr<SequencedAlert>& alertController,
                                                           QString description, bool isFavourite,
                                                           FeedbackHandler feedbackHandler)
    : _allertController(alertController),
      _description(std::move(description)),
      _isFavourite(isFavourite),
      _feedbackHandler(std::move(feedbackHandler)) {}

void FavouriteSetHeaderController::viewDidLoad() {
  _descriptionLabel = new QLabel(_description, view());
  _descriptionLabel->setWordWrap(true);
  _favouriteButton = new QToolButton(view());
  _favouriteButton->setAutoRaise(true);
  _favouriteButton->setIconSize({32, 32});
  // Icon and accessible name both tell the present state, not what a click will ask for.
  _favouriteButton->setIcon(_isFavourite ? GlobalIcon::favouriteOn() : GlobalIcon::favouriteOff());
  _favouriteButton->setAccessibleName(
      localizedString(_isFavourite ? "favouriteOnAccText" : "favouriteOffAccText", "HomeView"));
  auto* layout = new QHBoxLayout(view());
  layout->addWidget(_descriptionLabel, 1);
  layout->addWidget(_favouriteButton);
  view()->resize(preferredContentSize);
  QObject::connect(_favouriteButton, &QToolButton::clicked, view(), [this] { toggleFavourite(); });
}

void FavouriteSetHeaderController::toggleFavourite() {
  // The alert is held weakly: once it is gone the dismissal is skipped, and the wish is still
  // reported.
  if (const auto alert = _allertController.lock()) alert->dismiss();
  // A favourite object reports favouriteOff, any other favouriteOn; an empty handler is allowed.
  if (_feedbackHandler) _feedbackHandler(_isFavourite ? FeedbackType::favouriteOff : FeedbackType::favouriteOn);
}
