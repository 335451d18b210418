#pragma once

#include "platform/ui/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class SequencedAlert;

// The head of an alert about the object in view: its text and a button that asks for the opposite of its
// favourite state. It closes the alert and reports the wish; the owner of the alert changes the data.
class FavouriteSetHeaderController : public ViewController {
 public:
  enum class FeedbackType { favouriteOn, favouriteOff };
  using FeedbackHandler = std::function<void(FeedbackType)>;

  static constexpr QSize preferredContentSize{400, 50};

  FavouriteSetHeaderController(const std::shared_ptr<SequencedAlert>& alertController, QString description,
                               bool isFavourite, FeedbackHandler feedbackHandler);

  QLabel* descriptionLabel() const { return _descriptionLabel; }
  QToolButton* favouriteButton() const { return _favouriteButton; }
  bool isFavourite() const { return _isFavourite; }

  void toggleFavourite();

 protected:
  void viewDidLoad() override;

 private:
  QToolButton* _favouriteButton = nullptr;
  QLabel* _descriptionLabel = nullptr;
  std::weak_ptr<SequencedAlert> _allertController;
  const QString _description;
  const bool _isFavourite;
  const FeedbackHandler _feedbackHandler;
};
