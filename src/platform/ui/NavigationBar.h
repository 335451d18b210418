#pragma once

#include "platform/ui/BarButtonItem.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The top bar of a navigation stack: a back button on the leading side, the title in the middle, the
// screen's buttons on the trailing side. Titles are shown as plain text.
class NavigationBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int height = 44;

  explicit NavigationBar(QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // An empty back title shows the arrow alone.
  void setBackButton(bool shown, const QString& backTitle);
  // The first item stands at the trailing edge.
  void setRightItems(const std::vector<BarButtonItem>& items);

  QLabel* titleLabel() const { return _titleLabel; }
  QToolButton* backButton() const { return _backButton; }
  std::vector<QToolButton*> rightButtons() const { return _rightButtons; }

 signals:
  void backTapped();

 private:
  QLabel* _titleLabel;
  QToolButton* _backButton;
  QHBoxLayout* _rightLayout;
  std::vector<QToolButton*> _rightButtons;
};
