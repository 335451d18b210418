#pragma once

#include <QWidget>

class QLabel;

// What a screen shows while it has nothing to show: a quiet picture, what is missing, and what to do about
// it, in the middle of the screen.
class EmptyStateView : public QWidget {
  Q_OBJECT

 public:
  EmptyStateView(const QIcon& icon, const QString& title, const QString& message, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* messageLabel() const { return _messageLabel; }

  // Drawn over a camera picture rather than a page: light, as everything over a picture is.
  void setOverPicture();

 private:
  QIcon _icon;
  QLabel* _pictureLabel;
  QLabel* _titleLabel;
  QLabel* _messageLabel;
};
