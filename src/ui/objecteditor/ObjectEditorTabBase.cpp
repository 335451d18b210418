#include "ui/objecteditor/ObjectEditorTabBase.h"

#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"

void ObjectEditorTabBase::assignObject(const std::shared_ptr<ViewController>& editor,
                                       const std::shared_ptr<ObjectLocalData>& object) {
  const auto tabBar = std::dynamic_pointer_cast<TabBarController>(editor);
  if (!tabBar) return;
  for (const auto& controller : tabBar->viewControllers()) {
    const auto tab = std::dynamic_pointer_cast<ObjectEditorTabBase>(controller);
    if (!tab) continue;
    tab->setObjectData(object);
    tab->objectDataDidChange();
  }
}

void ObjectEditorTabBase::viewWillAppear(bool /*animated*/) {
  if (_table) _table->reloadData();
}
