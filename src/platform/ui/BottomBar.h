#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;

// The bar of tabs along a screen's bottom edge: each tab an icon over its title, in the accent while it is
// the chosen one, and the screen's main action set apart from them as a filled pill in the accent.
class BottomBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 64;
  static constexpr int iconSide = 24;

  explicit BottomBar(QWidget* parent = nullptr);

  QToolButton* addItem(const QIcon& icon, const QString& title, bool checkable = false);
  QToolButton* addMainAction(const QIcon& icon, const QString& title);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QHBoxLayout* _layout;
};
