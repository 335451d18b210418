#pragma once

#include <memory>

class SheetContentNavigationController;

// A screen shown inside a sheet's navigation: it knows that navigation, without holding it.
class SheetNavigatableContent {
 public:
  virtual ~SheetNavigatableContent() = default;

  std::shared_ptr<SheetContentNavigationController> sheetNavigation() const { return _sheetNavigation.lock(); }
  void setSheetNavigation(std::weak_ptr<SheetContentNavigationController> navigation) {
    _sheetNavigation = std::move(navigation);
  }

 private:
  std::weak_ptr<SheetContentNavigationController> _sheetNavigation;
};
