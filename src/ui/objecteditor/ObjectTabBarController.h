#pragma once

#include "platform/ui/TabBarController.h"

#include <QString>

#include <memory>

// The object editor: the data, media and activators tabs of one of the user's own objects. It keeps its own
// title, which the top bar shows, equal to the chosen tab's.
class ObjectTabBarController : public TabBarController {
 public:
  // The tabs by their tags.
  enum Tab { dataTab = 0, mediaTab = 1, activatorsTab = 2 };

  // Made with its three tabs, the data tab chosen. The opener hands the object to the tabs
  // (ObjectEditorTabBase::assignObject).
  static std::shared_ptr<ObjectTabBarController> create();
  static QString tabTitle(Tab tab);

 protected:
  ObjectTabBarController() = default;
  void didSelectItem(int index) override;
};
