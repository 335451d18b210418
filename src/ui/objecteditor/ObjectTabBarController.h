#pragma once

#include "platform/ui/TabBarController.h"

#include <QString>

#include <memory>

class ObjectLocalData;

// The object editor: the data, media and activators tabs of one of the user's own objects. It keeps its own
// title, which the top bar shows, equal to the chosen tab's.
class ObjectTabBarController : public TabBarController {
 public:
  // The tabs by their tags.
  enum Tab { dataTab = 0, mediaTab = 1, activatorsTab = 2 };

  // Made with its three tabs, the data tab chosen, each tab that edits the object holding it.
  static std::shared_ptr<ObjectTabBarController> create(const std::shared_ptr<ObjectLocalData>& object = nullptr);
  static QString tabTitle(Tab tab);

 protected:
  ObjectTabBarController() = default;
  void didSelectItem(int index) override;
};
