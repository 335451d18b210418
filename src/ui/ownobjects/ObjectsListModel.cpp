/*
 * Decides the content, selection and swipe actions of the objects list without touching widgets.
 * The model keeps only ordered ids and looks each object up in the local world when needed, so a
 * row may outlive its object and lookups can return null. Swipe actions are offered by
 * leadingActions and trailingActions, and perform checks them against the same rules before
 * running them. Those that need an answer go through the sequenced alert queue and report to their
 * completion later, while edit, open and clone requests are passed to the delegate.
 */
#include "ui/ownobjects/ObjectsListModel.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "model/AccessRightsProtocol.h"
#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/ui/GlobalColor.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/components/ServerAlertViewControllers.h"
#include "ui/objecteditor/ObjectDataTabModel.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"
#include "ui/ownobjects/WorldDataViewModel.h"
#include "ui/settings/SelectionManager.h"

#include <algorithm>

namespace {

// Sync states of the server link.
constexpr int listSyncNothingToCommit = 0;
constexpr int listSyncChangesToCommit = 1;

QString listObjectDataText(const char* key) {
  return localizedString(QString::fromLatin1(key), QStringLiteral("ObjectDataView"));
}

// As its row shows it.
QString shownName(const ObjectLocalData& object) {
  return object.displayText(TaggableData::DisplayType::overview, std::nullopt);
}

}  // namespace

QStringList ObjectsListModel::orderedObjectIds(const FilterData* filter) {
  if (!filter) return {};
  struct Listed {
    QDateTime lastAccess;
    QString objectId;
  };
  std::vector<Listed> listed;
  // The stop flag stays untouched, so the walk goes through to its end. The filter's enabledOnly
  // setting is handed to it inverted.
  WorldLocalData::shared()->forEachObject(!filter->enabledOnly(), [&](const std::shared_ptr<ObjectData>& data, bool&) {
    const auto object = std::dynamic_pointer_cast<ObjectLocalData>(data);
    // Another user's unpublished work waits, unseen, for its author to sign in again.
    if (!object || !object->lastAccessTime() || object->holdsAnotherUsersWork()) return;
    // An object without a score is kept; only a score of zero or less drops it. Scores of 0 and -1
    // are left out, while 3 or no score at all is listed.
    const auto score = object->filterScore(*filter, true).score;
    if (score && *score <= 0) return;
    // The time is copied along with the id, so the sort compares fixed values and no object has to
    // be held for it.
    listed.push_back({*object->lastAccessTime(), object->objectId()});
  });
  // Objects opened at the same moment keep the order of the walk, so equal times do not make rows
  // change places by themselves.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Listed& a, const Listed& b) { return a.lastAccess > b.lastAccess; });
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(listed.size()));
  for (const auto& entry : listed) ids.append(entry.objectId);
  return ids;
}

// Null covers three cases: a row out of range, an id the world no longer knows, and an object that
// is not an ObjectLocalData.
std::shared_ptr<ObjectLocalData> ObjectsListModel::objectAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(_orderedObjectIds[row]));
}

bool ObjectsListModel::selectRow(int row, bool editing) {
  if (row < 0 || row >= rowCount()) return false;
  // The id is selected before the object is looked up, so a row whose object has gone can still be
  // selected. The last argument is true outside selection mode, where this id is to replace the
  // others.
  if (selectionManager) selectionManager->select(_orderedObjectIds[row], true, !editing);
  if (editing) return true;
  const auto object = objectAt(row);
  // A row whose object has gone stays selected and opens nothing.
  if (!object) return true;
  if (const auto screen = delegate.lock()) screen->openElements({object});
  // The object has been opened, so the row itself is not to stay highlighted, although its id
  // remains in the selection manager.
  return false;
}

void ObjectsListModel::deselectRow(int row, bool editing) {
  if (!selectionManager || row < 0 || row >= rowCount()) return;
  selectionManager->select(_orderedObjectIds[row], false, !editing);
}

bool ObjectsListModel::isRowSelected(int row) const {
  return selectionManager && row >= 0 && row < rowCount() && selectionManager->isSelected(_orderedObjectIds[row]);
}

void ObjectsListModel::clearSelection() {
  // An empty selection is left alone, so clear() runs only when there is something to remove.
  if (selectionManager && !selectionManager->selectedIds().isEmpty()) selectionManager->clear();
}

bool ObjectsListModel::mayEdit(const ObjectLocalData& object) {
  const auto rights = object.currentUserRights();
  return rights && (rights->canEdit() || rights->canExtend());
}

// Elements the user may not change are dropped silently, and the screen is not called when none
// remain. The test matches mayEdit but is written out here, because the elements are only known to
// be ObjectData and mayEdit takes an ObjectLocalData.
void ObjectsListModel::editElements(const Elements& elements) {
  const auto screen = delegate.lock();
  if (!screen) return;
  Elements kept;
  for (const auto& element : elements) {
    const auto object = std::dynamic_pointer_cast<ObjectData>(element);
    if (!object) continue;
    const auto rights = object->currentUserRights();
    if (rights && (rights->canEdit() || rights->canExtend())) kept.push_back(element);
  }
  if (!kept.empty()) screen->editElements(kept);
}

void ObjectsListModel::openElements(const Elements& elements) {
  if (const auto screen = delegate.lock()) screen->openElements(elements);
}

// The creation setting is checked for the whole request, then anything that is not an ObjectData
// is left out. If nothing remains, the screen is not asked.
void ObjectsListModel::cloneElements(const Elements& elements) {
  const auto screen = delegate.lock();
  if (!screen || !SettingsManager::shared()->isObjectCreationAllowed()) return;
  Elements kept;
  for (const auto& element : elements) {
    if (std::dynamic_pointer_cast<ObjectData>(element)) kept.push_back(element);
  }
  if (!kept.empty()) screen->cloneElements(kept);
}

void ObjectsListModel::setElementsExpanded(bool /*expanded*/, const Elements& /*elements*/) {}

bool ObjectsListModel::hasSubObjects(const QString& objectId) {
  bool found = false;
  WorldLocalData::shared()->forEachObject(true, [&](const std::shared_ptr<ObjectData>& object, bool& stop) {
    // Only the first objectIdLength characters of the parent tag are compared, so text following
    // the id does not prevent a match. The first hit sets the stop flag, as one child is enough.
    const auto parent = object->tagValue(ObjectData::parentObjectIdTag);
    if (parent && parent->left(ObjectData::objectIdLength) == objectId) found = stop = true;
  });
  return found;
}

// Being in the world is not enough: an object that the last reload left out of the list yields
// null, and perform then refuses the action.
std::shared_ptr<ObjectLocalData> ObjectsListModel::listedObject(const QString& objectId) const {
  if (!_orderedObjectIds.contains(objectId)) return nullptr;
  return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
}

std::vector<ObjectsListModel::SwipeAction> ObjectsListModel::leadingActions(int row) const {
  return leadingActions(objectAt(row));
}

std::vector<ObjectsListModel::SwipeAction> ObjectsListModel::trailingActions(int row) const {
  return trailingActions(objectAt(row));
}

// The order of the pushes is the order of the offer. With editing and creation enabled, a user who
// may extend an object with uncommitted changes gets edit, publish and clone; one who may edit but
// not extend gets no clone.
std::vector<ObjectsListModel::SwipeAction> ObjectsListModel::leadingActions(
    const std::shared_ptr<ObjectLocalData>& object) const {
  if (!object || !SettingsManager::shared()->isEditingEnabled()) return {};
  const auto rights = object->currentUserRights();
  const bool editable = rights && (rights->canEdit() || rights->canExtend());
  std::vector<SwipeAction> actions;
  if (editable) actions.push_back(SwipeAction::edit);
  if (editable && ServerCommunicationManager::shared()->syncState(object) == listSyncChangesToCommit)
    actions.push_back(SwipeAction::publish);
  if (SettingsManager::shared()->isObjectCreationAllowed() && rights && rights->canExtend())
    actions.push_back(SwipeAction::clone);
  // showSubObjects uses the filter without testing it, so the action must not be offered when
  // there is none.
  if (filter && hasSubObjects(object->objectId())) actions.push_back(SwipeAction::showSubObjects);
  return actions;
}

std::vector<ObjectsListModel::SwipeAction> ObjectsListModel::trailingActions(
    const std::shared_ptr<ObjectLocalData>& object) const {
  if (!object) return {};
  std::vector<SwipeAction> actions{object->isFavourite() ? SwipeAction::favouriteOff : SwipeAction::favouriteOn};
  // Reverting and removing change the user's content: like every editor they need the editing setting and
  // the right. Clearing only takes off this device a copy whose changes the server has accepted for good.
  const bool editing = SettingsManager::shared()->isEditingEnabled();
  const auto rights = object->currentUserRights();
  const auto link = ServerCommunicationManager::shared();
  // The sync state separates the destructive actions: revert needs changes to commit, clear and
  // remove need none, and any other state offers none of the three.
  switch (link->syncState(object)) {
    case listSyncChangesToCommit:
      if (editing && mayEdit(*object)) actions.push_back(SwipeAction::revert);
      break;
    case listSyncNothingToCommit:
      // Missing rights count as not being able to cooperate here, while remove on the next line
      // demands rights that are present. A synced object the user may cooperate on and remove
      // therefore offers remove but not clear.
      if ((!rights || !rights->canCooperate()) && !link->keepsOnClearing(*object)) actions.push_back(SwipeAction::clear);
      if (editing && !object->isToBeDeleted() && rights && rights->canRemove()) actions.push_back(SwipeAction::remove);
      break;
    default: break;
  }
  // Independent of the sync state and of the editing setting: an inconsistent object can be
  // analysed in either case.
  if (object->checkConsistency(ChangeScope::all, {}) != ConsistencyState::ok) actions.push_back(SwipeAction::analyse);
  return actions;
}

// An action has either a title key or an image name, and the other stays empty. The switch has no
// default, so compilers that check enum switches can point out a new action without a look.
ObjectsListModel::SwipeLook ObjectsListModel::look(SwipeAction action) {
  switch (action) {
    case SwipeAction::edit: return {"editTitle", {}, SwipeStyle::normal, GlobalColor::orangeColor()};
    case SwipeAction::publish: return {"publishTitle", {}, SwipeStyle::normal, GlobalColor::tealColor()};
    case SwipeAction::clone: return {"cloneTitle", {}, SwipeStyle::normal, GlobalColor::grayColor()};
    case SwipeAction::showSubObjects: return {{}, "filter_icon", SwipeStyle::normal, std::nullopt};
    case SwipeAction::favouriteOn: return {{}, "favouriteOn", SwipeStyle::normal, GlobalColor::lightOrange()};
    case SwipeAction::favouriteOff: return {{}, "favouriteOff", SwipeStyle::normal, GlobalColor::lightOrange()};
    case SwipeAction::revert: return {"revertTitle", {}, SwipeStyle::destructive, std::nullopt};
    case SwipeAction::clear: return {"clearTitle", {}, SwipeStyle::destructive, GlobalColor::lightPurple()};
    case SwipeAction::remove: return {"removeTitle", {}, SwipeStyle::destructive, std::nullopt};
    case SwipeAction::analyse: return {"analyseTitle", {}, SwipeStyle::normal, std::nullopt};
  }
  return {};
}

void ObjectsListModel::perform(SwipeAction action, const QString& objectId, const Completion& completion) {
  const auto object = listedObject(objectId);
  if (!object) {
    completion(false);
    return;
  }
  // What was offered is checked again: the state may have changed since the row was swiped.
  const auto offered = [&](const std::vector<SwipeAction>& actions) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  };
  // This split must match the two offering methods. A new leading action that is not named here
  // would be looked up among the trailing ones and refused.
  const bool leading = action == SwipeAction::edit || action == SwipeAction::publish || action == SwipeAction::clone ||
                       action == SwipeAction::showSubObjects;
  // Example: if the object became a favourite after the swipe, the trailing actions now contain
  // favouriteOff, so a late favouriteOn ends with false and changes nothing.
  if (!offered(leading ? leadingActions(object) : trailingActions(object))) {
    completion(false);
    return;
  }
  const auto screen = delegate.lock();
  switch (action) {
    case SwipeAction::edit:
      if (screen) screen->editElements({object});
      completion(true);
      break;
    case SwipeAction::clone:
      if (screen) screen->cloneElements({object});
      completion(true);
      break;
    case SwipeAction::publish: publish(object, completion); break;
    case SwipeAction::showSubObjects: showSubObjects(object, completion); break;
    case SwipeAction::favouriteOn:
    case SwipeAction::favouriteOff:
      // The flag is changed before the reload, so the list is rebuilt from the new state, and the
      // completion comes last.
      object->setFavourite(action == SwipeAction::favouriteOn);
      reloadAfterChange();
      completion(true);
      break;
    case SwipeAction::revert:
      confirm("revert", listObjectDataText("revertAlertMessage"), object,
              [](const std::shared_ptr<ObjectLocalData>& reverted) {
                ServerCommunicationManager::shared()->cancelCommits({reverted});
              },
              completion);
      break;
    case SwipeAction::clear:
      confirm("clear", listObjectDataText("clearObjectAlertFormat").arg(shownName(*object)), object,
              [](const std::shared_ptr<ObjectLocalData>& cleared) { WorldDataViewModel::clearObjects({cleared}); },
              completion);
      break;
    case SwipeAction::remove:
      confirm("remove", listObjectDataText("removeObjectAlertFormat").arg(shownName(*object)), object,
              [](const std::shared_ptr<ObjectLocalData>& removed) {
                // As the header's removal: the mark is saved and everyone who shows the object hears of it.
                removed->setToBeDeleted(true);
                removed->markChanged(false, true);
                removed->setSyncWithFile(false);
              },
              completion);
      break;
    case SwipeAction::analyse: analyse(object, completion); break;
  }
}

void ObjectsListModel::publish(const std::shared_ptr<ObjectLocalData>& object, const Completion& completion) {
  // The id does not depend on the object, so only one publish question can wait at a time. A
  // second request ends with false and prompts the queue to go on with what is pending.
  const QString alertId = QStringLiteral("SendAlert");
  if (AlertQueue::sequenced().isPending(alertId)) {
    completion(false);
    scheduleNextSequencedAlert();
    return;
  }
  // The callback is copied because the alert may be answered much later; the lambdas hold no
  // pointer to the model and so do not depend on its lifetime.
  const auto reload = reloadList;
  enqueueSequencedAlert(alertId, [object, completion, reload] {
    return ServerAlertViewControllers::shared()->publishAlert(
        [object, completion, reload](bool confirmed, std::optional<QString> comment) {
          // An absent comment counts as a cancelled alert, but an empty one that is present does
          // not.
          if (!confirmed || !comment) {
            completion(false);
            return;
          }
          // The setting and the rights are read again at the answer, since they may have changed
          // while the alert was waiting.
          const bool allowed = SettingsManager::shared()->isEditingEnabled() && mayEdit(*object);
          // When publishing is not allowed, nothing is sent and failed merely stands in as the
          // result. The notices below therefore test allowed first, so that the user reads the
          // real reason.
          const auto result = allowed ? ServerCommunicationManager::shared()->commitChanges({object}, *comment)
                                      : ServerCommunicationManager::CommitResult::failed;
          if (!allowed)
            ObjectEditorTabBase::queueNotice(listObjectDataText("publishNotAllowed"));
          else if (result == ServerCommunicationManager::CommitResult::failed)
            ObjectEditorTabBase::queueNotice(ObjectDataTabModel::publishFailedText({object}));
          else if (result == ServerCommunicationManager::CommitResult::nothingToSend)
            ObjectEditorTabBase::queueNotice(listObjectDataText("publishNothingToSend"));
          if (reload) reload();
          // Only a commit that was sent counts as done. With nothing to send, the user gets a
          // notice, the list is still reloaded and the completion hears false.
          completion(result == ServerCommunicationManager::CommitResult::sent);
        });
  });
  scheduleNextSequencedAlert();
}

void ObjectsListModel::confirm(const char* key, const QString& message, const std::shared_ptr<ObjectLocalData>& object,
                               const std::function<void(const std::shared_ptr<ObjectLocalData>&)>& body,
                               const Completion& completion) {
  // The key yields the title's key: "revert" becomes "revertAlertTitle".
  const QString title =
      localizedString(QString::fromLatin1(key) + QStringLiteral("AlertTitle"), QStringLiteral("ObjectDataView"));
  // Title and message together identify the question. Clear and remove put the object's name in
  // the message, so differently named objects get separate questions, while revert's message is
  // the same for all and allows one at a time.
  const QString alertId = QStringLiteral("Message") + title + message;
  if (AlertQueue::sequenced().isPending(alertId)) {
    completion(false);
    scheduleNextSequencedAlert();
    return;
  }
  const auto reload = reloadList;
  enqueueSequencedAlert(alertId, [title, message, object, body, completion, reload] {
    return ServerAlertViewControllers::shared()->confirmationAlert(
        title, message, [object, body, completion, reload](bool confirmed) {
          if (!confirmed) {
            completion(false);
            return;
          }
          // The order matters: the body changes the object, the reload then lists the new state,
          // and only after that does the completion report success.
          body(object);
          if (reload) reload();
          completion(true);
        });
  });
  scheduleNextSequencedAlert();
}

void ObjectsListModel::showSubObjects(const std::shared_ptr<ObjectLocalData>& object, const Completion& completion) {
  // The new set replaces the parents chosen before, so the list narrows to the children of this
  // one object. The filter is known to exist, because perform has just found the action among the
  // offered ones.
  filter->setParentObjectIds(QSet<QString>{object->objectId()});
  filter->markChanged(false, true);
  reloadAfterChange();
  completion(true);
}

void ObjectsListModel::analyse(const std::shared_ptr<ObjectLocalData>& object, const Completion& completion) {
  const QString alertId = QStringLiteral("RepairList");
  if (AlertQueue::sequenced().isPending(alertId)) {
    completion(false);
    scheduleNextSequencedAlert();
    return;
  }
  // The completion travels with the alert and reports true when the alert runs its callback. This
  // method does not reload the list itself.
  enqueueSequencedAlert(alertId, [object, completion] {
    return ObjectDataViewController::makeAnalyserAlert(object, [completion] { completion(true); });
  });
  scheduleNextSequencedAlert();
}

void ObjectsListModel::reloadAfterChange() {
  // The callback is optional, and calling an empty std::function would throw.
  if (reloadList) reloadList();
}
