/*
 * Builds the object editor from its three tabs and keeps its title in step with the chosen one.
 * The Tab values serve both as tab positions and as indices into the title keys, so the enum, the
 * key array and the controller list must share one order.
 */
#include "ui/objecteditor/ObjectTabBarController.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/ObjectDataViewController.h"

QString ObjectTabBarController::tabTitle(Tab tab) {
  static const char* const keys[] = {"tabBarObjectDataLabel", "tabBarMediaLabel", "tabBarActivatorsLabel"};
  return localizedString(QString::fromLatin1(keys[tab]), ObjectDataViewController::stringTable);
}

std::shared_ptr<ObjectTabBarController> ObjectTabBarController::create(const std::shared_ptr<ObjectLocalData>& object) {
  auto editor = std::shared_ptr<ObjectTabBarController>(new ObjectTabBarController());
  auto media = MediaContainerViewController::create();
  auto activators = ActivatorsListViewController::create();
  activators->setTabBarItem({tabTitle(activatorsTab), AssetCatalog::shared()->image("activator_icon")});
  editor->setViewControllers({ObjectDataViewController::create(), media, activators});
  editor->setTitle(tabTitle(dataTab));
  // Must follow setViewControllers, since assignObject walks the tabs already installed. Without
  // an object the tabs are simply not told of one.
  if (object) ObjectEditorTabBase::assignObject(editor, object);
  return editor;
}

void ObjectTabBarController::didSelectItem(int index) {
  // The range check keeps the index within tabTitle's key array, which has no check of its own.
  if (index < dataTab || index > activatorsTab) return;
  setTitle(tabTitle(static_cast<Tab>(index)));
}
