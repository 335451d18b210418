#pragma once

#include "ui/components/BaseTableViewCell.h"

class QLabel;

// The row that names an edited place; choosing the place is its owner's business.
class LocationCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit LocationCell(QWidget* parent = nullptr);

  // An empty name shows a hint of what the row is for.
  void setLocationName(const QString& name);
  QLabel* detailTextLabel() const { return _detailTextLabel; }

 private:
  QLabel* _detailTextLabel;
};
