/*
 * Runs the object tab of the editor: a head with avatar and summary above the tag table, and bar
 * buttons for repair, publishing and reverting. A new object comes in through
 * objectDataDidChange() and setupEditor(), later changes through objectChanged(), which refreshes
 * head and buttons. The buttons and the avatar open a queued alert; its answer leads to the model
 * or the object, and the outcome becomes a notice or a refresh. Observation and bar buttons end
 * when the screen disappears. Answers to the avatar, publish and revert alerts hold the screen
 * weakly, so they do nothing once it is gone.
 */
#include "ui/objecteditor/ObjectDataViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/AccessRightsProtocol.h"
#include "model/ConsistencyCheckProtocol.h"
#include "model/ObjectLocalData.h"
#include "platform/app/Log.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/ServerAlertViewControllers.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/tageditor/ObserverRegistration.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QHBoxLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString objectDataText(const char* key) {
  return localizedString(QString::fromLatin1(key), ObjectDataViewController::stringTable);
}

QString generalText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable")); }

// An issue the analyser offers to repair: its item and its message, which together name it when the object
// is checked again (items of the same text give the same message), and its repair.
struct OfferedRepair {
  // Serves as an identity: it is compared by address and not dereferenced.
  const TaggableData* item;
  QString message;
  ConsistencyCheckProtocol::Repair repair;
};

// Runs the repair when the object still reports its issue for its item; the object may have changed while the
// analyser waited in the queue, and a repair of a settled issue would overwrite newer edits.
void repairIfStillReported(const std::shared_ptr<ObjectLocalData>& object, const OfferedRepair& offered) {
  // The check reports its issues one after another, and a single match is enough; later issues
  // leave the flag true. An issue that is now reported without a repair does not match.
  bool stands = false;
  object->checkConsistency(ChangeScope::all, [&](const ConsistencyCheckProtocol::Issue& issue) {
    stands = stands || (issue.repair && issue.item == offered.item && issue.message == offered.message);
  });
  if (!stands) {
    Log::print(QStringLiteral("Repair skipped, the issue no longer stands: ") + offered.message);
    return;
  }
  // Runs the repair kept from the time of the offer; the new check served to confirm the issue.
  offered.repair();
}

// Side of the avatar button; the icon gets 80 of it, and the summary beside it is made with 104.
constexpr int avatarSide = 88;

}  // namespace

std::shared_ptr<ObjectDataViewController> ObjectDataViewController::create() {
  auto controller = std::shared_ptr<ObjectDataViewController>(new ObjectDataViewController());
  // Title and icon are set at creation, before the view has to be loaded.
  controller->setTabBarItem({objectDataText("tabBarObjectDataLabel"), AssetCatalog::shared()->image("edit_icon")});
  return controller;
}

ObjectDataViewController::~ObjectDataViewController() { Log::print(QStringLiteral("*** Deinit Object Data ****")); }

// Shares ownership with the screen while pointing at its Observer part. A new shared_ptr made from
// the bare pointer would have a count of its own and delete the screen a second time.
std::shared_ptr<Observer> ObjectDataViewController::selfAsObserver() {
  return std::shared_ptr<Observer>(shared_from_this(), static_cast<Observer*>(this));
}

QWidget* ObjectDataViewController::loadView() {
  auto* root = new QWidget;
  _avatarButton = new QToolButton;
  _avatarButton->setFixedSize(avatarSide, avatarSide);
  _avatarButton->setIconSize(QSize(avatarSide - 8, avatarSide - 8));
  _avatarButton->setAutoRaise(true);
  _avatarButton->setAccessibleName(localizedString(QStringLiteral("editAvatarImageTitle"), QStringLiteral("DataEditor")));
  // With root as context, the connection ends when the view is destroyed.
  QObject::connect(_avatarButton, &QToolButton::clicked, root, [this] { editAvatar(); });
  _descriptionTextView = makeSummaryView(avatarSide + 16);
  auto* head = new QHBoxLayout;
  head->setContentsMargins(16, 8, 16, 0);
  head->setSpacing(8);
  head->addWidget(_avatarButton, 0, Qt::AlignTop);
  head->addWidget(_descriptionTextView, 1);
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addLayout(head);
  // The screen owns the data source, so it hands itself over weakly in both roles, as controller
  // and as delegate; strong pointers would form a cycle that keeps both alive.
  const std::weak_ptr<ViewController> self = shared_from_this();
  _taggableDataSource = TaggableDataTableDataSource::create(
      self, std::weak_ptr<TaggableDataTableDataSourceDelegate>(
                std::shared_ptr<TaggableDataTableDataSourceDelegate>(shared_from_this(), this)));
  // The table is built on the data source, which therefore has to exist by now; setupEditor()
  // gives it its data later, from viewDidLoad().
  _tagTable = new TaggableDataTableView(_taggableDataSource);
  _table = _tagTable.data();
  layout->addWidget(_tagTable, 1);
  // The segue creates a map editor without data; prepare() hands it what it edits.
  registerSegue(TaggableDataTableDataSource::mapSegueIdentifier, Segue::Kind::push,
                [] { return ObjectMapViewController::create(); });
  return root;
}

void ObjectDataViewController::viewDidLoad() { setupEditor(); }

// Gives the views an object to show even when the edited one is missing or gone. The placeholder
// of undefined class is created on the first need and kept, so repeated calls return the same one.
std::shared_ptr<ObjectLocalData> ObjectDataViewController::shownObject() const {
  if (const auto object = objectData()) return object;
  if (!_placeholder) _placeholder = ObjectLocalData::create(ObjectData::ObjectClass::undefined);
  return _placeholder;
}

void ObjectDataViewController::setupEditor() {
  const auto object = shownObject();
  // Asked for the real object: the placeholder must not become editable, and null gives false.
  const bool editable = ObjectDataTabModel::editingAllowed(objectData());
  _taggableDataSource->setEditedData({object});
  _taggableDataSource->setEditingEnabled(editable);
  // The reload comes after data and flag are set, so that the sections see the new values of both.
  _taggableDataSource->reloadSections();
  _avatarButton->setEnabled(editable);
  updateObjectSummary({object});
}

// A missing tab bar counts as not selected, so objectDataDidChange() and objectChanged() then
// leave the bar alone.
bool ObjectDataViewController::isSelectedTab() const {
  const auto tabBar = tabBarController();
  return tabBar && tabBar->selectedViewController().get() == this;
}

void ObjectDataViewController::objectDataDidChange() {
  // The editor loads its tabs before the opener hands over the object: the table and the editing flag are set
  // up for it now.
  if (isViewLoaded()) setupEditor();
  // Off screen, the registration is left to viewWillAppear() and the buttons to viewDidAppear().
  if (isSelectedTab() && isVisible()) {
    if (const auto object = objectData()) object->addObserver(observerId, selfAsObserver());
    updateBarButtons();
  }
}

void ObjectDataViewController::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                             const QString& /*observerId*/, bool /*fromChild*/) {
  // The bar items belong to the tab bar controller, so a change that arrives while another tab is
  // selected must not put this tab's buttons there.
  if (!isSelectedTab()) return;
  updateObjectSummary({shownObject()});
  updateBarButtons();
}

// Ignores the list it is given and reads shownObject(), so the result does not depend on what a
// caller passes. Before the view is loaded there are no widgets to fill, and the call does
// nothing.
void ObjectDataViewController::updateObjectSummary(const std::vector<std::shared_ptr<TaggableData>>& /*editedData*/) {
  if (!isViewLoaded()) return;
  const auto object = shownObject();
  updateAvatar(*object);
  const auto summary = ObjectDataTabModel::summary(*object);
  showSummary(*_descriptionTextView, {summary.overview}, summary.contextLines);
}

// A photo of many megapixels is decoded at the icon's size, off the main thread: the tab opens at once, and the
// icon comes a moment later.
void ObjectDataViewController::updateAvatar(const ObjectLocalData& object) {
  _fallbackAvatarName.clear();
  // The old icon goes at once, so the former avatar is not seen while the new one is being
  // decoded; the fallback name is empty for that time too.
  _avatarButton->setIcon(QIcon());
  const auto source = object.avatarPictureSource();
  const QString fallback = ObjectDataTabModel::avatarAssetName(object);
  if (!source) {
    showAvatar(QImage(), fallback);
    return;
  }
  // Asked in device pixels: the icon side of 80 at a ratio of 2 gives 160.
  const QSize side = _avatarButton->iconSize() * _avatarButton->devicePixelRatioF();
  // The fallback name travels with the callback by value, since the object may have changed or
  // gone when the picture arrives; a null picture makes showAvatar() use it.
  _avatarRequest = ScaledPictureCache::shared()->request(*source, side, [this, fallback](const QImage& picture) {
    showAvatar(picture, fallback);
  });
}

void ObjectDataViewController::showAvatar(const QImage& picture, const QString& fallback) {
  const qreal ratio = _avatarButton->devicePixelRatioF();
  if (picture.isNull()) {
    _fallbackAvatarName = fallback;
    _avatarButton->setIcon(
        QIcon(TemplateImage::placeholder(AssetCatalog::shared()->image(fallback), _avatarButton->iconSize(), ratio)));
    return;
  }
  _fallbackAvatarName.clear();
  // Fits the whole picture into the icon: at a ratio of 2, a 4000 by 3000 picture becomes 160 by
  // 120 pixels, shown as 80 by 60.
  QPixmap icon = QPixmap::fromImage(
      picture.scaled(_avatarButton->iconSize() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon.setDevicePixelRatio(ratio);
  _avatarButton->setIcon(QIcon(icon));
}

void ObjectDataViewController::viewWillAppear(bool animated) {
  ObjectEditorTabBase::viewWillAppear(animated);
  const auto tabBar = tabBarController();
  if (tabBar) {
    // Title and navigation bar are reached through the tab bar controller, so this tab sets them
    // anew whenever it appears.
    tabBar->setTitle(objectDataText("tabBarObjectDataLabel"));
    if (const auto navigation = tabBar->navigationController()) navigation->setNavigationBarHidden(false);
  }
  // Pairs with the removal in viewWillDisappear(), so a screen out of sight gets no change reports
  // under this registration.
  if (const auto object = objectData()) object->addObserver(observerId, selfAsObserver());
}

void ObjectDataViewController::viewDidAppear(bool /*animated*/) { updateBarButtons(); }

void ObjectDataViewController::viewWillDisappear(bool /*animated*/) {
  // Removes the registration only if it is this screen's own, as another observer may hold the
  // same id by now.
  if (const auto object = objectData()) ObserverRegistration::removeIfHeldBy(*object, observerId, this);
  _shownBarButtons.clear();
  // The items sit in the tab bar controller and would otherwise stay after this tab has gone.
  if (const auto tabBar = tabBarController()) tabBar->setRightBarButtonItems({});
}

void ObjectDataViewController::prepare(const Segue& segue) {
  // Other segues pass untouched, and without a data source there is nothing to hand over.
  if (segue.identifier != TaggableDataTableDataSource::mapSegueIdentifier || !_taggableDataSource) return;
  if (const auto editor = std::dynamic_pointer_cast<ObjectMapViewController>(segue.destination))
    _taggableDataSource->prepareMapEditor(*editor);
}

BarButtonItem ObjectDataViewController::barButtonItem(BarButton button) {
  const std::weak_ptr<ObjectDataViewController> weak =
      std::static_pointer_cast<ObjectDataViewController>(shared_from_this());
  // Turns a member function into a handler that locks the screen first; a button pressed after the
  // screen is gone does nothing.
  const auto call = [weak](void (ObjectDataViewController::*action)()) {
    return [weak, action] {
      if (const auto screen = weak.lock()) (screen.get()->*action)();
    };
  };
  switch (button) {
    case BarButton::repairError:
      return {objectDataText("analyserErrorTitle"), AssetCatalog::shared()->image("error_icon"),
              call(&ObjectDataViewController::showAnalyser), {}};
    case BarButton::repairWarning:
      return {objectDataText("analyserWarningTitle"), AssetCatalog::shared()->image("alert_icon"),
              call(&ObjectDataViewController::showAnalyser), {}};
    case BarButton::save:
      return {objectDataText("sendToServerTitle"), AssetCatalog::shared()->image("send_to_server_icon"),
              call(&ObjectDataViewController::sendToServer), {}};
    case BarButton::revert:
      return {objectDataText("revertTitle"), AssetCatalog::shared()->image("delete_icon"),
              call(&ObjectDataViewController::revertChanges), {}};
  }
  // The cases above return for all enumerators; the empty item completes the function for any
  // other value.
  return {};
}

void ObjectDataViewController::updateBarButtons() {
  // The model decides afresh on each call, which includes a consistency check of the object.
  // _shownBarButtons keeps the same order as the items.
  _shownBarButtons = model().barButtons();
  std::vector<BarButtonItem> items;
  for (const BarButton button : _shownBarButtons) items.push_back(barButtonItem(button));
  if (const auto tabBar = tabBarController()) tabBar->setRightBarButtonItems(std::move(items));
}

void ObjectDataViewController::editAvatar() {
  // Refused before a menu is built. applyAvatarImage() and removeAvatar() ask again, as the right
  // or the setting may change while the menu is open.
  if (!model().mayChangeAvatar()) return;
  // The queue builds the menu at once, while this screen is here.
  enqueueSequencedAlert(setAvatarAlertId, [this] { return makeAvatarMenu(); });
  scheduleNextSequencedAlert();
}

std::shared_ptr<SequencedAlert> ObjectDataViewController::makeAvatarMenu() {
  auto menu = SequencedAlert::alertControllerWithTitle(
      QString(), localizedString(QStringLiteral("editAvatarImageTitle"), QStringLiteral("DataEditor")),
      SequencedAlert::Style::actionSheet);
  const std::weak_ptr<ObjectDataViewController> weak =
      std::static_pointer_cast<ObjectDataViewController>(shared_from_this());
  // The screen owns the picker, so it outlives this function; the next menu replaces it.
  _imagePicker = std::make_unique<ImagePicker>(weak, *menu, [weak](const QImage& picture) {
    if (const auto screen = weak.lock()) screen->applyAvatarImage(picture);
  });
  using Style = SequencedAlert::Action::Style;
  if (model().hasAvatarEntry()) {
    menu->addAction(SequencedAlert::Action::create(generalText("toRemove"), Style::destructive, [weak] {
      const auto screen = weak.lock();
      // The summary is redrawn only after a removal that took place; a refused one leaves the head
      // as it is.
      if (screen && screen->model().removeAvatar()) screen->updateObjectSummary({screen->shownObject()});
    }));
  }
  menu->addAction(SequencedAlert::Action::create(generalText("cancel"), Style::cancel, {}));
  return menu;
}

void ObjectDataViewController::applyAvatarImage(const QImage& picture) {
  const auto object = objectData();
  if (!object || !model().mayChangeAvatar()) return;
  // A picture that could not be stored leaves the shown avatar in place and gives a notice.
  if (!object->setAvatarImage(picture)) {
    queueNotice(objectDataText("avatarNotStored"));
    return;
  }
  updateObjectSummary({object});
}

void ObjectDataViewController::sendToServer() {
  if (!objectData()) return;
  const std::weak_ptr<ObjectDataViewController> weak =
      std::static_pointer_cast<ObjectDataViewController>(shared_from_this());
  enqueueSequencedAlert(sendAlertId, [weak] {
    return ServerAlertViewControllers::shared()->publishAlert([weak](bool confirmed, std::optional<QString> comment) {
      const auto screen = weak.lock();
      // An empty comment still counts as given; a missing one stops the publishing even when
      // confirmed.
      if (screen && confirmed && comment) screen->publishConfirmed(*comment);
    });
  });
  scheduleNextSequencedAlert();
}

void ObjectDataViewController::publishConfirmed(const QString& comment) {
  switch (model().publish(comment)) {
    // The bar loses its publish and revert buttons; the curator also hears that the changes are on their way.
    case ObjectDataTabModel::PublishOutcome::sent: queueNotice(objectDataText("publishSent")); break;
    case ObjectDataTabModel::PublishOutcome::nothingToSend: queueNotice(objectDataText("publishNothingToSend")); break;
    case ObjectDataTabModel::PublishOutcome::failed:
      // The failure text is built from a valid object; when the object is gone, the notice is left
      // out.
      if (const auto object = objectData()) queueNotice(ObjectDataTabModel::publishFailedText({object}));
      break;
    case ObjectDataTabModel::PublishOutcome::notAllowed: queueNotice(objectDataText("publishNotAllowed")); break;
  }
  // Runs after all four outcomes, because a commit may have changed the sync state on which save
  // and revert depend.
  updateBarButtons();
}

void ObjectDataViewController::revertChanges() {
  if (!objectData()) return;
  const QString title = objectDataText("revertAlertTitle");
  // Reverting an object the server never had deletes it with its files; the question says so.
  const QString message = objectDataText(model().isPublished() ? "revertAlertMessage" : "revertNewObjectAlertMessage");
  const std::weak_ptr<ObjectDataViewController> weak =
      std::static_pointer_cast<ObjectDataViewController>(shared_from_this());
  // Title and message are part of the id, so the question for a new object and the one for a
  // published object are two different alerts.
  enqueueSequencedAlert(QStringLiteral("Message") + title + message, [weak, title, message] {
    return ServerAlertViewControllers::shared()->confirmationAlert(title, message, [weak](bool confirmed) {
      const auto screen = weak.lock();
      if (screen && confirmed) screen->revertConfirmed();
    });
  });
  scheduleNextSequencedAlert();
}

void ObjectDataViewController::revertConfirmed() {
  switch (model().revert()) {
    case ObjectDataTabModel::RevertOutcome::removed:
      // The world no longer has the object, so the editor is left for the root screen and nothing
      // here is refreshed.
      if (const auto tabBar = tabBarController()) {
        if (const auto navigation = tabBar->navigationController()) navigation->popToRootViewController(true);
      }
      return;
    case ObjectDataTabModel::RevertOutcome::reverted:
      // The screen stays, but tags, avatar and issues may differ after the revert, so table, head
      // and buttons are set up again.
      setupEditor();
      updateBarButtons();
      return;
    case ObjectDataTabModel::RevertOutcome::notAllowed: queueNotice(objectDataText("revertNotAllowed")); return;
  }
}

void ObjectDataViewController::showAnalyser() {
  const auto object = objectData();
  if (!object) return;
  // The waiting builder holds the object strongly, so it still exists when the builder runs; the
  // actions of the finished alert hold it weakly.
  enqueueSequencedAlert(repairAlertId, [object] { return makeAnalyserAlert(object); });
  scheduleNextSequencedAlert();
}

// Turns one consistency check into a list of actions. Three issues of which two can be repaired
// give three lines, one of them disabled, followed by repair all and ok. The completion, where
// given, runs after whichever enabled action is chosen, also when the object is gone by then.
std::shared_ptr<SequencedAlert> ObjectDataViewController::makeAnalyserAlert(const std::shared_ptr<ObjectLocalData>& object,
                                                                            std::function<void()> completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(objectDataText("analyserAlertTitle"),
                                                        objectDataText("analyserAlertMessage"),
                                                        SequencedAlert::Style::actionSheet);
  using Action = SequencedAlert::Action;
  const std::weak_ptr<ObjectLocalData> weak = object;
  // Shared with the repair-all action, which runs after this function has returned.
  auto repairs = std::make_shared<std::vector<OfferedRepair>>();
  object->checkConsistency(ChangeScope::all, [&](const ConsistencyCheckProtocol::Issue& issue) {
    if (!issue.repair) {
      // An issue without a repair is shown for information and cannot be chosen.
      auto shown = Action::create(issue.message, Action::Style::defaultStyle, {});
      shown->setEnabled(false);
      alert->addAction(shown);
      return;
    }
    // Item, message and repair are copied out, because the issue is a reference handed over during
    // the check, while the actions run later.
    OfferedRepair offered{issue.item, issue.message, issue.repair};
    repairs->push_back(offered);
    alert->addAction(Action::create(issue.message, Action::Style::destructive, [weak, offered, completion] {
      if (const auto target = weak.lock()) repairIfStillReported(target, offered);
      if (completion) completion();
    }));
  });
  // With a single repair, its own line already does everything.
  if (repairs->size() > 1) {
    alert->addAction(Action::create(objectDataText("analyserRepairAll"), Action::Style::destructive,
                                    [weak, repairs, completion] {
                                      if (const auto target = weak.lock()) {
                                        // The repairs run inside one performChanges() call. Each
                                        // is checked again at its turn, so one whose issue an
                                        // earlier repair has settled is skipped.
                                        target->performChanges(false, false, [&] {
                                          for (const auto& offered : *repairs) repairIfStillReported(target, offered);
                                        });
                                      }
                                      if (completion) completion();
                                    }));
  }
  // Gives a way out without repairing, also when the lines above are all disabled.
  alert->addAction(Action::create(generalText("ok"), Action::Style::defaultStyle, [completion] {
    if (completion) completion();
  }));
  return alert;
}
