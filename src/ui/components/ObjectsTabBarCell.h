#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <optional>

class QLabel;

// One tab of the objects screen's tab bar: icon, title and a red badge with a count.
class ObjectsTabBarCell : public CollectionViewCell {
  Q_OBJECT

 public:
  enum class TabBarType { list = 0, map = 1, filter = 2 };
  static std::optional<TabBarType> tabBarType(int rawValue);

  explicit ObjectsTabBarCell(QWidget* parent = nullptr);

  void setType(std::optional<TabBarType> type) { _type = type; }
  void setBadgeNumber(std::optional<int> number) { _badgeNumber = number; }
  // Shows the tab of the type.
  void configure();
  // Shows the badge number; below 1 the badge hides.
  void updateBadge();
  // Selected or highlighted, the icon and title take the tint; otherwise dark grey.
  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  void setTintColor(const QColor& color) { _tintColor = color; }

  QLabel* icon() const { return _icon; }
  QLabel* title() const { return _title; }
  QWidget* badgeView() const { return _badgeView; }
  QLabel* badgeLabel() const { return _badgeLabel; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void paintTint(const QColor& color);

  QLabel* _icon;
  QLabel* _title;
  QWidget* _badgeView;
  QLabel* _badgeLabel;
  std::optional<int> _badgeNumber;
  std::optional<TabBarType> _type;
  QColor _tintColor;
  bool _selected = false;
};
