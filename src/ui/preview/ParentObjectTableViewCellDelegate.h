#pragma once

// What a parent row would tell its list; the list needs nothing from it yet.
class ParentObjectTableViewCellDelegate {
 public:
  virtual ~ParentObjectTableViewCellDelegate() = default;
};
