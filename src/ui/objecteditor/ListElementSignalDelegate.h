#pragma once

#include <memory>
#include <vector>

class ObservableObject;

// What the rows of the editor's lists ask of their list screen.
class ListElementSignalDelegate {
 public:
  using Elements = std::vector<std::shared_ptr<ObservableObject>>;
  virtual ~ListElementSignalDelegate() = default;
  virtual void editElements(const Elements& elements) = 0;
  virtual void openElements(const Elements& elements) = 0;
  virtual void cloneElements(const Elements& elements) = 0;
  virtual void setElementsExpanded(bool expanded, const Elements& elements) = 0;
};
