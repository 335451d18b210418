#include "ui/objecteditor/ObjectEditorTabBase.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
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

void ObjectEditorTabBase::queueNotice(const QString& text) {
  enqueueSequencedAlert(QStringLiteral("Message") + text, [text] {
    auto alert = SequencedAlert::alertControllerWithTitle(QString(), text, SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                    SequencedAlert::Action::Style::defaultStyle, {}));
    return alert;
  });
  scheduleNextSequencedAlert();
}
