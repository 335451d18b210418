#pragma once

#include "ui/components/HeaderView.h"

// Hears which button of a header bar the user tapped.
class HeaderViewDelegate {
 public:
  virtual ~HeaderViewDelegate() = default;
  virtual void headerButtonPressed(const HeaderView::HeaderButton& button) = 0;
};
