/*
 * Decides which object is on screen and leads a choice there from home, back, a scan, sensing or a
 * freshly made object. focus stores the choice as pending and asks for its download;
 * presentFocusedObject, tried at once and again when data arrives, sends it through the group
 * question, the playing filter, the lock test and the exclusive-spot question to present. A choice
 * that fails on the way is dropped, since a pending one blocks the home button. Questions to the
 * user are queued and answered later, so state may have changed by then. Scanned links, logins and
 * group invitations start here too.
 */
#include "playback/MainPreviewManager.h"

#include "core/CustomAlert.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerData.h"
#include "model/UserServerData.h"
#include "model/ObjectLocalData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/Permissions.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/AlertActionRowView.h"
#include "platform/ui/AlertRowView.h"
#include "platform/ui/BorderlessAlertRowView.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/FlagLanguageCode.h"
#include "platform/ui/LanguageSelectionAlertRowView.h"
#include "playback/AudioDataManager.h"
#include "playback/CommandLink.h"
#include "playback/LanguageSelectionLists.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/DownloadsManager.h"
#include "server/ServerCommunicationManager.h"
#include "server/ServerDataRequest.h"
#include "settings/SettingsManager.h"

#include <algorithm>

namespace {

const QString localizableTable = QStringLiteral("Localizable");
const QString settingsTable = QStringLiteral("Settings");
const QString trueValue = QStringLiteral("true");
const QString tryDisableScannerTag = QStringLiteral("TryDisableScanner");
const QString codePointedRequestName = QStringLiteral("Code Pointed");
const QString userObserverId = QStringLiteral("MainPreviewUser");

// Both numbers go to the downloads manager with the key of the request they belong to: one key for
// the pending or shown object, one for the spot, so that a new focus does not replace the spot's
// own request.
constexpr double focusedPriority = 0;
constexpr double exclusiveSpotPriority = 10;
// A login code is the password hash as the login sends it, followed by the e-mail address.
constexpr qsizetype passwordHashLength = 32;
// handleJoinCode ignores a scanned group id of any other length before it asks the server.
constexpr qsizetype groupIdLength = 32;
// Where the sandbox admin host stands among the configured command-link prefixes.
constexpr qsizetype sandboxAdminPrefixIndex = 1;

// Only the exact text "true" counts. A missing tag, "True" or "1" is false.
bool isTagTrue(const TaggableData& item, const QString& key) { return item.tagValue(key) == trueValue; }

std::shared_ptr<SequencedAlert::Action> okAction() {
  return SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), localizableTable),
                                        SequencedAlert::Action::Style::defaultStyle, nullptr);
}

// The server link, when one was made: it holds the root object id and the usage counters. Asking for it
// never makes one, so the preview does not connect to a server on its own.
std::shared_ptr<ServerCommunicationManager> serverLink() {
  return SharedInstance<ServerCommunicationManager>::existing();
}

// A web page from a group's tags opens only when it is one.
std::optional<QUrl> webUrl(const std::optional<QString>& text) {
  // Strict parsing refuses malformed text instead of repairing it. The scheme and the host are
  // then tested one by one: a bare host name has no scheme, and a mail address or a file path has
  // the wrong one, so the sheet gets no row for them.
  if (!text) return std::nullopt;
  const QUrl url(*text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
  return url;
}

ActionableView* rowCell(const QString& title, const TextStyle& style, ActionableView::Handler handler) {
  return new ActionableView(title, style, true, std::move(handler));
}

void addContentCell(CustomAlertView& alert, ActionableView* cell) {
  alert.addContentRow(new AlertRowView(std::vector<ActionableView*>{cell}));
}

// The way out under the card, which Escape takes too.
void addCancelCell(CustomAlertView& alert, ActionableView::Handler handler) {
  auto* cancel = rowCell(localizedString(QStringLiteral("cancel"), localizableTable), TextStyle::bold(14),
                         std::move(handler));
  alert.addActionRow(cancel);
  alert.setCancelAction(cancel);
}

}  // namespace

// The first call makes the manager and focuses the start object at once. No screen is attached at
// that moment, so the focus only stays pending and its download begins; presentFocusedObject has
// to run again once a delegate is set.
std::shared_ptr<MainPreviewManager> MainPreviewManager::shared() {
  return SharedInstance<MainPreviewManager>::get([] {
    auto manager = create();
    manager->focusFirstObject();
    return manager;
  });
}

// Observing needs a shared_ptr to the manager, which does not exist inside the constructor, so
// registration happens here. A caller may pass its own data request; null means the server one.
// Unlike shared, this focuses nothing.
std::shared_ptr<MainPreviewManager> MainPreviewManager::create(std::shared_ptr<DataRequestProtocol> dataRequest) {
  if (!dataRequest) dataRequest = ServerDataRequest::create();
  auto manager = std::shared_ptr<MainPreviewManager>(new MainPreviewManager(std::move(dataRequest)));
  SettingsManager::shared()->userData()->addObserver(userObserverId, manager);
  return manager;
}

MainPreviewManager::MainPreviewManager(std::shared_ptr<DataRequestProtocol> dataRequest)
    : _dataRequest(std::move(dataRequest)) {}

// Handlers that may outlive the manager take this pointer and test it when they run.
// shared_from_this throws while no shared_ptr owns the object, so this must not be called from the
// constructor.
std::weak_ptr<MainPreviewManager> MainPreviewManager::weakSelf() {
  return std::static_pointer_cast<MainPreviewManager>(shared_from_this());
}

// Compares ids through the weak pointer, so the answer turns false as soon as the presented object
// is gone, even while _presentedObjectInfo still holds its selection.
bool MainPreviewManager::isPresented(const QString& objectId) const {
  const auto presented = _presentedObjectData.lock();
  return presented && presented->objectId() == objectId;
}

// Focus and presentation

void MainPreviewManager::focusFirstObject() {
  // The start selection is kept beside the pending one, so that dropPendingFocus can tell a failed
  // start from any other failed focus and fall back to the root object. Without a last object the
  // root object is taken directly, and with neither known nothing is focused.
  if (const auto objectId = SettingsManager::shared()->lastShownObjectId()) {
    _startSelection = selection(*objectId, std::nullopt, true, false, true);
    focus(*_startSelection);
  } else if (const auto rootObjectId = knownRootObjectId()) {
    focusRootObject(*rootObjectId);
  }
}

std::optional<QString> MainPreviewManager::knownRootObjectId() {
  const auto link = serverLink();
  return link ? link->persistentData().rootObjectId : std::nullopt;
}

// Fills an empty preview only: a pending selection or an object on screen wins over the root
// object. goToRootObject, the visitor's way home, therefore calls focusChosen instead of this.
void MainPreviewManager::focusRootObject(const QString& rootObjectId) {
  if (_focusedObjectInfo || presentedObjectData()) return;
  focus(selection(rootObjectId, std::nullopt, true, false, true));
}

MainPreviewManager::SelectedObjectInfo MainPreviewManager::selection(const QString& objectId,
                                                                    const std::optional<QString>& activatorId,
                                                                    bool isManualMode, bool allowAutoPlay,
                                                                    bool useForBack, bool isScan) {
  // The time stamp makes each choice distinct. Choosing the same object again gives a new
  // selection, so a late answer to the first one cannot be taken for an answer to the second.
  return SelectedObjectInfo{objectId,   activatorId, isManualMode, allowAutoPlay, useForBack,
                            QDateTime::currentDateTimeUtc(), isScan};
}

// Without a word from the caller, only a scan counts as the visitor's own choice, which means that
// only a scan reports a failed load with an alert.
bool MainPreviewManager::focus(const SelectedObjectInfo& info) { return focus(info, info.isScan); }

bool MainPreviewManager::focus(const SelectedObjectInfo& info, bool isVisitorsChoice) {
  const auto world = WorldLocalData::shared();
  // The activator may name another object as its spot. That object gets its local copy here as
  // well, because activationRequiresHeadset looks it up while this focus is still pending.
  if (const auto local = world->findOrCreateLocalObject(info.objectId); local && info.activatorId) {
    const auto activator = local->findActivator(*info.activatorId);
    if (const auto spotId = activator ? activator->tagValue(ActivatorData::activationObjectIdKey) : std::nullopt)
      world->findOrCreateLocalObject(*spotId);
  }
  // Sensing may bring the object on screen back again and again while it speaks: a scan or another object stops it.
  if (info.isScan || !isPresented(info.objectId)) AudioDataManager::shared()->stop();
  // Replaces a selection that was still pending, without any message. Callbacks of the older focus
  // find a different selection here and leave it alone.
  _focusedObjectInfo = info;
  trainFocusFirst();
  // Succeeds right away when the object and its group are already known. The result can be
  // ignored: if something is missing, the selection stays pending and the download callback below
  // tries again; if it went through, that callback finds nothing pending.
  presentFocusedObject();
  // The focused object, its files and its sub-objects come first; once the object and its group are known,
  // the pending selection is tried again.
  DownloadsManager::shared()->setPriorityObject(
      focusedDownloadKey, info.objectId, DownloadsManager::DownloadMode::objectRecursive,
      [weak = weakSelf()](const QString&) {
        // No selection is captured here on purpose: whichever one is pending when the data arrives
        // is tried, and none is fine too.
        if (const auto self = weak.lock()) self->presentFocusedObject();
      },
      focusedPriority,
      [weak = weakSelf(), info, isVisitorsChoice](const QString&) {
        // The failure, in contrast, carries its own selection, so that the failed load of an older
        // choice cannot drop a newer one.
        if (const auto self = weak.lock()) self->focusedObjectUnavailable(info, isVisitorsChoice);
      });
  return true;
}

// For moves the visitor makes personally: back, home, scanned links and codes. Such a choice asks
// the downloads manager for the object once more and, if it still cannot be loaded, says so with
// an alert, even where the selection is not a scan.
bool MainPreviewManager::focusChosen(const SelectedObjectInfo& info) {
  DownloadsManager::shared()->askAgainForObject(info.objectId);
  return focus(info, true);
}

// A selection waiting for what will not come would hold the home button for good. Sensing is not told: it may bring the
// same object again and again.
void MainPreviewManager::focusedObjectUnavailable(const SelectedObjectInfo& info, bool isVisitorsChoice) {
  // When another choice has replaced this one, or it has been presented in the meantime, its
  // failure no longer matters: neither the log nor the visitor hears of it.
  if (!dropPendingFocus(info)) return;
  Log::print(QStringLiteral("Focus on object %1 dropped: it cannot be loaded").arg(Log::outside(info.objectId)));
  if (isVisitorsChoice) enqueueSequencedAlert(objectUnavailableAlertId, [] { return makeObjectUnavailableAlert(); });
}

std::shared_ptr<SequencedAlert> MainPreviewManager::makeObjectUnavailableAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizedString(QStringLiteral("attention"), localizableTable),
      localizedString(QStringLiteral("cannotPlayError"), localizableTable), SequencedAlert::Style::alert);
  alert->addAction(okAction());
  return alert;
}

// Returns false while the screen, a pending selection, the object or its group is missing, and
// leaves the selection pending for the next try. True means only that the group check was started;
// the object may still be refused, locked or waiting for an answer.
bool MainPreviewManager::presentFocusedObject() {
  if (!delegate() || !_focusedObjectInfo) return false;
  const auto object = WorldLocalData::shared()->findOrCreateShownObject(_focusedObjectInfo->objectId);
  if (!object) return false;
  const auto group = userGroup(*object);
  if (!group) return false;
  // The argument refers into _focusedObjectInfo, which activate resets further down the same call.
  // checkGroupSubscription copies it into its continuation before that, and the later steps must
  // work on that copy.
  checkGroupSubscription(group, object, *_focusedObjectInfo);
  return true;
}

// Last step of the group question, reached at once for a subscribed group or later from the sheet.
// A refusal and an object outside the playing filter end alike: the pending selection is dropped,
// so that the home button works again.
void MainPreviewManager::activateIfInPlayingFilter(bool goOn, const std::weak_ptr<MainPreviewManager>& manager,
                                                   const std::shared_ptr<ObjectLocalData>& object,
                                                   const SelectedObjectInfo& info) {
  const auto self = manager.lock();
  if (!self) return;
  if (goOn && isInPlayingFilter(*object)) {
    self->activate(object, info);
    return;
  }
  self->dropPendingFocus(info);
}

bool MainPreviewManager::isInPlayingFilter(const ObjectData& object) {
  // No score at all lets the object through; a score must be above zero. So "none" and 3 pass,
  // while 0 and -1 keep the object out.
  const auto score = object.filterScore(*SettingsManager::shared()->playingFilter(), true).score;
  return !score || *score > 0;
}

// The id alone would not do, since the same object may be chosen twice. The time stamp, precise to
// the millisecond, separates the two choices.
bool MainPreviewManager::isSameSelection(const std::optional<SelectedObjectInfo>& held, const SelectedObjectInfo& info) {
  return held && held->objectId == info.objectId && held->focusTime == info.focusTime;
}

// A start whose last object cannot come (gone, refused, its group no longer given out) would show nothing at all:
// it shows the server's root object, as a start without a last object does. Without the root object's id yet, the
// server's approval brings it.
bool MainPreviewManager::dropPendingFocus(const SelectedObjectInfo& info) {
  // The info passed in must be a copy and not a reference into _focusedObjectInfo: it is read
  // again after the reset below. A selection that is no longer pending changes nothing and gives
  // false.
  if (!isSameSelection(_focusedObjectInfo, info)) return false;
  _focusedObjectInfo.reset();
  // Both selections are cleared before the root object is focused. focusRootObject does nothing
  // while one is pending, and without _startSelection a root object that fails as well cannot lead
  // back here a second time.
  if (isSameSelection(_startSelection, info)) {
    _startSelection.reset();
    if (const auto rootObjectId = knownRootObjectId()) focusRootObject(*rootObjectId);
  }
  return true;
}

// An activation through a known activator is judged by that one alone, even if another activator
// nearby would unlock the object; an id the object does not know unlocks nothing. Only a choice
// without an activator, such as home or back, may use what is near.
bool MainPreviewManager::isUnlockedByNearActivator(ObjectData& object, const std::optional<QString>& activatorId,
                                                   const QStringList& nearActivatorIds) {
  if (activatorId) {
    const auto activator = object.findActivator(*activatorId);
    return activator && activator->unlocksObject();
  }
  return std::any_of(nearActivatorIds.begin(), nearActivatorIds.end(), [&object](const QString& nearActivatorId) {
    const auto activator = object.findActivator(nearActivatorId);
    return activator && activator->unlocksObject();
  });
}

bool MainPreviewManager::isLocked(ObjectLocalData& object, const std::optional<QString>& activatorId) const {
  QStringList nearActivatorIds;
  // The near activators are collected only when they will be used, because a given activator id
  // makes isUnlockedByNearActivator ignore the list.
  if (!activatorId) {
    const auto& nearObjects = PhysicalObjectsManager::shared()->nearObjects();
    if (const auto entry = nearObjects.find(object.objectId()); entry != nearObjects.end() && entry->second) {
      for (const auto& [nearActivatorId, distance] : entry->second->activatorIds)
        nearActivatorIds.append(nearActivatorId);
    }
  }
  const bool unlockedNear = isUnlockedByNearActivator(object, activatorId, nearActivatorIds);
  // Locked needs all three: no unlocking activator, never unlocked before, and an object that asks
  // for it. An object that needs unlocking and is chosen from the history is locked on its first
  // visit with nothing near, and open for good once present has stored wasUnlocked.
  return !unlockedNear && !object.wasUnlocked() && object.needUnlock();
}

// Reached after the group and filter checks. It ends in one of three ways: the locked sheet, the
// question about an exclusive spot, or the presentation itself.
void MainPreviewManager::activate(const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info) {
  const auto screen = delegate();
  // Without a screen the selection stays pending, so that it can still be presented when one is
  // there.
  if (!screen) return;
  // From here on the choice counts as settled, whatever follows. A locked sheet or a spot question
  // left open therefore does not hold the home button.
  _focusedObjectInfo.reset();
  const bool isLocked = this->isLocked(*object, info.activatorId);
  screen->closeCameraView();
  // Developer mode opens a locked object only for a user who holds the right, and only for this once.
  if (isLocked && !SettingsManager::shared()->isDeveloperModeInForce()) {
    showObjectLockedAlert(object, info);
    return;
  }
  // False only when developer mode let a locked object through. The flag travels through the spot
  // question to present, which then leaves wasUnlocked as it was, so the object is locked again
  // next time.
  const bool marksUnlocked = !isLocked;
  // The activation role matters only for objects that were scanned or sensed; one opened by hand
  // is simply presented. A background object is reported to sensing as an active spot and
  // presented as well, while an exclusive one first needs the visitor's consent.
  const auto role = object->tagValue(ObjectData::activationRoleTag);
  if (!info.isManualMode && role == ObjectData::rawValue(ObjectData::ActivationRole::background)) {
    PhysicalObjectsManager::shared()->enterActiveSpot(info.objectId);
  } else if (!info.isManualMode && role == ObjectData::rawValue(ObjectData::ActivationRole::exclusive)) {
    const auto spot = exclusiveSpotInfo();
    // Inside its own spot the object is presented without asking again. This is also the path of
    // the home button within a spot, whose selection is not manual.
    if (!spot || spot->objectId != info.objectId) {
      // Asked after the current work, so that the activation that led here has finished.
      MainQueue::async([weak = weakSelf(), object, info, screen, marksUnlocked] {
        if (const auto self = weak.lock()) self->requestExclusiveSpot(object, info, screen, marksUnlocked);
      });
      // Nothing is presented yet: enterExclusiveSpot does that if the visitor agrees.
      return;
    }
  }
  present(object, info, marksUnlocked);
}

// Puts the object on screen and brings the rest into line: the unlock mark, the last shown object,
// the way back, the usage counters, the exclusive spot and the language. The lock and spot
// questions must have been settled before, since nothing here asks them.
void MainPreviewManager::present(const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info,
                                 bool marksUnlocked) {
  // Compares the objects themselves and not their ids, so a different local copy of the same
  // object counts as new and is presented.
  const bool isOnScreen = _presentedObjectData.lock() == object;
  // Presented anew for a scan only, so that it is heard again; it is not its own way back.
  if (isOnScreen && !info.isScan) return;
  // The mark is only ever set here, never cleared: passing false keeps an earlier unlock.
  if (marksUnlocked) object->setWasUnlocked(true);
  object->markOpened();
  SettingsManager::shared()->setLastShownObjectId(info.objectId);
  // An object already in the history cuts it back instead of being added twice. With A and B in
  // the history and C on screen, choosing D gives A, B, C; choosing B instead leaves only A, so
  // the next step back from B leads to A. goBack passes useForBack as false, so the object being
  // left is not pushed.
  if (info.useForBack && _presentedObjectInfo && !isOnScreen) {
    const auto known =
        std::find_if(_prevObjectInfos.begin(), _prevObjectInfos.end(),
                     [&info](const SelectedObjectInfo& entry) { return entry.objectId == info.objectId; });
    if (known == _prevObjectInfos.end()) {
      _prevObjectInfos.push_back(*_presentedObjectInfo);
    } else {
      _prevObjectInfos.erase(known, _prevObjectInfos.end());
    }
  }
  // Object and selection change together, before the counters and the screen are called, so that
  // code reached from there already finds the new state.
  _presentedObjectData = object;
  _presentedObjectInfo = info;
  trainFocusFirst();
  // What the visitor opens by hand, from the history or as the root object, is not counted;
  // scanned and sensed objects are.
  if (!info.isManualMode) countUsage(*object, info);
  if (const auto screen = delegate()) screen->presentObject(object, info.isManualMode, info.allowAutoPlay);
  // An object that is neither the spot nor somewhere below it ends the exclusive mode. Moving
  // between the spot's own sub-objects keeps it, because they have the spot among their ancestors.
  if (const auto spot = exclusiveSpotInfo();
      spot && object->objectId() != spot->objectId && !object->hasAncestor({spot->objectId})) {
    performChanges(false, true, [this] { leaveExclusiveSpot(); });
  }
  markChanged(false, true);
  checkPresentedLanguage();
}

// The pictures of what the visitor looks at, still waiting for their models, are built before the others.
void MainPreviewManager::trainFocusFirst() {
  if (const auto sensing = SharedInstance<PhysicalObjectsManager>::existing()) sensing->reorderModelRequests();
}

// Runs when the user data observed since create changes. Another user may be entitled to a
// different copy of the presented object, so it is looked up again under its id; if the same copy
// comes back, nothing is touched and the sound goes on.
void MainPreviewManager::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                       const QString& /*observerId*/, bool /*fromChild*/) {
  const auto presented = _presentedObjectData.lock();
  if (!presented) return;
  const auto shown = WorldLocalData::shared()->findOrCreateShownObject(presented->objectId());
  if (shown == presented) return;
  // What was heard may have been another author's draft.
  AudioDataManager::shared()->stop();
  // The result may be null. The presented object is then cleared and the screen is handed the null
  // as well, before the way home is taken.
  _presentedObjectData = shown;
  if (const auto screen = delegate()) screen->presentObject(shown, true, false);
  // A draft the server never had is nobody else's to see: the home goes to the server's root object.
  if (!shown) performChanges(false, true, [this] { goToRootObject(true, false); });
  markChanged(false, true);
}

void MainPreviewManager::countUsage(const ObjectLocalData& object, const SelectedObjectInfo& info) const {
  const auto link = serverLink();
  // The counters are kept by path in the server's world, so only an object with a server copy can
  // be counted. One just made on this device, with no server copy yet, is passed over.
  const auto serverCopy = std::dynamic_pointer_cast<ObjectData>(object.master());
  if (!link || !serverCopy) return;
  const auto world = WorldServerData::shared();
  const auto objectPath = serverCopy->path(*world);
  if (!objectPath || objectPath->isEmpty()) return;
  link->userFeedbackInfo(*objectPath).callCounter += 1;
  // The activator is counted in addition to the object. An activation through a known activator
  // adds one to each, while a scanned object link, which names no activator, adds one to the
  // object only.
  if (!info.activatorId) return;
  if (const auto activator = serverCopy->findActivator(*info.activatorId)) {
    if (const auto activatorPath = activator->path(*world)) link->userFeedbackInfo(*activatorPath).callCounter += 1;
  }
}

// Outside a spot any history will do. Inside one, only the newest entry is looked at, and it must
// be the spot or lie below it, so that going back does not leave the exclusive mode unasked. An
// entry whose object is not known is let through, and focusing it then shows whether it can be
// loaded.
bool MainPreviewManager::canGoBack(bool ignoreExclusiveSpot) const {
  if (_prevObjectInfos.empty()) return false;
  if (ignoreExclusiveSpot) return true;
  const auto spot = exclusiveSpotInfo();
  if (!spot) return true;
  const auto& last = _prevObjectInfos.back();
  const auto object = findObjectInWorlds(last.objectId);
  if (!object || last.objectId == spot->objectId) return true;
  return object->hasAncestor({spot->objectId});
}

void MainPreviewManager::goBack(bool ignoreExclusiveSpot) {
  if (!canGoBack(ignoreExclusiveSpot)) return;
  // Taken as a copy, because pop_back destroys the entry that back refers to.
  const SelectedObjectInfo entry = _prevObjectInfos.back();
  _prevObjectInfos.pop_back();
  // useForBack is false, or present would push the object being left and two steps back would swap
  // the same pair forever. Nothing starts playing by itself either.
  focusChosen(selection(entry.objectId, entry.activatorId, entry.isManualMode, false, false));
}

// Home means the spot's own object while a spot is active, and the server's root object otherwise.
// Clearing the history skips the spot, so that a caller can lead the visitor out of it; present
// then ends the spot, if the root object does not belong to it.
void MainPreviewManager::goToRootObject(bool evenIfFocusPending, bool clearHistory) {
  if (!evenIfFocusPending && _focusedObjectInfo) return;
  if (clearHistory) {
    _prevObjectInfos.clear();
  } else if (const auto spot = exclusiveSpotInfo()) {
    focusChosen(selection(spot->objectId, std::nullopt, false, false, true));
    return;
  }
  if (const auto rootObjectId = knownRootObjectId())
    focusChosen(selection(*rootObjectId, std::nullopt, true, false, true));
}

bool MainPreviewManager::isScannerEnabled() const {
  const auto spot = exclusiveSpotInfo();
  const auto object = spot ? findObjectInWorlds(spot->objectId) : nullptr;
  // The scanner stays on unless the active spot's object is found and its tag asks to turn it off.
  // No spot, or a spot whose object is not known, leaves it on.
  return !object || !isTagTrue(*object, tryDisableScannerTag);
}

// With nothing presented the answer is no, even in silent mode. After that any one reason is
// enough: the mode, the object, its enabled parent, the activation still pending or the one that
// opened the spot.
bool MainPreviewManager::requiresHeadset() const {
  const auto object = _presentedObjectData.lock();
  if (!object) return false;
  if (SettingsManager::shared()->isSilentModeEnabled()) return true;
  if (isTagTrue(*object, TaggableData::requireHeadsetKey)) return true;
  if (const auto parentId = object->tagValue(ObjectData::parentObjectIdTag)) {
    // Only the leading characters of the tag, as many as an object id has, are used for the
    // lookup; text after them is ignored.
    const auto parent = findObjectInWorlds(parentId->left(ObjectData::objectIdLength));
    if (parent && parent->isEnabled() && isTagTrue(*parent, TaggableData::requireHeadsetKey)) return true;
  }
  if (_focusedObjectInfo && activationRequiresHeadset(*_focusedObjectInfo)) return true;
  const auto spot = exclusiveSpotInfo();
  return spot && activationRequiresHeadset(*spot);
}

// Looks at how the object was reached: the activator's own tag counts, and so does that of the
// object the activator names as its spot, if that one is enabled. A selection without an activator
// gives false; the object's own tag is not read here.
bool MainPreviewManager::activationRequiresHeadset(const SelectedObjectInfo& info) const {
  const auto object = findObjectInWorlds(info.objectId);
  if (!object || !object->isEnabled() || !info.activatorId) return false;
  const auto activator = object->findActivator(*info.activatorId);
  if (!activator) return false;
  if (isTagTrue(*activator, TaggableData::requireHeadsetKey)) return true;
  const auto spotId = activator->tagValue(ActivatorData::activationObjectIdKey);
  const auto spot = spotId ? findObjectInWorlds(*spotId) : nullptr;
  return spot && spot->isEnabled() && isTagTrue(*spot, TaggableData::requireHeadsetKey);
}

std::set<std::optional<QString>> MainPreviewManager::presentedObjectLanguages() const {
  std::set<std::optional<QString>> languages;
  const auto object = _presentedObjectData.lock();
  if (!object || !object->mediaContainer()) return languages;
  bool ignoresLanguage = false;
  object->mediaContainer()->collectLanguages(std::nullopt, false, languages, ignoresLanguage);
  // The empty optional stands beside real languages only. If the content ignores the language and
  // no language was collected, the set stays empty, and checkPresentedLanguage has nothing to ask.
  if (ignoresLanguage && !languages.empty()) languages.insert(std::nullopt);
  return languages;
}

// Offers a choice when the object speaks none of the current language. With "en" current and
// content in "de" and "fr" the sheet opens, unless the object has a description tag for "en". The
// empty optional in the set does not prevent the question.
void MainPreviewManager::checkPresentedLanguage() {
  const auto languages = presentedObjectLanguages();
  if (languages.empty()) return;
  const QString current = SettingsManager::shared()->currentLanguageId();
  if (languages.count(current)) return;
  const auto object = _presentedObjectData.lock();
  if (!object || object->tagValue(TaggableData::descriptionPrefixKey + current)) return;
  showLanguageSelection(true);
}

// Returned by value, so that the caller can use it after the lock is released. In this code the
// spot is the one piece of state read and written under a mutex, so it must not be accessed past
// these two methods.
std::optional<MainPreviewManager::SelectedObjectInfo> MainPreviewManager::exclusiveSpotInfo() const {
  std::lock_guard lock(_exclusiveSpotMutex);
  return _exclusiveSpotInfo;
}

void MainPreviewManager::setExclusiveSpotInfo(std::optional<SelectedObjectInfo> info) {
  std::lock_guard lock(_exclusiveSpotMutex);
  _exclusiveSpotInfo = std::move(info);
}

// Locked objects

void MainPreviewManager::showObjectLockedAlert(const std::shared_ptr<ObjectLocalData>& object,
                                               const SelectedObjectInfo& info) {
  std::vector<ObjectData::UnlockHint> hints;
  object->collectUnlockHints(hints);
  const QString message = homeViewText(hints.empty() ? QStringLiteral("objectLockedNoHintMessage")
                                                     : QStringLiteral("objectLockedWithHintMessage"));
  // The queued function owns the manager and the object, so both still exist when the sheet is
  // built, however long it waits. The rows of the sheet hold them weakly instead.
  enqueueCustomAlert(objectLockedAlertId, [self = weakSelf().lock(), message, hints, object, info] {
    return self->makeObjectLockedAlert(message, hints, object, info);
  });
}

std::shared_ptr<CustomAlert> MainPreviewManager::makeObjectLockedAlert(const QString& message,
                                                                       const std::vector<ObjectData::UnlockHint>& hints,
                                                                       const std::shared_ptr<ObjectLocalData>& object,
                                                                       const SelectedObjectInfo& info) {
  auto* alert = new CustomAlertView(AlertStyle::sheet, homeViewText(QStringLiteral("objectLockedTitle")), message);
  for (const auto& [text, location] : hints) {
    // A hint with a place can be pressed and leads to navigation; one without is plain text with
    // no handler.
    if (location) {
      addContentCell(*alert, rowCell(text, TextStyle::highlighted(14), [weak = weakSelf(), area = *location] {
        if (const auto self = weak.lock()) self->navigateToUnlockHint(area.latitude, area.longitude, area.radius);
      }));
    } else {
      addContentCell(*alert, rowCell(text, TextStyle::decent(14), nullptr));
    }
  }
  const auto rights = object->currentUserRights();
  if (rights && rights->isAdmin()) {
    // An administrator of this object may open it in spite of the lock. This calls present
    // directly, so neither the lock test nor the question about an exclusive spot comes again.
    addContentCell(*alert, rowCell(homeViewText(QStringLiteral("manualUnlockMessage")), TextStyle::highlighted(14),
                                   [weak = weakSelf(), weakObject = std::weak_ptr<ObjectLocalData>(object), info] {
                                     const auto self = weak.lock();
                                     const auto unlocked = weakObject.lock();
                                     if (self && unlocked) self->present(unlocked, info);
                                   }));
  }
  // Cancelling has nothing to undo: activate has already cleared the pending selection, and the
  // object shown before is still on screen.
  addCancelCell(*alert, nullptr);
  return CustomAlert::create(alert);
}

// The navigation apps are offered by the preview screen, which knows the windows to show them over.
void MainPreviewManager::navigateToUnlockHint(double latitude, double longitude, double /*radius*/) {
  if (const auto screen = delegate()) screen->navigateTo(latitude, longitude);
}

// Exclusive spots

void MainPreviewManager::requestExclusiveSpot(const std::shared_ptr<ObjectLocalData>& object,
                                              const SelectedObjectInfo& info,
                                              const std::shared_ptr<MainPreviewManagerDelegate>& screen,
                                              bool marksUnlocked) {
  // Tested again because this runs later than activate, and the same spot may have been entered in
  // between by another activation.
  if (const auto spot = exclusiveSpotInfo(); spot && spot->objectId == info.objectId) return;
  enqueueCustomAlert(exclusiveRequestAlertId, [self = weakSelf().lock(), object, info, screen, marksUnlocked] {
    return self->makeExclusiveRequestAlert(object, info, screen, marksUnlocked);
  });
}

std::shared_ptr<CustomAlert> MainPreviewManager::makeExclusiveRequestAlert(
    const std::shared_ptr<ObjectLocalData>& object, const SelectedObjectInfo& info,
    const std::shared_ptr<MainPreviewManagerDelegate>& screen, bool marksUnlocked) {
  const QString name =
      object->displayText(TaggableData::DisplayType::publicDisplay, SettingsManager::shared()->currentLanguageId());
  auto* alert = new CustomAlertView(AlertStyle::sheet, homeViewText(QStringLiteral("enterExclusiveModeAlertTitle")),
                                    homeViewText(QStringLiteral("enterExclusiveModeAlertMessageFormat")).arg(name));
  addContentCell(*alert, rowCell(homeViewText(QStringLiteral("enterExclusiveSpot")), TextStyle::highlighted(14),
                                 [weak = weakSelf(), info, screen, object, marksUnlocked] {
                                   if (const auto self = weak.lock())
                                     self->enterExclusiveSpot(info, screen, object, marksUnlocked);
                                 }));
  addCancelCell(*alert, [weak = weakSelf()] {
    const auto self = weak.lock();
    if (!self) return;
    // Declining clears the history too, which sends the visitor to the server's root object even
    // out of another spot that is still active.
    self->performChanges(false, true, [&self] { self->goToRootObject(true, true); });
  });
  return CustomAlert::create(alert);
}

void MainPreviewManager::enterExclusiveSpot(const SelectedObjectInfo& info,
                                            const std::shared_ptr<MainPreviewManagerDelegate>& screen,
                                            const std::shared_ptr<ObjectLocalData>& object, bool marksUnlocked) {
  // The sheet may be answered long after it was asked, so the spot and the object are checked once
  // more. If no local object can be had, the mode does not begin and nothing is presented.
  if (const auto spot = exclusiveSpotInfo(); spot && spot->objectId == info.objectId) return;
  if (!WorldLocalData::shared()->findOrCreateLocalObject(info.objectId)) return;
  // Has to come before present, which compares the object with the stored spot. With the former
  // spot still in place, present would take the new object for one outside it and end the
  // exclusive mode.
  setExclusiveSpotInfo(info);
  PhysicalObjectsManager::shared()->refreshActivators();
  DownloadsManager::shared()->setPriorityObject(exclusiveDownloadKey, info.objectId,
                                                DownloadsManager::DownloadMode::objectRecursive, nullptr,
                                                exclusiveSpotPriority);
  if (screen) screen->exclusiveModeChanged();
  present(object, info, marksUnlocked);
}

// A desktop gives no haptic feedback when the spot is left.
void MainPreviewManager::leaveExclusiveSpot() {
  // Cleared first, so that the screen and sensing, told right afterwards, already find no spot
  // when they ask.
  setExclusiveSpotInfo(std::nullopt);
  if (const auto screen = delegate()) screen->exclusiveModeChanged();
  DownloadsManager::shared()->removePriorityObject(exclusiveDownloadKey);
  PhysicalObjectsManager::shared()->refreshActivators();
}

// Group subscription

void MainPreviewManager::checkGroupSubscription(const std::shared_ptr<UserGroupServerData>& group,
                                                const std::shared_ptr<ObjectLocalData>& object,
                                                const SelectedObjectInfo& info) {
  // Every answer to the group question comes back through this function. It carries its own copy
  // of the selection, which stays valid when the pending one is reset, and holds the manager only
  // weakly because the sheet may be open for a long time.
  const Continuation continuation = [weak = weakSelf(), object, info](bool goOn) {
    activateIfInPlayingFilter(goOn, weak, object, info);
  };
  if (isGroupSubscribed(*group)) {
    continuation(true);
    return;
  }
  // The selection stays pending while the sheet is open; the continuation is what settles it.
  askGroupSubscription(group, continuation);
}

std::shared_ptr<UserGroupServerData> MainPreviewManager::userGroup(const ObjectData& object) {
  const QString groupId = object.tagValue(ObjectData::userGroupIdTag).value_or(QString());
  return (*WorldServerData::shared()->groups())[groupId];
}

// Members and quietly subscribed groups are never asked. For the others an earlier yes holds as
// long as the group has no terms in the current language or the confirmed licence is still the
// present one: after agreeing to licence "1", a change to "2" brings the sheet back.
bool MainPreviewManager::isGroupSubscribed(const UserGroupServerData& group) {
  const auto settings = SettingsManager::shared();
  if (settings->userData()->isMemberOf(group.groupId())) return true;
  if (isTagTrue(group, UserGroupData::subscribeQuietKey)) return true;
  const QString licenseId = group.tagValue(UserGroupData::licenseIdKey).value_or(QString());
  return group.isGroupConfirmed &&
         (!group.licenseUrl(settings->currentLanguageId()) || group.confirmedLicenseId == licenseId);
}

void MainPreviewManager::askGroupSubscription(const std::shared_ptr<UserGroupServerData>& group,
                                              const Continuation& continuation) {
  const QString licenseId = group->tagValue(UserGroupData::licenseIdKey).value_or(QString());
  const auto licenseUrl = group->licenseUrl(SettingsManager::shared()->currentLanguageId());
  const bool needsConfirmation = group->isLicenseConfirmRequired() && group->confirmedLicenseId != licenseId;
  // The alert id ends with the group id, so the questions for two groups are told apart. The
  // licence details are those of the moment of asking, not of the moment when the sheet is built.
  enqueueCustomAlert(presetSelectionAlertPrefix + group->groupId(),
                     [self = weakSelf().lock(), needsConfirmation, group, licenseUrl, licenseId, continuation] {
                       return self->makeGroupSubscriptionAlert(needsConfirmation, group, licenseUrl, licenseId,
                                                               continuation);
                     });
}

// One sheet serves two stages. While the terms are still to be confirmed, they are the highlighted
// row; afterwards it is the group's presets, or a single row that turns on a group without
// presets.
std::shared_ptr<CustomAlert> MainPreviewManager::makeGroupSubscriptionAlert(
    bool needsConfirmation, const std::shared_ptr<UserGroupServerData>& group, const std::optional<QString>& licenseUrl,
    const QString& licenseId, const Continuation& continuation) {
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  const QString groupName = group->displayText(TaggableData::DisplayType::publicDisplay, languageId);
  const bool hasPresets = !group->contentFlagPresets.empty();
  QString message;
  if (needsConfirmation) {
    message = QLatin1Char('\n') + groupName;
  } else {
    message = homeViewText(hasPresets ? QStringLiteral("subscribeGroupSelectMessageFormat")
                                      : QStringLiteral("subscribeGroupEnableMessageFormat"))
                  .arg(groupName);
  }
  auto* alert =
      new CustomAlertView(AlertStyle::sheet, homeViewText(QStringLiteral("subscribeGroupAlertTitle")), message);

  if (const auto homePage = webUrl(group->projectUrl(languageId))) {
    // Reading the home page is no answer: the continuation is not called, and the selection stays
    // pending.
    addContentCell(*alert, rowCell(homeViewText(QStringLiteral("subscribeGroupHomepage")), TextStyle::regular(14),
                                   [weak = weakSelf(), url = *homePage] {
                                     const auto self = weak.lock();
                                     if (const auto screen = self ? self->delegate() : nullptr)
                                       screen->openBrowser(url, false, [](bool) {});
                                   }));
  }
  if (const auto terms = webUrl(licenseUrl)) {
    auto* termsCell = rowCell(homeViewText(needsConfirmation ? QStringLiteral("subscribeGroupLicenseOblig")
                                                             : QStringLiteral("subscribeGroupLicense")),
                              needsConfirmation ? TextStyle::highlighted(16) : TextStyle::regular(14),
                              [weak = weakSelf(), group, url = *terms, licenseId, needsConfirmation, continuation] {
                                if (const auto self = weak.lock())
                                  self->openGroupLicense(group, url, licenseId, needsConfirmation, continuation);
                              });
    addContentCell(*alert, termsCell);
    if (needsConfirmation) alert->setPreferredAction(termsCell);
  }
  // Until the terms are confirmed, the choices are shown but cannot be taken.
  const TextStyle choiceStyle = needsConfirmation ? TextStyle::decent(14) : TextStyle::highlighted(16);
  // Enter takes what the sheet highlights: the group on (with its first preset), or the terms still to confirm.
  ActionableView* firstChoice = nullptr;
  const auto addChoice = [&alert, &firstChoice](ActionableView* choice) {
    addContentCell(*alert, choice);
    if (!firstChoice) firstChoice = choice;
  };
  if (hasPresets) {
    // The pairs put the description first for sorting, since the group keeps its presets by id.
    // The order compares character codes, so "Zoo" stands before "apple"; equal descriptions stay
    // as the group lists them.
    std::vector<std::pair<QString, QString>> presets;  // description, preset id
    for (const auto& [presetId, preset] : group->contentFlagPresets) presets.emplace_back(preset.description, presetId);
    std::stable_sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [description, presetId] : presets) {
      addChoice(rowCell(homeViewText(QStringLiteral("groupPresetFormat")).arg(description), choiceStyle,
                        [group, presetId, licenseId, continuation] {
                          selectGroupPreset(group, presetId, licenseId, continuation);
                        }));
    }
  } else {
    addChoice(rowCell(homeViewText(QStringLiteral("groupEnabled")), choiceStyle,
                      [group, licenseId, continuation] { enableGroupSubscription(group, licenseId, continuation); }));
  }
  // There is always a first choice here: presets are offered only if at least one exists, and
  // otherwise the single enabling row was added.
  if (!needsConfirmation) alert->setPreferredAction(firstChoice);
  // Turning a group off destroys nothing, and the way out is no warning either: neither is red.
  addContentCell(
      *alert, rowCell(homeViewText(QStringLiteral("groupDisabled")), TextStyle::regular(14),
                      [group, licenseId, continuation] { disableGroupSubscription(group, licenseId, continuation); }));
  addCancelCell(*alert, [weak = weakSelf(), continuation] {
    // Going home is asked while the focus that raised the sheet is still pending, so it goes nowhere; giving that
    // focus up afterwards lets the home button work.
    if (const auto self = weak.lock())
      self->performChanges(false, true, [&self] { self->goToRootObject(false, false); });
    // Drops the pending selection. If it was the one from the start of the program,
    // dropPendingFocus also focuses the root object, so that the preview does not stay empty.
    continuation(false);
  });
  return CustomAlert::create(alert);
}

void MainPreviewManager::openGroupLicense(const std::shared_ptr<UserGroupServerData>& group, const QUrl& licenseUrl,
                                          const QString& licenseId, bool needsConfirmation,
                                          const Continuation& continuation) {
  const auto screen = delegate();
  if (!screen) return;
  screen->openBrowser(licenseUrl, needsConfirmation, [group, licenseId, continuation](bool confirmed) {
    // Leaving required terms without agreeing records nothing and gives no answer, so the
    // selection stays pending. Where no confirmation is required, closing the page is enough to
    // record the licence.
    if (!confirmed && group->isLicenseConfirmRequired()) return;
    group->confirmedLicenseId = licenseId;
    group->markChanged(false, true);
    // Confirming the terms does not turn the group on; the selection is given up. isGroupConfirmed
    // is untouched, so for a group not confirmed before, the next focus opens the sheet again, now
    // with the choices highlighted.
    continuation(false);
  });
}

void MainPreviewManager::selectGroupPreset(const std::shared_ptr<UserGroupServerData>& group, const QString& presetId,
                                           const QString& licenseId, const Continuation& continuation) {
  const auto filter = SettingsManager::shared()->playingFilter();
  // The filter and the group have to be up to date before the continuation runs, because it tests
  // the object against this very filter at once. A preset that excludes the object still ends with
  // the selection dropped.
  filter->performChanges(true, true, [&] {
    filter->setFlagPresetId(group->groupId(), presetId);
    filter->setGroupEnabled(group->groupId(), true);
    group->isGroupConfirmed = true;
    group->confirmedLicenseId = licenseId;
    group->markChanged(false, true);
  });
  continuation(true);
}

void MainPreviewManager::enableGroupSubscription(const std::shared_ptr<UserGroupServerData>& group,
                                                 const QString& licenseId, const Continuation& continuation) {
  const auto filter = SettingsManager::shared()->playingFilter();
  filter->performChanges(true, true, [&] {
    // Turning the whole group on also removes a preset chosen earlier, which would otherwise go on
    // narrowing what is played.
    filter->setFlagPresetId(group->groupId(), std::nullopt);
    filter->setGroupEnabled(group->groupId(), true);
    group->isGroupConfirmed = true;
    group->confirmedLicenseId = licenseId;
    group->markChanged(false, true);
  });
  continuation(true);
}

void MainPreviewManager::disableGroupSubscription(const std::shared_ptr<UserGroupServerData>& group,
                                                  const QString& licenseId, const Continuation& continuation) {
  const auto filter = SettingsManager::shared()->playingFilter();
  // The licence is noted but isGroupConfirmed is not set, so a group that was never confirmed is
  // asked about again the next time one of its objects is focused.
  filter->performChanges(true, true, [&] {
    filter->setFlagPresetId(group->groupId(), std::nullopt);
    filter->setGroupEnabled(group->groupId(), false);
    group->confirmedLicenseId = licenseId;
    group->markChanged(false, true);
  });
  continuation(false);
}

// Language selection

void MainPreviewManager::showLanguageSelection(bool noCommonLanguages) {
  const auto settings = SettingsManager::shared();
  QStringList languageIds;
  for (const auto& language : settings->languages()) languageIds.append(language.id);
  const auto objectLanguages = presentedObjectLanguages();
  const auto filter = settings->playingFilter();
  enqueueCustomAlert(languageSelectionAlertId,
                     [self = weakSelf().lock(), noCommonLanguages, settings, languageIds, objectLanguages, filter] {
                       // The languages of the object and of the settings were taken when the
                       // choice was requested. The alternatives and the filter are read only now,
                       // so changes made while the sheet waited in the queue are included.
                       const auto lists = LanguageSelectionLists::make(
                           objectLanguages, languageIds, settings->alternativeLanguageIds(),
                           [&filter](const QString& id) { return filter->isLanguageEnabled(id); });
                       return self->makeLanguageSelectionAlert(noCommonLanguages, lists, objectLanguages);
                     });
}

// The three lists differ in what a press has to change: an enabled language only becomes the
// current one, a disabled one is first let through the filter, and a remaining one is also added
// to the alternatives.
std::shared_ptr<CustomAlert> MainPreviewManager::makeLanguageSelectionAlert(
    bool noCommonLanguages, const LanguageSelectionLists& lists,
    const std::set<std::optional<QString>>& objectLanguages) {
  auto* alert = new CustomAlertView(AlertStyle::alert,
                                    homeViewText(noCommonLanguages ? QStringLiteral("noCommonLanguagesTitle")
                                                                   : QStringLiteral("selectLanguageTitle")),
                                    std::nullopt);
  const auto addRow = [alert](const QString& id, const QString& formatKey, ActionableView::Handler handler) {
    auto* row = new LanguageSelectionAlertRowView();
    row->configure(languageFlagImage(id), homeViewText(formatKey).arg(SettingsManager::languageName(id)));
    alert->addContentRow(
        new BorderlessAlertRowView(std::vector<ActionableView*>{new ActionableView(row, true, std::move(handler))}));
  };
  for (const auto& id : lists.enabledIds)
    addRow(id, QStringLiteral("selectEnabledLangFormat"), [id] { setCurrentLanguage(id); });
  for (const auto& id : lists.disabledIds)
    addRow(id, QStringLiteral("selectDisabledLangFormat"), [id] { selectLanguage(id); });
  for (const auto& id : lists.remainingIds) {
    addRow(id, QStringLiteral("selectAlternativeLangFormat"),
           [objectLanguages, id] { selectAlternativeLanguage(objectLanguages, id); });
  }
  auto* cancel = rowCell(localizedString(QStringLiteral("cancel"), localizableTable), TextStyle::bold(14), nullptr);
  alert->addActionRow(new AlertActionRowView(std::vector<ActionableView*>{cancel}));
  alert->setCancelAction(cancel);
  return CustomAlert::create(alert);
}

void MainPreviewManager::setCurrentLanguage(const QString& languageId) {
  const auto settings = SettingsManager::shared();
  settings->setCurrentLanguageId(languageId);
  settings->markChanged(false, true);
}

void MainPreviewManager::selectLanguage(const QString& languageId) {
  const auto filter = SettingsManager::shared()->playingFilter();
  // The filter comes first, so that at the moment the language becomes current its content is no
  // longer filtered out.
  if (!filter->isLanguageEnabled(languageId))
    filter->performChanges(true, true, [&] { filter->setLanguageEnabled(languageId, true); });
  setCurrentLanguage(languageId);
}

void MainPreviewManager::selectAlternativeLanguage(const std::set<std::optional<QString>>& objectLanguages,
                                                   const QString& languageId) {
  const auto settings = SettingsManager::shared();
  QStringList ids = settings->alternativeLanguageIds();
  // The new language goes before the first alternative the object speaks, so that it is preferred to it.
  const auto spoken = std::find_if(ids.begin(), ids.end(),
                                   [&objectLanguages](const QString& id) { return objectLanguages.count(id) > 0; });
  // With alternatives en, fr, de and an object in fr and nl, choosing nl gives en, nl, fr, de. If
  // the object speaks none of the alternatives, the search ends behind the last one and the new
  // language is appended.
  ids.insert(spoken, languageId);
  settings->setAlternativeLanguageIds(std::move(ids));
  selectLanguage(languageId);
}

// Scanned codes

bool MainPreviewManager::checkCodeServerMode(bool isSandboxCode) {
  // True lets the caller go on with the code. False means the code is for the other server and is
  // dropped: the alert only offers the switch, and the code has to be scanned again afterwards.
  if (isSandboxCode == SettingsManager::shared()->isSandboxModeEnabled()) return true;
  if (const auto screen = delegate()) screen->closeCameraView();
  enqueueSequencedAlert(requestSandboxAlertId, [isSandboxCode] { return makeSandboxModeAlert(isSandboxCode); });
  return false;
}

// Into the sandbox only with the access code, as in the settings; back to the production server without.
std::shared_ptr<SequencedAlert> MainPreviewManager::makeSandboxModeAlert(bool isSandboxCode) {
  const QString title =
      isSandboxCode ? QStringLiteral("codeFromSandboxAlertTitle") : QStringLiteral("codeFromNonSandboxAlertTitle");
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizedString(title, settingsTable), localizedString(QStringLiteral("sandboxModeAlertMessage"), settingsTable),
      SequencedAlert::Style::alert);
  std::weak_ptr<SequencedAlert::TextField> codeField;
  if (isSandboxCode) {
    alert->addTextField([](SequencedAlert::TextField& field) {
      field.placeholder = localizedString(QStringLiteral("changeSandboxCodePlaceholder"), settingsTable);
      field.isSecureTextEntry = true;
      field.setText(QString());
    });
    // The field just added is the last one. The alert owns it, so the handler below keeps a weak
    // pointer, and a field that is gone by then counts as a wrong code.
    codeField = alert->textFields().back();
  }
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("cancel"), localizableTable),
                                                  SequencedAlert::Action::Style::cancel, nullptr));
  alert->addAction(SequencedAlert::Action::create(
      localizedString(QStringLiteral("ok"), localizableTable), SequencedAlert::Action::Style::defaultStyle,
      [isSandboxCode, codeField] {
        if (isSandboxCode) {
          const auto field = codeField.lock();
          if (!field || !SettingsManager::shared()->acceptsSandboxAccessCode(field->text().value_or(QString()))) {
            Log::print(QStringLiteral("Sandbox mode not switched on: the access code does not match"));
            return;
          }
        }
        switchServerMode(isSandboxCode);
      }));
  return alert;
}

// A change on its way may already be stored by the server: its answer has to reach the objects while the link that
// sent it is still there, or the object would go out again as new.
void MainPreviewManager::switchServerMode(bool isSandboxMode) {
  const auto link = ServerCommunicationManager::shared();
  if (const auto waiting = link->committingMessages().size())
    Log::print(QStringLiteral("Server switch waits for the answers to %1 change message(s)").arg(waiting));
  // The function captures the flag only and fetches the shared link again when it runs; a link
  // held by its own callback would keep itself alive.
  link->whenChangesAnswered([isSandboxMode] {
    const auto settings = SettingsManager::shared();
    // The mode is stored before anything is emptied, and the link is made anew only at the end,
    // when the objects, the preview and the saved settings have all left the old server.
    settings->setSandboxModeEnabled(isSandboxMode);
    settings->resetServerData();
    // What clearing keeps stays; the new server's copies replace the rest.
    ServerCommunicationManager::shared()->clearObjects();
    // A preview that was never made has nothing to forget, and asking for the shared one would
    // create it and focus a start object in the middle of the switch.
    if (const auto preview = SharedInstance<MainPreviewManager>::existing()) preview->forgetServer();
    // A crash before the next save would otherwise start in the old mode with the stores already emptied.
    settings->save();
    ServerCommunicationManager::recreateShared();
    PhysicalObjectsManager::shared()->refreshActivators();
    Log::print(isSandboxMode ? QStringLiteral("Switched to the sandbox server")
                             : QStringLiteral("Switched to the production server"));
  });
}

void MainPreviewManager::forgetServer() {
  _focusedObjectInfo.reset();
  _prevObjectInfos.clear();
  // Without this the first object from the new server would push the old one into the history,
  // since present adds whatever selection is stored here.
  _presentedObjectInfo.reset();
  if (exclusiveSpotInfo()) performChanges(false, false, [this] { leaveExclusiveSpot(); });
  // The header's back button follows the history.
  markChanged(false, true);
}

void MainPreviewManager::handleCommandCode(const QString& line) {
  if (const auto screen = delegate()) screen->closeCameraView();
  const QStringList prefixes = PhysicalObjectsManager::commandLinkPrefixes();
  // value gives an empty string when fewer than two prefixes are configured, where an index access
  // would be out of range.
  const auto link = CommandLink::parse(line, prefixes, prefixes.value(sandboxAdminPrefixIndex));
  if (!link) {
    // Only the kind is logged: a link may carry a login.
    Log::print(QStringLiteral("Scanned command link ignored: not a link of ours with a command and an argument"));
    return;
  }
  // A link either server could have made is taken as one of the server in use.
  if (link->isSandboxLink && !checkCodeServerMode(*link->isSandboxLink)) return;
  if (link->command == QLatin1String("activate") || link->command == QLatin1String("play")) {
    // The id names the object's file later on.
    if (!FileSystemManager::isSafeFileName(link->argument)) {
      Log::print(QStringLiteral("Scanned object link ignored: no usable object id"));
      return;
    }
    // Taken as a scan and not as a manual choice: it is counted, may raise the question about an
    // exclusive spot, starts playing, and is presented again even if the object is already on
    // screen. "activate" and "play" do the same.
    focusChosen(selection(link->argument, std::nullopt, false, true, true, true));
  } else if (link->command == QLatin1String("login")) {
    handleLoginCode(link->argument);
  } else if (link->command == QLatin1String("join")) {
    handleJoinCode(link->argument);
  }
}

void MainPreviewManager::handleLoginCode(const QString& argument) {
  // An argument of 40 characters splits into 32 for the hash and 8 for the address. With 32 or
  // fewer the address is empty, and the code is ignored, as it is when somebody is already logged
  // in.
  const QString passwordHash = argument.left(passwordHashLength);
  const QString email = argument.mid(passwordHashLength);
  const auto user = SettingsManager::shared()->userData();
  if (email.isEmpty() || email == user->email() || user->userId()) return;
  MainQueue::async([weak = weakSelf(), email, passwordHash, user] {
    if (const auto self = weak.lock()) self->showQrLoginRequest(email, passwordHash, user);
  });
}

void MainPreviewManager::showQrLoginRequest(const QString& email, const QString& passwordHash,
                                            const std::shared_ptr<UserServerData>& user) {
  enqueueSequencedAlert(QStringLiteral("LoginQrCode"), [weak = weakSelf(), email, passwordHash, user] {
    auto alert = SequencedAlert::alertControllerWithTitle(
        localizedString(QStringLiteral("qrCodeLoginAlertLabel"), settingsTable),
        localizedString(QStringLiteral("qrCodeLoginRequestFormat"), settingsTable).arg(email),
        SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(
        localizedString(QStringLiteral("yes"), localizableTable), SequencedAlert::Action::Style::defaultStyle,
        [weak, email, passwordHash, user] {
          const auto self = weak.lock();
          if (!self) return;
          // Nothing is sent before the user has said yes. The answer goes to a static method that
          // needs only the user data, so its alert appears even if the manager is gone by then.
          self->_dataRequest->userLogin(
              std::nullopt, email, passwordHash,
              [user](DataRequestStatus status, std::optional<QString> message, std::optional<QString>,
                     std::optional<QString>) { handleLoginResult(status, message, user); });
        }));
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("no"), localizableTable),
                                                    SequencedAlert::Action::Style::cancel, nullptr));
    return alert;
  });
}

// A refused login (a wrong or outdated code) is shown like a failed one: the user must learn that it did not work.
void MainPreviewManager::handleLoginResult(DataRequestStatus status, const std::optional<QString>& message,
                                           const std::shared_ptr<UserServerData>& user) {
  if (status == DataRequestStatus::success) {
    enqueueSequencedAlert(QStringLiteral("LoginSuccess"), [user] {
      // An account without a nickname is greeted by its e-mail address.
      const QString name = user->nickname().isEmpty() ? user->email() : user->nickname();
      auto alert = SequencedAlert::alertControllerWithTitle(
          localizedString(QStringLiteral("loginWelcomeAlertFormat"), settingsTable).arg(name), QString(),
          SequencedAlert::Style::alert);
      alert->addAction(okAction());
      return alert;
    });
  } else if (status == DataRequestStatus::failed || status == DataRequestStatus::damaged) {
    enqueueSequencedAlert(QStringLiteral("LoginError"), [message] {
      auto alert = SequencedAlert::alertControllerWithTitle(
          localizedString(QStringLiteral("loginErrorAlertLabel"), settingsTable), message.value_or(QString()),
          SequencedAlert::Style::alert);
      alert->addAction(okAction());
      return alert;
    });
  }
}

void MainPreviewManager::handleJoinCode(const QString& groupId) {
  const auto user = SettingsManager::shared()->userData();
  // Only a logged-in user can join, and only an id of exactly the expected length is worth a
  // request. Any other code ends here without a message.
  if (!user->userId() || groupId.size() != groupIdLength) return;
  if (user->isMemberOf(groupId)) {
    const auto group = (*WorldServerData::shared()->groups())[groupId];
    if (!group) return;
    MainQueue::async([weak = weakSelf(), group] {
      if (const auto self = weak.lock()) self->showAlreadyMemberAlert(group);
    });
    return;
  }
  _dataRequest->getGroupData(groupId, [weak = weakSelf()](DataRequestStatus, std::optional<QString>,
                                                          std::shared_ptr<UserGroupServerData> group) {
    const auto self = weak.lock();
    // The group decides, not the status: without its data there is no name to show in the
    // question, so nothing is asked.
    if (self && group) self->showJoinGroupRequest(group);
  });
}

void MainPreviewManager::requestObjectForCode(const QString& code) {
  if (const auto screen = delegate()) screen->closeCameraView();
  // A filter of its own, with all groups and languages let through, so that the user's playing
  // filter does not hide the object from this search. The object found still has to pass that
  // filter, and the group question, once it is focused.
  const auto filter =
      FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::enabled);
  filter->setForeignCode(code);
  _dataRequest->getObjectList(codePointedRequestName, filter, 1,
                              [weak = weakSelf(), code](DataRequestStatus status, std::optional<QString>,
                                                        DataRequestProtocol::ObjectInfos objects) {
                                const auto self = weak.lock();
                                // A failed request ends silently. The alert for an unknown code,
                                // with its offer to make an object, is kept for an answer that
                                // succeeded and was empty.
                                if (!self || status != DataRequestStatus::success) return;
                                // The list may hold more than the one entry asked for; the server ranks the best match
                                // highest.
                                const auto best = std::max_element(
                                    objects.begin(), objects.end(),
                                    [](const auto& a, const auto& b) { return a.second.rank < b.second.rank; });
                                // With ranks 2, 7 and 5 the second entry is taken; for equal ranks
                                // it is the first of them. An empty list gives the end iterator
                                // and leads on to the alert.
                                if (best != objects.end()) {
                                  self->focusChosen(selection(best->first, std::nullopt, false, true, true, true));
                                  return;
                                }
                                MainQueue::async([weak, code] {
                                  if (const auto later = weak.lock()) later->showNoObjectForCodeAlert(code);
                                });
                              });
}

void MainPreviewManager::showNoObjectForCodeAlert(const QString& code) {
  enqueueSequencedAlert(QStringLiteral("UnknownCode"), [weak = weakSelf(), code] {
    auto alert = SequencedAlert::alertControllerWithTitle(homeViewText(QStringLiteral("unknownCodeAlertLabel")),
                                                          QString(), SequencedAlert::Style::alert);
    const auto settings = SettingsManager::shared();
    const auto userId = settings->userData()->userId();
    const bool mayRecord =
        Permissions::shared()->microphoneAuthorizationStatus() == Permissions::AuthorizationStatus::authorized;
    // Making an object is offered only to a logged-in user who may create objects and has already
    // granted the microphone. Otherwise the alert has nothing but cancel. This is checked when the
    // alert is built, not when the code was scanned.
    if (mayRecord && settings->isObjectCreationAllowed() && userId) {
      alert->addAction(SequencedAlert::Action::create(homeViewText(QStringLiteral("createObjectForCode")),
                                                      SequencedAlert::Action::Style::defaultStyle,
                                                      [weak, userId = *userId, code] {
                                                        if (const auto self = weak.lock())
                                                          self->createOwnObjectForCode(userId, code);
                                                      }));
    }
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("cancel"), localizableTable),
                                                    SequencedAlert::Action::Style::cancel, nullptr));
    return alert;
  });
}

void MainPreviewManager::createOwnObjectForCode(const QString& userId, const QString& code) {
  const auto object = PhysicalObjectsManager::shared()->createOwnObject(ObjectData::ObjectClass::undefined, userId);
  if (!object) return;
  const auto activator = ActivatorLocalData::initCodeActivator(code);
  activator->setTagValue(TaggableData::creatorIdKey, userId);
  // Inside a spot the new activator is tied to that spot's object.
  if (const auto spot = exclusiveSpotInfo())
    activator->setTagValue(ActivatorData::activationObjectIdKey, spot->objectId);
  // The object was made only to carry this code. If it does not take the activator, it is removed
  // again, so that no object without a code is left behind.
  if (!object->addNewActivator(activator)) {
    WorldLocalData::shared()->removeObject(object->objectId());
    Log::print(QStringLiteral("No object made for the code: the new object takes no activator"));
    return;
  }
  // Set before the focus, because isLocked reads it: the author must not be stopped by a lock on
  // the object just created.
  object->setWasUnlocked(true);
  object->markOpened();
  focus(selection(object->objectId(), std::nullopt, false, false, true));
  // Comes after the focus, which may already have presented the object, so that the editor opens
  // in silence.
  AudioDataManager::shared()->stop();
  if (const auto screen = delegate()) screen->openObjectEditor(object);
}

// Joining a group

void MainPreviewManager::showAlreadyMemberAlert(const std::shared_ptr<UserGroupServerData>& group) {
  enqueueSequencedAlert(joinGroupAlreadyMemberAlertId, [group] {
    auto alert = SequencedAlert::alertControllerWithTitle(
        localizedString(QStringLiteral("joinGroupAlertLabel"), settingsTable),
        localizedString(QStringLiteral("alreadyGroupMemberFormat"), settingsTable).arg(group->nameAndAccessText()),
        SequencedAlert::Style::alert);
    alert->addAction(okAction());
    return alert;
  });
}

void MainPreviewManager::showJoinGroupRequest(const std::shared_ptr<UserGroupServerData>& group) {
  enqueueSequencedAlert(joinGroupAlertId, [weak = weakSelf(), group] {
    auto alert = SequencedAlert::alertControllerWithTitle(
        localizedString(QStringLiteral("joinGroupAlertLabel"), settingsTable),
        localizedString(QStringLiteral("joinGroupRequestFormat"), settingsTable).arg(group->nameAndAccessText()),
        SequencedAlert::Style::alert);
    alert->addTextField([](SequencedAlert::TextField& field) {
      field.placeholder = localizedString(QStringLiteral("joinGroupReasonPlaceholder"), settingsTable);
      field.setText(QString());
    });
    alert->addAction(SequencedAlert::Action::create(
        localizedString(QStringLiteral("yes"), localizableTable), SequencedAlert::Action::Style::defaultStyle,
        [weak, group, reasonField = std::weak_ptr(alert->textFields().back())] {
          const auto self = weak.lock();
          const auto field = reasonField.lock();
          if (self && field && field->text()) self->sendJoinRequest(group, *field->text());
        }));
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("no"), localizableTable),
                                                    SequencedAlert::Action::Style::cancel, nullptr));
    return alert;
  });
}

void MainPreviewManager::sendJoinRequest(const std::shared_ptr<UserGroupServerData>& group, const QString& reason) {
  // The answer needs nothing from the manager and is handled by a static method, so the user
  // learns the result even if the preview has gone.
  _dataRequest->joinGroup(group->groupId(), reason, [](DataRequestStatus status, std::optional<QString> message) {
    handleJoinResult(status, message);
  });
}

void MainPreviewManager::handleJoinResult(DataRequestStatus status, const std::optional<QString>& message) {
  if (status == DataRequestStatus::success) {
    enqueueSequencedAlert(joinGroupSentAlertId, [] {
      auto alert = SequencedAlert::alertControllerWithTitle(
          localizedString(QStringLiteral("joinRequestSentLabel"), settingsTable), QString(),
          SequencedAlert::Style::alert);
      alert->addAction(okAction());
      return alert;
    });
  } else if (status == DataRequestStatus::failed) {
    enqueueSequencedAlert(joinGroupFailedAlertId, [message] {
      auto alert = SequencedAlert::alertControllerWithTitle(
          localizedString(QStringLiteral("joinErrorAlertLabel"), settingsTable), message.value_or(QString()),
          SequencedAlert::Style::alert);
      alert->addAction(okAction());
      return alert;
    });
  }
}
