#pragma once

#include "platform/ui/AlertBaseRowView.h"

// A row of cells parted by lines, without a line above (one choice among a list, such as a language).
class BorderlessAlertRowView : public AlertBaseRowView {
  Q_OBJECT

 public:
  explicit BorderlessAlertRowView(const std::vector<ActionableView*>& cells)
      : AlertBaseRowView(cells, false, false, 0) {}
};
