#pragma once

#include "platform/ui/ReusableView.h"

// An item of a collection.
class CollectionViewCell : public ReusableView {
  Q_OBJECT

 public:
  explicit CollectionViewCell(QWidget* parent = nullptr) : ReusableView(parent) {}
};
