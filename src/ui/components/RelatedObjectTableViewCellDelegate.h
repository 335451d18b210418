#pragma once

// What a related-object row tells its screen; nothing yet beyond the selection of its view model.
class RelatedObjectTableViewCellDelegate {
 public:
  virtual ~RelatedObjectTableViewCellDelegate() = default;
};
