#include "ui/objecteditor/ObjectTabBarController.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/preview/PlaceholderViewController.h"

QString ObjectTabBarController::tabTitle(Tab tab) {
  static const char* const keys[] = {"tabBarObjectDataLabel", "tabBarMediaLabel", "tabBarActivatorsLabel"};
  return localizedString(QString::fromLatin1(keys[tab]), ObjectDataViewController::stringTable);
}

std::shared_ptr<ObjectTabBarController> ObjectTabBarController::create(const std::shared_ptr<ObjectLocalData>& object) {
  auto editor = std::shared_ptr<ObjectTabBarController>(new ObjectTabBarController());
  // The media list is not built yet; its tab says so.
  auto media = std::make_shared<PlaceholderViewController>(tabTitle(mediaTab));
  media->setTabBarItem({tabTitle(mediaTab), AssetCatalog::shared()->image("soundtrack_icon")});
  auto activators = ActivatorsListViewController::create();
  activators->setTabBarItem({tabTitle(activatorsTab), AssetCatalog::shared()->image("activator_icon")});
  editor->setViewControllers({ObjectDataViewController::create(), media, activators});
  editor->setTitle(tabTitle(dataTab));
  if (object) ObjectEditorTabBase::assignObject(editor, object);
  return editor;
}

void ObjectTabBarController::didSelectItem(int index) {
  if (index < dataTab || index > activatorsTab) return;
  setTitle(tabTitle(static_cast<Tab>(index)));
}
