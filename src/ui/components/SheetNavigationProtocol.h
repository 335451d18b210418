#pragma once

#include <memory>

class ViewController;

// The navigation inside a sheet as its content and the screen under the sheet see it.
class SheetNavigationProtocol {
 public:
  virtual ~SheetNavigationProtocol() = default;

  // What the sheet shows now: a screen presented over the stack when there is one, else the top screen
  // when it is sheet content; none otherwise.
  virtual std::shared_ptr<ViewController> currentContent() const = 0;
};
