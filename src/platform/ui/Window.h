#pragma once

#include <QMainWindow>

class QLabel;

// The application's main window: a navigation bar on top of the screens.
class Window : public QMainWindow {
  Q_OBJECT

 public:
  explicit Window(QWidget* parent = nullptr);

  QWidget* navigationBar() const { return _navigationBar; }
  QLabel* titleLabel() const { return _titleLabel; }

  void setBackgroundColor(const QColor& color);
  // Takes the navigation bar's colours from the shared Appearance.
  void applyAppearance();

 private:
  QWidget* _navigationBar;
  QLabel* _titleLabel;
};
