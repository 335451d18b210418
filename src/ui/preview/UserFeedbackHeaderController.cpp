/*
 * Builds the question, the description and two buttons in viewDidLoad, and sends both clicks
 * through sendFeedback. That closes the alert and then passes the answer to the handler given at
 * construction.
 */
#include "ui/preview/UserFeedbackHeaderController.h"

#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "platform/ui/AssetCatalog.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// The parent owns the button. It shows an icon and no text, so the localized accessible name is
// what a screen reader can announce.
QToolButton* makeButton(QWidget* parent, const char* image, const char* accessibilityKey) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIconSize({32, 32});
  button->setIcon(AssetCatalog::shared()->image(QString::fromLatin1(image)));
  button->setAccessibleName(localizedString(QString::fromLatin1(accessibilityKey), "HomeView"));
  return button;
}

}  // namespace

// The alert is kept as a weak pointer, so this controller does not keep it alive.
UserFeedbackHeaderController::UserFeedbackHeaderController(const std::shared_ptr<SequencedAlert>& alertController,
                                                           QString description, bool isFavourite,
                                                           FeedbackHandler feedbackHandler)
    : _allertController(alertController),
      _description(std::move(description)),
      _isFavourite(isFavourite),
      _feedbackHandler(std::move(feedbackHandler)) {}

void UserFeedbackHeaderController::viewDidLoad() {
  _textLabel = new QLabel(localizedString("feedbackAlertLabel", "HomeView"), view());
  _descriptionLabel = new QLabel(_description, view());
  _descriptionLabel->setWordWrap(true);
  _likeButton = makeButton(view(), "like_icon", "likeButtonAccText");
  _dislikeButton = makeButton(view(), "dislike_icon", "dislikeButtonAccText");
  auto* layout = new QGridLayout(view());
  layout->addWidget(_textLabel, 0, 0);
  layout->addWidget(_descriptionLabel, 1, 0);
  // Each button spans the question and the description row, while column 0 takes the spare width.
  layout->addWidget(_likeButton, 0, 1, 2, 1);
  layout->addWidget(_dislikeButton, 0, 2, 2, 1);
  layout->setColumnStretch(0, 1);
  view()->resize(preferredContentSize);
  // The view is the context of both connections, so they end when it is destroyed.
  QObject::connect(_likeButton, &QToolButton::clicked, view(), [this] { sendFeedback(FeedbackType::like); });
  QObject::connect(_dislikeButton, &QToolButton::clicked, view(), [this] { sendFeedback(FeedbackType::dislike); });
}

void UserFeedbackHeaderController::sendFeedback(FeedbackType type) {
  // An alert that is already gone is skipped and the answer still reported; an empty handler is
  // allowed.
  if (const auto alert = _allertController.lock()) alert->dismiss();
  if (_feedbackHandler) _feedbackHandler(type);
}
