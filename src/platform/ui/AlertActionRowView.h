#pragma once

#include "platform/ui/AlertBaseRowView.h"

// The buttons under a custom alert's card: pills 10 points apart.
class AlertActionRowView : public AlertBaseRowView {
  Q_OBJECT

 public:
  static constexpr int spacing = 10;

  explicit AlertActionRowView(const std::vector<ActionableView*>& cells)
      : AlertBaseRowView(cells, false, true, spacing) {}
};
