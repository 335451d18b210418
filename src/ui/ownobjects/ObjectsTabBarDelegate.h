#pragma once

// The own-objects screen, told which tab the user tapped: list 0, map 1, filter 2.
class ObjectsTabBarDelegate {
 public:
  virtual ~ObjectsTabBarDelegate() = default;
  virtual void tabSelected(int index) = 0;
};
