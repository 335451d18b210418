#pragma once

// What a tile would tell its list; no list needs anything from its tiles yet.
class ObjectChildrenCollectionViewCellDelegate {
 public:
  virtual ~ObjectChildrenCollectionViewCellDelegate() = default;
};
