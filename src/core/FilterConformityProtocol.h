#pragma once

#include "core/FilterConformity.h"

class FilterData;

// Everything that can be rated against a filter. A present score of 0 or less rejects the item; a positive
// score, or none at all, admits it.
class FilterConformityProtocol {
 public:
  virtual ~FilterConformityProtocol() = default;

  virtual FilterConformity filterConformity(const FilterData& filter) const = 0;

 protected:
  FilterConformityProtocol() = default;
  FilterConformityProtocol(const FilterConformityProtocol&) = default;
  FilterConformityProtocol& operator=(const FilterConformityProtocol&) = default;
};
