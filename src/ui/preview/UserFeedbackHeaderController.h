#pragma once

#include "platform/ui/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class SequencedAlert;

// The head of an alert that asks how the visitor liked the object in view: a question, the object's text
// and a like and a dislike button. It closes the alert and reports the answer; it stores nothing itself.
class UserFeedbackHeaderController : public ViewController {
 public:
  enum class FeedbackType { like, dislike };
  using FeedbackHandler = std::function<void(FeedbackType)>;

  static constexpr QSize preferredContentSize{400, 50};

  UserFeedbackHeaderController(const std::shared_ptr<SequencedAlert>& alertController, QString description,
                               bool isFavourite, FeedbackHandler feedbackHandler);

  QLabel* textLabel() const { return _textLabel; }
  QLabel* descriptionLabel() const { return _descriptionLabel; }
  QToolButton* likeButton() const { return _likeButton; }
  QToolButton* dislikeButton() const { return _dislikeButton; }
  bool isFavourite() const { return _isFavourite; }

  void sendFeedback(FeedbackType type);

 protected:
  void viewDidLoad() override;

 private:
  QToolButton* _likeButton = nullptr;
  QToolButton* _dislikeButton = nullptr;
  QLabel* _textLabel = nullptr;
  QLabel* _descriptionLabel = nullptr;
  std::weak_ptr<SequencedAlert> _allertController;
  const QString _description;
  // Kept for the alert's owner; this head shows nothing of it.
  const bool _isFavourite;
  const FeedbackHandler _feedbackHandler;
};
