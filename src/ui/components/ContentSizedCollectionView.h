#pragma once

#include "platform/ui/CollectionView.h"

// A collection that lies in a cell or a stack and grows with its items instead of scrolling.
class ContentSizedCollectionView : public CollectionView {
  Q_OBJECT

 public:
  explicit ContentSizedCollectionView(QWidget* parent = nullptr) : CollectionView(parent) { setSizesToContent(true); }
};
