#pragma once

#include "platform/ui/ViewController.h"

#include <QString>

class QLabel;

// Stands in for a screen of the guide that is not built yet, and says which one, so that every way out of
// the home preview already leads somewhere.
class PlaceholderViewController : public ViewController {
 public:
  explicit PlaceholderViewController(QString screenName) : _screenName(std::move(screenName)) {}

  const QString& screenName() const { return _screenName; }
  QLabel* messageLabel() const { return _messageLabel; }

 protected:
  void viewDidLoad() override;

 private:
  const QString _screenName;
  QLabel* _messageLabel = nullptr;
};
