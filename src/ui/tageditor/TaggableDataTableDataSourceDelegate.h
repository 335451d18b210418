#pragma once

#include <memory>
#include <vector>

class TaggableData;

// Hears from the tag table after every change of an edited item.
class TaggableDataTableDataSourceDelegate {
 public:
  virtual ~TaggableDataTableDataSourceDelegate() = default;
  virtual void updateObjectSummary(const std::vector<std::shared_ptr<TaggableData>>& editedData) = 0;
};
