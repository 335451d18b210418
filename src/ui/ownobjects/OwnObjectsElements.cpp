/*
 * Carries out what list rows and the adding flow ask for: editing, opening and cloning an object,
 * and taking local copies of server objects. Edit, open and clone act on the first element alone
 * and do nothing with it unless it is a local object. Editing and opening remember the object in
 * _objectData before they navigate. Cloning ends in editElements, so a clone opens in the editor
 * the same way as any other object.
 */
#include "ui/ownobjects/OwnObjectsElements.h"

#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "playback/MainPreviewManager.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraSelectionModel.h"
#include "ui/objecteditor/ObjectEditorTabBase.h"
#include "ui/ownobjects/WorldDataViewModel.h"

#include <QDateTime>

namespace {

// Gives null for an empty list and also when the first element is of another type; later elements
// are not tried.
std::shared_ptr<ObjectLocalData> firstOwnObject(const ListElementSignalDelegate::Elements& elements) {
  return elements.empty() ? nullptr : std::dynamic_pointer_cast<ObjectLocalData>(elements.front());
}

}  // namespace

void OwnObjectsElements::editElements(const Elements& elements) {
  const auto object = firstOwnObject(elements);
  if (!object) return;
  _objectData = object;
  // Everything of the edited object comes before anything else.
  const auto downloads = DownloadsManager::shared();
  // The entry sits under one fixed key, so editing another object replaces it and no more than one
  // edited object has this priority. It must be in the map before updateObjectLists runs, or that
  // update would work without it.
  downloads->priorityObjectsMap()[editedObjectKey] = DownloadsManager::PriorityObjectInfo::create(
      object->objectId(), 0.0, DownloadsManager::DownloadMode::objectAllData);
  downloads->updateObjectLists();
  if (const auto own = screen.lock()) own->performSegue(editorSegue);
}

// There are two ways to show the object. If the navigation stack has a camera selection at its
// root, that controller focuses the object and the stack pops back to it. Otherwise this screen is
// closed and the preview manager is told to focus the object.
void OwnObjectsElements::openElements(const Elements& elements) {
  const auto object = firstOwnObject(elements);
  if (!object) return;
  _objectData = object;
  const auto own = screen.lock();
  const auto navigation = own ? own->navigationController() : nullptr;
  if (navigation && !navigation->viewControllers().empty()) {
    if (const auto camera = std::dynamic_pointer_cast<CameraSelectionModel>(navigation->viewControllers().front())) {
      // The object is focused before the pop, so the camera screen already has its target when it
      // comes back into sight.
      camera->focusObject(object->objectId(), std::nullopt, true);
      navigation->popToRootViewController(true);
      return;
    }
  }
  // Without a home screen to return to, nothing is closed and the preview stays as it is.
  const auto home = selectObjectDelegate.lock();
  if (!home) return;
  if (const auto homeNavigation = home->navigationController()) {
    homeNavigation->popViewController(true);
  } else if (own && own->presentingViewController()) {
    // The home screen showed this screen over itself rather than on its stack.
    own->dismiss(true);
  }
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = object->objectId();
  info.isManualMode = true;
  info.allowAutoPlay = false;
  info.useForBack = true;
  info.focusTime = QDateTime::currentDateTimeUtc();
  MainPreviewManager::shared()->focusChosen(info);
}

// Both the signed-in user and the default group are needed, since the clone belongs to them and
// not to the source's creator and group.
void OwnObjectsElements::cloneElements(const Elements& elements) {
  const auto settings = SettingsManager::shared();
  const auto userId = settings->userData()->userId();
  if (!userId || userId->isEmpty()) return;
  const auto groupId = settings->defaultGroupIdForNewObjects();
  if (!groupId) return;
  if (const auto source = firstOwnObject(elements)) {
    // Files still missing stop the whole clone with a notice, before the world is touched, so no
    // clone with gaps is left behind.
    if (const auto waiting = WorldDataViewModel::awaitFilesToCopy({source}); !waiting.empty()) {
      ObjectEditorTabBase::queueNotice(
          WorldDataViewModel::filesMissingText(QStringLiteral("cloneFilesMissingFormat"), waiting));
      return;
    }
  }
  Elements clones;
  // The clone is built and added within one change of the world, and the screen reloads once that
  // is finished.
  WorldLocalData::shared()->performChanges(true, false, [&] {
    if (auto clone = cloneObject(elements, *userId, *groupId)) clones.push_back(std::move(clone));
  });
  if (reloadScreen) reloadScreen();
  // If cloning failed the list is empty, and editElements returns without opening anything.
  editElements(clones);
}

// Rows here have no expanded state to keep, so the signal is taken and ignored.
void OwnObjectsElements::setElementsExpanded(bool /*expanded*/, const Elements& /*elements*/) {}

std::shared_ptr<ObjectLocalData> OwnObjectsElements::cloneObject(const Elements& elements, const QString& userId,
                                                                 const QString& groupId) {
  const auto source = firstOwnObject(elements);
  if (!source) return nullptr;
  // The class is undefined only at first; the source's class tag is copied over once the content
  // is merged.
  const auto clone = ObjectLocalData::create(ObjectData::ObjectClass::undefined);
  bool copied = false;
  clone->performChanges(true, false, [&] { copied = clone->mergeContent(*source); });
  // A failed merge ends here, before addObject, so the unfinished clone never reaches the world.
  if (!copied) return nullptr;
  clone->setTagValue(TaggableData::creatorIdKey, userId);
  clone->setTagValue(ObjectData::objectClassTag, source->tagValue(ObjectData::objectClassTag));
  // The text is read from the clone itself, so the merge has to come first. It is the public
  // display text with the prefix in front, not the source's raw description tag.
  clone->setTagValue(TaggableData::descriptionKey,
                     clonePrefix + clone->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt));
  clone->setTagValue(ObjectData::userGroupIdTag, groupId);
  WorldLocalData::shared()->addObject(clone);
  return clone;
}

// Does nothing unless showing the user's own objects is switched on and someone is signed in.
void OwnObjectsElements::copyOwnServerObjects() {
  const auto settings = SettingsManager::shared();
  const auto userId = settings->userData()->userId();
  if (!settings->isShowMyObjectsEnabled() || !userId || userId->isEmpty()) return;
  std::vector<std::shared_ptr<ObjectServerData>> serverObjects;
  WorldServerData::shared()->forEachObject(true, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    if (auto serverObject = std::dynamic_pointer_cast<ObjectServerData>(object))
      serverObjects.push_back(std::move(serverObject));
  });
  // Copies are made outside the walk: making one takes the local world's lock, not the server world's.
  for (const auto& object : serverObjects) copyOwnServerObject(*object, *userId);
}

// An object qualifies in one of three ways: the user created it, developer mode is in force, or
// the user may cooperate in its group. An object by someone else in a group with that right is
// therefore copied too.
void OwnObjectsElements::copyOwnServerObject(const ObjectServerData& object, const QString& userId) {
  const auto settings = SettingsManager::shared();
  bool qualifies = object.tagValue(TaggableData::creatorIdKey) == userId || settings->isDeveloperModeInForce();
  if (!qualifies) {
    const auto& groups = settings->userData()->groupRights();
    const auto group = groups.find(object.tagValue(ObjectData::userGroupIdTag).value_or(QString()));
    qualifies = group != groups.end() && group->second.canCooperate();
  }
  if (!qualifies) return;
  const auto copy = WorldLocalData::shared()->findOrCreateLocalObject(object.objectId());
  // The list shows objects opened on this device. A copy taken here as the user's counts as opened now, and keeps
  // that, whether this screen made it or the home, sensing or the preview made it first without opening it.
  if (!copy || copy->lastAccessTime()) return;
  copy->setLastAccessTime(QDateTime::currentDateTimeUtc());
  copy->setSyncWithFile(false);
}
