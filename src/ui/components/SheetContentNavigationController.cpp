/*
 * Wraps a sheet's root content in a navigation controller without a visible bar, and tells which
 * content counts as current. Content presented on top wins over the navigation stack.
 */
#include "ui/components/SheetContentNavigationController.h"

#include "ui/components/SheetNavigatableContent.h"

std::shared_ptr<SheetContentNavigationController> SheetContentNavigationController::create(
    const std::shared_ptr<ViewController>& root) {
  auto navigation = std::shared_ptr<SheetContentNavigationController>(new SheetContentNavigationController());
  if (root) {
    navigation->pushViewController(root, false);
    // Only content that implements the interface is handed the navigation; other roots are just
    // pushed.
    if (auto* content = dynamic_cast<SheetNavigatableContent*>(root.get())) content->setSheetNavigation(navigation);
  }
  navigation->setNavigationBarHidden(true);
  return navigation;
}

std::shared_ptr<ViewController> SheetContentNavigationController::currentContent() const {
  if (_presentedContent) return _presentedContent;
  const auto top = topViewController();
  // Null if the stack is empty or its top is not sheet content.
  return dynamic_cast<SheetNavigatableContent*>(top.get()) ? top : nullptr;
}
