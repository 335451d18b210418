#pragma once

#include "platform/ui/AlertBaseRowView.h"

// The first row of every custom alert: its title and subtitle, without a line above.
class AlertHeaderRowView : public AlertBaseRowView {
  Q_OBJECT

 public:
  explicit AlertHeaderRowView(QWidget* header) : AlertBaseRowView(header, false) {}
};
