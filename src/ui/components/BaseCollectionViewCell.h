#pragma once

#include "platform/ui/CollectionViewCell.h"

// An item of a collection that builds its widgets in one hook once it exists. A constructor cannot call
// the hook of a subclass, so whoever makes the item (the typed registration) calls setUp right after.
class BaseCollectionViewCell : public CollectionViewCell {
  Q_OBJECT

 public:
  explicit BaseCollectionViewCell(QWidget* parent = nullptr) : CollectionViewCell(parent) {}

  // Runs the hook once.
  void setUp() {
    if (_isSetUp) return;
    _isSetUp = true;
    setup();
  }

 protected:
  virtual void setup() {}

 private:
  bool _isSetUp = false;
};
