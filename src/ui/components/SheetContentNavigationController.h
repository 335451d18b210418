#pragma once

#include "platform/ui/NavigationController.h"
#include "ui/components/SheetNavigationProtocol.h"

#include <memory>

class SheetNavigatableContent;

// The navigation placed inside a drag sheet: a stack of screens without a top bar. Its screens reach it
// through their sheet navigation.
class SheetContentNavigationController : public NavigationController, public SheetNavigationProtocol {
 public:
  // The presentation time of a new screen inside the sheet.
  static constexpr double animationDuration = 0.3;

  static std::shared_ptr<SheetContentNavigationController> create(const std::shared_ptr<ViewController>& root);

  std::shared_ptr<ViewController> currentContent() const override;
  void setPresentedContent(std::shared_ptr<ViewController> content) { _presentedContent = std::move(content); }

 protected:
  SheetContentNavigationController() = default;

 private:
  std::shared_ptr<ViewController> _presentedContent;
};
