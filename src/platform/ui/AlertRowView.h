#pragma once

#include "platform/ui/AlertBaseRowView.h"

// An option row of a custom alert: a line above it, cells parted by lines.
class AlertRowView : public AlertBaseRowView {
  Q_OBJECT

 public:
  explicit AlertRowView(const std::vector<ActionableView*>& cells) : AlertBaseRowView(cells, true, false, 0) {}
  // A content row of the caller's own, set off from the row above.
  explicit AlertRowView(QWidget* view) : AlertBaseRowView(view, true) {}
};
