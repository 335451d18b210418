/*
 * Works out which actions the selected own objects allow and carries them out on the local world
 * and the server link. The selected ids, narrowed to those the tab shows, are resolved to live
 * objects and counted by right and sync state; the counts then pick the header buttons. The
 * objectsTo methods narrow a list to what one action may take, and the action methods mostly use
 * the list as given, while clearing narrows it once more. Merging asks the download scheduler for
 * absent source files before it touches the world.
 */
#include "ui/ownobjects/WorldDataViewModel.h"

#include "core/Localization.h"
#include "model/AccessRightsProtocol.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "ui/settings/SelectionManager.h"

#include <algorithm>

namespace {

using FilterType = FilterData::FilterType;

// The kinds a user sets on purpose; roles, target types and beacons come with a screen, not from the user.
constexpr FilterType countedFilterTypes[] = {
    FilterType::enabledOnlyFlag, FilterType::favouriteOnlyFlag, FilterType::activationTime,
    FilterType::location,        FilterType::objectClass,       FilterType::activationObject,
    FilterType::relatedObject,   FilterType::parentObject,      FilterType::language,
    FilterType::contentFlags,    FilterType::accessingTime,     FilterType::creationTime,
    FilterType::recordingDuration, FilterType::creators,        FilterType::groups,
    FilterType::search,          FilterType::foreignCode};

// A favourite button is added only while at most this many others are there. A nonempty selection
// cannot be both all favourite and without favourites, so at most one follows and such a header
// ends at four.
constexpr int maximumButtonsBeforeFavourites = 3;

bool isEditingEnabled() { return SettingsManager::shared()->isEditingEnabled(); }

// Keeps the given order and copies only the shared pointers, so an action on the result changes
// the live objects.
template <class Keep>
WorldDataViewModel::Objects keepObjects(const WorldDataViewModel::Objects& objects, Keep keep) {
  WorldDataViewModel::Objects kept;
  std::copy_if(objects.begin(), objects.end(), std::back_inserter(kept), keep);
  return kept;
}

QString quoted(const QString& name) { return QStringLiteral("“%1”").arg(name); }

// The own filter's value, else its master's own; unset counts as off.
bool showsFavouritesOnly(const FilterData& filter) {
  // Tests whether a value is set, not what it is: an own value of false wins over a master that
  // says true.
  if (filter.ownFavouriteOnly()) return *filter.ownFavouriteOnly();
  const auto master = filter.masterData();
  return master && master->ownFavouriteOnly().value_or(false);
}

}  // namespace

std::optional<WorldDataViewModel::TabIndex> WorldDataViewModel::tabIndex(int rawValue) {
  // The check has to come before the cast, since an enum class takes any int: 3 or -1 would become
  // a tab that does not exist. The bounds must follow the values of TabIndex.
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return static_cast<TabIndex>(rawValue);
}

std::shared_ptr<WorldDataViewModel::TableFilter> WorldDataViewModel::TableFilter::create() {
  // The constructor is private and out of reach for std::make_shared, hence the plain new inside a
  // member.
  return std::shared_ptr<TableFilter>(new TableFilter());
}

// A kind that is not listed is refused, so a new FilterType stays unavailable on this screen until
// it is added here.
bool WorldDataViewModel::TableFilter::supportsFilterType(FilterType kind) const {
  switch (kind) {
    case FilterType::location:
    case FilterType::objectClass:
    case FilterType::parentObject:
    case FilterType::accessingTime:
    case FilterType::creators:
    case FilterType::groups:
    case FilterType::search:
      return true;
    default:
      return false;
  }
}

WorldDataViewModel::WorldDataViewModel() : _filter(TableFilter::create()), _selectionManager(SelectionManager::create()) {}

QSet<QString> WorldDataViewModel::selectedShownIds() const {
  const auto& selected = _selectionManager->selectedIds();
  // intersect changes the set it is called on, so it works on a copy and the selection keeps its
  // hidden ids: with a, b, c selected and b, c, d shown the result is b and c. An unset optional
  // lets every id through, an empty set none.
  return _shownObjectIds ? QSet<QString>(selected).intersect(*_shownObjectIds) : selected;
}

WorldDataViewModel::Objects WorldDataViewModel::collectSelectedObjects() const {
  Objects selected;
  const QSet<QString> ids = selectedShownIds();
  if (ids.isEmpty()) return selected;
  WorldLocalData::shared()->forEachObject(false, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    // Objects of another class fail the cast and are left out, as are ids without an object in the
    // world, so the result may be shorter than the set of ids.
    auto local = std::dynamic_pointer_cast<ObjectLocalData>(object);
    if (local && ids.contains(local->objectId())) selected.push_back(std::move(local));
  });
  return selected;
}

int WorldDataViewModel::syncState(const std::shared_ptr<ObjectLocalData>& object) {
  return ServerCommunicationManager::shared()->syncState(object);
}

bool WorldDataViewModel::mayChange(const ObjectLocalData& object) {
  const auto rights = object.currentUserRights();
  // An object without rights for the current user counts as not changeable.
  return isEditingEnabled() && rights && (rights->canEdit() || rights->canExtend());
}

bool WorldDataViewModel::mayRemove(const ObjectLocalData& object) {
  const auto rights = object.currentUserRights();
  return isEditingEnabled() && rights && rights->canRemove();
}

// Pending is counted only among editable objects, so it never exceeds editable, nor editable
// selected. Of three objects, two editable with changes to send and one without rights, it makes
// selected 3, editable 2, pending 2. An object being sent has state 2 and is not pending. The
// editing setting is left to the caller.
WorldDataViewModel::SelectionCounts WorldDataViewModel::countSelectedObjects() const {
  SelectionCounts counts;
  for (const auto& object : collectSelectedObjects()) {
    const auto rights = object->currentUserRights();
    if (rights && (rights->canEdit() || rights->canExtend())) {
      ++counts.editable;
      if (syncState(object) == 1) ++counts.pending;
    }
    ++counts.selected;
    if (rights && rights->canRemove()) ++counts.removable;
    if (object->isFavourite()) ++counts.favourite;
  }
  return counts;
}

QStringList WorldDataViewModel::headerButtonIdentifiers(TabIndex currentTab) const {
  QStringList buttons;
  const auto settings = SettingsManager::shared();
  if (!_selectionManager->multiSelectionMode()) {
    if (settings->isObjectCreationAllowed()) buttons << addObjectIdentifier;
    if (!showsFavouritesOnly(*_filter)) buttons << showFavouritesIdentifier;
    if (numberOfFiltersEnabled(*_filter) > 0) buttons << showAllIdentifier;
    return buttons;
  }
  const SelectionCounts counts = countSelectedObjects();
  // Must come before the comparisons below: with nothing selected, 0 == 0 would count as all
  // pending, all removable and all favourite.
  if (counts.selected == 0) return buttons;
  const bool allPending = counts.pending == counts.selected;
  if (settings->isEditingEnabled()) {
    // The editor opens one object.
    if (counts.selected == 1 && counts.editable == 1) buttons << editIdentifier;
    const QSet<QString> mergedIds = selectedShownIds();
    // Merging goes by the ids, not by the counts, and the world has the last word on whether they
    // fit together.
    if (currentTab == TabIndex::objects && mergedIds.size() > 1 && WorldLocalData::shared()->canMergeObjects(mergedIds))
      buttons << mergeIdentifier;
    // One pending object withholds removal from the whole selection. With one of two pending,
    // sending and reverting are not offered either, as those need all of them pending.
    if (counts.removable == counts.selected && counts.pending == 0) buttons << removeIdentifier;
    if (allPending) buttons << sendIdentifier << revertIdentifier;
  }
  // Stands outside the editing block: clearing is offered with editing switched off too, as long
  // as nothing is pending.
  if (counts.pending == 0) buttons << clearIdentifier;
  if (buttons.size() <= maximumButtonsBeforeFavourites) {
    // A mixed selection, say one favourite of two, gets neither button.
    if (counts.favourite == 0) buttons << favouriteOnIdentifier;
    if (counts.favourite == counts.selected) buttons << favouriteOffIdentifier;
  }
  return buttons;
}

// Each kind counts once, however many values it holds: a search text and four creators give 2.
int WorldDataViewModel::numberOfFiltersEnabled(const FilterData& filter) {
  return int(std::count_if(std::begin(countedFilterTypes), std::end(countedFilterTypes),
                           [&filter](FilterType kind) { return filter.isFilterTypeSetLocally(kind); }));
}

WorldDataViewModel::Objects WorldDataViewModel::objectsToPublish(const Objects& objects) {
  // State 1 leaves out objects with nothing to send as well as those being sent.
  return keepObjects(objects, [](const auto& object) { return syncState(object) == 1 && mayChange(*object); });
}

WorldDataViewModel::Objects WorldDataViewModel::objectsToRevert(const Objects& objects) {
  // Both actions share one rule, so a change to what may be published also changes what may be
  // reverted.
  return objectsToPublish(objects);
}

WorldDataViewModel::Objects WorldDataViewModel::objectsToClear(const Objects& objects) {
  const auto link = ServerCommunicationManager::shared();
  return keepObjects(objects, [&link](const auto& object) { return !link->keepsOnClearing(*object); });
}

WorldDataViewModel::Objects WorldDataViewModel::objectsToRemove(const Objects& objects) {
  return keepObjects(objects, [](const auto& object) {
    // State 0 means that an object with unsent changes has to be published or reverted before it
    // can be removed.
    return syncState(object) == 0 && !object->isToBeDeleted() && mayRemove(*object);
  });
}

ServerCommunicationManager::CommitResult WorldDataViewModel::publishObjects(const Objects& objects,
                                                                           const QString& comment) {
  // A vector of object pointers does not convert to a vector of sender pointers, so the elements
  // are converted one by one. Nothing is filtered here; narrowing with objectsToPublish is left to
  // the caller.
  const std::vector<std::shared_ptr<ServerChangeSenderProtocol>> senders(objects.begin(), objects.end());
  return ServerCommunicationManager::shared()->commitChanges(senders, comment);
}

std::optional<WorldLocalData::MergeRefusal> WorldDataViewModel::mergeObjects(const Objects& objects) {
  using Reason = WorldLocalData::MergeRefusal::Reason;
  // Only the sources are checked, since only their content is copied. This returns before the
  // world is touched, so the merge has to be called again once the files are there.
  if (auto waiting = awaitFilesToCopy(mergeSources(objects)); !waiting.empty())
    return WorldLocalData::MergeRefusal{Reason::filesMissing, std::move(waiting), {}};
  QSet<QString> ids;
  for (const auto& object : objects) ids.insert(object->objectId());
  const auto world = WorldLocalData::shared();
  std::optional<WorldLocalData::MergeRefusal> refusal;
  // The refusal leaves the block through the captured variable, which is read after performChanges
  // returns.
  world->performChanges(true, false, [&] {
    bool merged = false;
    refusal = world->mergeObjects(ids, merged);
  });
  return refusal;
}

QString WorldDataViewModel::mergeRefusalText(const WorldLocalData::MergeRefusal& refusal) {
  using Reason = WorldLocalData::MergeRefusal::Reason;
  const auto text = [](const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("ObjectDataView")); };
  // Without a default label the compiler can warn of a Reason that has no text here.
  switch (refusal.reason) {
    case Reason::editingDisabled: return text("mergeEditingOffText");
    case Reason::tooFew: return text("mergeTooFewText");
    case Reason::rightMissing: return text("mergeRightMissingFormat").arg(objectNames(refusal.objects));
    case Reason::severalMustStay: return text("mergeMustStayFormat").arg(objectNames(refusal.objects));
    case Reason::filesMissing: return filesMissingText(QStringLiteral("mergeFilesMissingFormat"), refusal.objects);
    case Reason::filesNotCopied: return text("mergeFilesNotCopiedFormat").arg(objectNames(refusal.objects));
    case Reason::conflict: return conflictText(refusal);
  }
  return {};
}

WorldDataViewModel::Objects WorldDataViewModel::mergeSources(const Objects& objects) {
  QSet<QString> ids;
  for (const auto& object : objects) ids.insert(object->objectId());
  return WorldLocalData::shared()->mergeSources(ids);
}

WorldDataViewModel::Objects WorldDataViewModel::awaitFilesToCopy(const Objects& objects) {
  const auto downloads = DownloadsManager::shared();
  // A reference, so the edits below reach the scheduler's own map.
  auto& priorities = downloads->priorityObjectsMap();
  bool prioritiesChanged = false;
  Objects lacking;
  for (const auto& object : objects) {
    const QString key = filesToCopyKey + object->objectId();
    if (!object->lacksFilesToCopy()) {
      // erase stands before the || so that it runs for each such object; the other way round, the
      // first change would skip it and leave later entries behind.
      prioritiesChanged = priorities.erase(key) > 0 || prioritiesChanged;
      continue;
    }
    lacking.push_back(object);
    // The key is made from the object id, so asking again for the same object replaces its entry
    // instead of adding one.
    priorities[key] = DownloadsManager::PriorityObjectInfo::create(object->objectId(), 0.0,
                                                                   DownloadsManager::DownloadMode::objectAllData);
    prioritiesChanged = true;
    // A file that waits after failures is asked for at once: the author asks for it now.
    downloads->askAgainForObject(object->objectId());
  }
  // The scheduler is told once for the whole batch, and not at all if no entry was set or erased.
  if (prioritiesChanged) downloads->updateObjectLists();
  return lacking;
}

QString WorldDataViewModel::filesMissingText(const QString& formatKey, const Objects& objects) {
  // The format behind the key needs a %1 place for the names.
  return localizedString(formatKey, QStringLiteral("ObjectDataView")).arg(objectNames(objects));
}

// Overview texts A and B give “A”, “B”; an empty list gives an empty string.
QString WorldDataViewModel::objectNames(const Objects& objects) {
  QStringList names;
  for (const auto& object : objects) names.append(quoted(object->displayText(TaggableData::DisplayType::overview, std::nullopt)));
  return names.join(QStringLiteral(", "));
}

// Names the item both would hold, and the objects: the target that holds it and the source it comes from.
QString WorldDataViewModel::conflictText(const WorldLocalData::MergeRefusal& refusal) {
  // Read without a check, so this may be called only for a refusal that carries a conflict and at
  // least one object.
  const auto& conflict = *refusal.conflict;
  const bool activator = conflict.kind == ObjectLocalData::MergeConflict::Kind::activator;
  const QString format = localizedString(activator ? QStringLiteral("mergeActivatorTakenFormat")
                                                   : QStringLiteral("mergeEntryTakenFormat"),
                                         QStringLiteral("ObjectDataView"));
  const QString item = quoted(conflict.item->displayText(TaggableData::DisplayType::overview, std::nullopt));
  // All three places are filled in one call, so a %2 inside an object's name stays as it is;
  // chained calls would replace it.
  return format.arg(objectNames({refusal.objects.front()}), item, objectNames({refusal.objects.back()}));
}

// Asked again at the user's answer: a change published meanwhile may be held back for approval by now.
void WorldDataViewModel::clearObjects(const Objects& objects) {
  ServerCommunicationManager::removeLocalObjects(objectsToClear(objects));
}

void WorldDataViewModel::removeObjects(const Objects& objects) {
  for (const auto& object : objects) {
    // Skipping marked objects keeps markChanged to one call per object, even if the list names it
    // twice.
    if (object->isToBeDeleted()) continue;
    object->setToBeDeleted(true);
    object->markChanged(false, true);
  }
}

void WorldDataViewModel::revertObjects(const Objects& objects) {
  const std::vector<std::shared_ptr<ServerChangeSenderProtocol>> senders(objects.begin(), objects.end());
  ServerCommunicationManager::shared()->cancelCommits(senders);
}

void WorldDataViewModel::setFavourite(const Objects& objects, bool isFavourite) {
  // Asks for neither rights nor the editing setting, just as the header offers the favourite
  // buttons outside its editing block.
  for (const auto& object : objects) object->setFavourite(isFavourite);
}

void WorldDataViewModel::showFavourites() { _filter->setFavouriteOnly(true); }

void WorldDataViewModel::showAll() { _filter->resetAll(); }

void WorldDataViewModel::setSearchText(const QString& text) {
  // The explicit optional is needed because std::nullopt and a QString have no common type for the
  // two branches.
  _filter->setSearchText(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}
