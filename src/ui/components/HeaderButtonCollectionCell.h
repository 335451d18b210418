#pragma once

#include "ui/components/HeaderView.h"

#include <QWidget>

#include <optional>

class QLabel;

// One button of a header bar: the icon over its title, both in the accent, or in red when the button destroys.
class HeaderButtonCollectionCell : public QWidget {
  Q_OBJECT

 public:
  static constexpr int iconSize = 24;

  explicit HeaderButtonCollectionCell(QWidget* parent = nullptr);

  const std::optional<HeaderView::HeaderButton>& button() const { return _button; }
  void setButton(HeaderView::HeaderButton button) { _button = std::move(button); }
  // Shows the button.
  void configure();

  QLabel* icon() const { return _icon; }
  QLabel* title() const { return _title; }

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* _icon;
  QLabel* _title;
  std::optional<HeaderView::HeaderButton> _button;
};
