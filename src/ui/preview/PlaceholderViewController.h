#pragma once

#include "platform/ui/ViewController.h"

#include <QString>

class QLabel;
class QPushButton;

// Stands in for a screen of the guide that is not built yet, and says which one, so that every way out of
// the home preview already leads somewhere. Presented, it offers a way back; as a tab or on a navigation
// stack the bars around it are the way back, and a button of its own would do nothing.
class PlaceholderViewController : public ViewController {
 public:
  explicit PlaceholderViewController(QString screenName) : _screenName(std::move(screenName)) {}

  const QString& screenName() const { return _screenName; }
  QLabel* messageLabel() const { return _messageLabel; }
  QPushButton* backButton() const { return _backButton; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  const QString _screenName;
  QLabel* _messageLabel = nullptr;
  QPushButton* _backButton = nullptr;
};
