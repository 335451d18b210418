#pragma once

// What a link tile would tell its list; the list needs nothing from it yet.
class ExternalLinkCollectionViewCellDelegate {
 public:
  virtual ~ExternalLinkCollectionViewCellDelegate() = default;
};
