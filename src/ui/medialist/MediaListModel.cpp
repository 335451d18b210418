/*
 * Mirrors an object's media entries as a two-level list, decides which actions a row or a
 * selection offers, and carries out adding, cloning, ordering and deleting. reload builds the tree
 * from the container. Index paths address that tree: row 0 is a section's top entry, row n its
 * child n - 1. The nodes hold their entries weakly, so a row can outlive its entry and lookups may
 * return null. Of the changes, moveRow reloads the tree and deleteEntries trims it; the others
 * leave it as it was.
 */
#include "ui/medialist/MediaListModel.h"

#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/Log.h"
#include "settings/SettingsManager.h"

#include <algorithm>
#include <set>

namespace {

bool entryMayEdit(const MediaEntryData& entry) { return entry.currentUserHolds(&AccessRightsProtocol::canEdit); }

}  // namespace

// Null without an object, without a container, or when the container is not a local one; callers
// have to allow for that.
std::shared_ptr<MediaContainerLocalData> MediaListModel::container() const {
  const auto edited = object();
  return edited ? std::dynamic_pointer_cast<MediaContainerLocalData>(edited->mediaContainer()) : nullptr;
}

bool MediaListModel::editingEnabled() { return SettingsManager::shared()->isEditingEnabled(); }

// No parent id asks for the top-level entries, a given one for the children of that entry.
QStringList MediaListModel::orderedIds(const std::optional<QString>& parentId) const {
  const auto media = container();
  if (!media) return {};
  return media->orderedMediaEntries(std::nullopt, nullptr, parentId, std::nullopt, std::nullopt, std::nullopt);
}

// Selected rows are index paths into the old tree, so they go with it. Open sections are not
// remembered: new ones start open in selection mode and closed otherwise.
void MediaListModel::reload() {
  _mediaList.clear();
  _selectedRows.clear();
  const auto media = container();
  if (!media) return;
  const auto localEntry = [&media](const QString& mediaId) {
    return std::dynamic_pointer_cast<MediaEntryLocalData>(media->mediaEntry(mediaId));
  };
  for (const QString& mediaId : orderedIds(std::nullopt)) {
    const auto entry = localEntry(mediaId);
    // A top entry that is not local is skipped together with its children.
    if (!entry) continue;
    auto node = std::make_shared<ListEntry>(ListEntry{mediaId, EntryType::parent, entry, {}, _selectionMode});
    for (const QString& childId : orderedIds(mediaId)) {
      if (const auto child = localEntry(childId))
        node->subs.push_back(std::make_shared<ListEntry>(ListEntry{childId, EntryType::child, child, {}, false}));
    }
    _mediaList.push_back(std::move(node));
  }
}

// A closed section shows only its top entry; an open one with three children has four rows. A
// section out of range has none.
int MediaListModel::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  const auto& node = _mediaList[static_cast<size_t>(section)];
  return node->isOpen ? 1 + static_cast<int>(node->subs.size()) : 1;
}

// Finds a child even while its section is closed: row 2 is subs[1] whether it is shown or not.
// Paths out of range give null.
std::shared_ptr<MediaListModel::ListEntry> MediaListModel::node(const IndexPath& indexPath) const {
  if (indexPath.section < 0 || indexPath.section >= numberOfSections() || indexPath.row < 0) return nullptr;
  const auto& top = _mediaList[static_cast<size_t>(indexPath.section)];
  if (indexPath.row == 0) return top;
  const auto index = static_cast<size_t>(indexPath.row - 1);
  return index < top->subs.size() ? top->subs[index] : nullptr;
}

std::shared_ptr<MediaEntryLocalData> MediaListModel::entry(const IndexPath& indexPath) const {
  const auto found = node(indexPath);
  return found ? found->entryData.lock() : nullptr;
}

// No value means that the row has nothing to expand: it is a child, has no children or does not
// exist.
std::optional<bool> MediaListModel::expandedState(const IndexPath& indexPath) const {
  const auto found = node(indexPath);
  if (!found || indexPath.row != 0 || found->subs.empty()) return std::nullopt;
  return found->isOpen;
}

// Selection mode opens every section so that children can be picked, and leaving it closes them
// all. The selection is dropped either way, even if the mode stays the same.
void MediaListModel::setSelectionMode(bool on) {
  _selectionMode = on;
  _selectedRows.clear();
  for (const auto& top : _mediaList) top->isOpen = on;
}

void MediaListModel::setSelected(const IndexPath& indexPath, bool selected) {
  const auto found = std::find(_selectedRows.begin(), _selectedRows.end(), indexPath);
  if (!selected) {
    if (found != _selectedRows.end()) _selectedRows.erase(found);
    return;
  }
  // A row is added once, only in selection mode and only if it exists; deselecting above works in
  // either mode.
  if (_selectionMode && found == _selectedRows.end() && node(indexPath)) _selectedRows.push_back(indexPath);
}

bool MediaListModel::isSelected(const IndexPath& indexPath) const {
  return std::find(_selectedRows.begin(), _selectedRows.end(), indexPath) != _selectedRows.end();
}

// Entries come in the order in which their rows were picked, not in list order. Rows whose entry
// is gone are left out.
MediaListModel::Entries MediaListModel::selectedMediaEntries() const {
  Entries entries;
  for (const IndexPath& indexPath : _selectedRows) {
    if (auto selected = entry(indexPath)) entries.push_back(std::move(selected));
  }
  return entries;
}

void MediaListModel::setExpanded(const QString& mediaId, bool open) {
  // Sections stay as setSelectionMode left them until the mode ends.
  if (_selectionMode) return;
  for (const auto& top : _mediaList) {
    if (top->mediaId == mediaId) top->isOpen = open;
  }
}

bool MediaListModel::spoken(const MediaEntryData& entry) { return entry.mediaType() == MediaType::speak; }

bool MediaListModel::mayAdd(const std::optional<QString>& parentId) const {
  const auto edited = object();
  if (!edited || !container() || !editingEnabled()) return false;
  if (!parentId) return edited->currentUserHolds(&AccessRightsProtocol::canExtend);
  const auto parent = container()->mediaEntry(*parentId);
  // A parent that has a parent itself is refused, which keeps the tree at two levels.
  return parent && !parent->parentSoundtrackId() && parent->currentUserHolds(&AccessRightsProtocol::canExtend);
}

// Without a usable selection the header offers at most adding a top-level entry. Two children of
// one parent that the user may edit and remove give edit, order and remove; with an equally
// permitted top-level entry picked as well there are two groups, and only edit remains.
std::vector<MediaListModel::HeaderButton> MediaListModel::headerButtons() const {
  const auto selected = selectedMediaEntries();
  if (!_selectionMode || selected.empty()) {
    if (mayAdd(std::nullopt)) return {HeaderButton::addEntry};
    return {};
  }
  const bool editing = editingEnabled();
  // One entry without the right takes the button away for the whole selection. Play and order look
  // at counts and groups only; orderEntries checks the rights itself.
  bool mayEdit = editing;
  bool mayRemove = editing;
  int spokenCount = 0;
  std::set<std::optional<QString>> parents;
  for (const auto& entry : selected) {
    mayEdit = mayEdit && entryMayEdit(*entry);
    mayRemove = mayRemove && entry->currentUserHolds(&AccessRightsProtocol::canRemove);
    if (spoken(*entry)) ++spokenCount;
    // The top-level entries form one group of their own.
    parents.insert(entry->tagValue(MediaEntryData::parentSoundtrackKey));
  }
  const size_t groups = parents.size();
  std::vector<HeaderButton> buttons;
  if (mayEdit) buttons.push_back(HeaderButton::edit);
  if (selected.size() == 1 && spokenCount == 1) buttons.push_back(HeaderButton::play);
  if (selected.size() >= 2 && groups == 1) buttons.push_back(HeaderButton::order);
  if (mayRemove && groups == 1) buttons.push_back(HeaderButton::remove);
  return buttons;
}

// Falls back to the default id when there is no object or it names no avatar.
QString MediaListModel::mainAvatarId() const {
  const auto edited = object();
  const auto named = edited ? edited->tagValue(ObjectData::avatarMediaIdTag) : std::nullopt;
  return named.value_or(ObjectData::defaultAvatarMediaId);
}

// The copy lands beside its source, so the right to extend is asked of whatever will receive it:
// the parent entry or, for a top-level entry, the object.
bool MediaListModel::mayClone(const MediaEntryLocalData& entry) const {
  if (const auto parent = entry.parentSoundtrack()) return parent->currentUserHolds(&AccessRightsProtocol::canExtend);
  const auto edited = object();
  return edited && edited->currentUserHolds(&AccessRightsProtocol::canExtend);
}

// The choice is stored in the object, hence the edit right on the object and not on the entry.
// Only a top-level avatar that is not already the main one qualifies.
bool MediaListModel::offersMainAvatar(const MediaEntryLocalData& entry) const {
  const auto edited = object();
  return edited && !entry.tagValue(MediaEntryData::parentSoundtrackKey) &&
         edited->currentUserHolds(&AccessRightsProtocol::canEdit) &&
         entry.tagValue(MediaEntryData::mediaTypeKey) == MediaEntryData::rawValue(MediaType::avatar) &&
         mainAvatarId() != entry.mediaId();
}

std::vector<MediaListModel::RowAction> MediaListModel::leadingActions(const IndexPath& indexPath) const {
  const auto swiped = entry(indexPath);
  if (!swiped || !object() || !editingEnabled()) return {};
  std::vector<RowAction> actions;
  if (entryMayEdit(*swiped)) actions.push_back(RowAction::edit);
  if (mayClone(*swiped)) actions.push_back(RowAction::clone);
  if (offersMainAvatar(*swiped)) actions.push_back(RowAction::setMainAvatar);
  // Only top-level entries can take children, matching the limit in mayAdd.
  if (!swiped->tagValue(MediaEntryData::parentSoundtrackKey) &&
      swiped->currentUserHolds(&AccessRightsProtocol::canExtend))
    actions.push_back(RowAction::add);
  return actions;
}

// Only the entry's own right counts here. deleteEntries also asks the children, so a removal
// offered on a row can still be turned down.
std::vector<MediaListModel::RowAction> MediaListModel::trailingActions(const IndexPath& indexPath) const {
  const auto swiped = entry(indexPath);
  if (!swiped || !editingEnabled() || !swiped->currentUserHolds(&AccessRightsProtocol::canRemove)) return {};
  return {RowAction::remove};
}

// Null entries are dropped, and with editing switched off the result is empty.
MediaListModel::Entries MediaListModel::editableEntries(const Entries& entries) {
  Entries editable;
  if (!editingEnabled()) return editable;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(editable),
               [](const auto& entry) { return entry && entryMayEdit(*entry); });
  return editable;
}

MediaListModel::OpenAction MediaListModel::openAction(const MediaEntryData& entry) {
  switch (entry.mediaType()) {
    case MediaType::avatar:
    case MediaType::plan:
    case MediaType::relatedObj:
    case MediaType::icon: return OpenAction::nothing;
    case MediaType::webLink:
      return entry.tagValue(MediaEntryData::linkUrlKey) ? OpenAction::openLink : OpenAction::nothing;
    case MediaType::speak:
    case MediaType::textDoc: return OpenAction::play;
  }
  return OpenAction::nothing;
}

// Removing an entry takes its children along, so one child that may not be removed protects the
// parent too. The container must exist; deleteEntries makes sure of it before calling.
bool MediaListModel::mayRemoveWithChildren(const MediaEntryLocalData& entry) const {
  if (!entry.currentUserHolds(&AccessRightsProtocol::canRemove)) return false;
  const auto media = container();
  for (const QString& childId : media->mediaEntries(std::nullopt, false)) {
    const auto child = media->mediaEntry(childId);
    if (child && child->parentSoundtrackId() == entry.mediaId() &&
        !child->currentUserHolds(&AccessRightsProtocol::canRemove))
      return false;
  }
  return true;
}

QStringList MediaListModel::mediaIds(const std::vector<IndexPath>& indexPaths) const {
  QStringList ids;
  for (const IndexPath& indexPath : indexPaths) {
    if (const auto found = node(indexPath)) ids.append(found->mediaId);
  }
  return ids;
}

bool MediaListModel::deleteEntries(const QStringList& mediaIds) {
  const auto edited = object();
  const auto media = container();
  if (!edited || !media || !editingEnabled()) return false;
  // Rights are settled for all ids before the change starts. A refused id is logged and skipped,
  // and the others still go.
  Entries doomed;
  for (const QString& mediaId : mediaIds) {
    auto found = std::dynamic_pointer_cast<MediaEntryLocalData>(media->mediaEntry(mediaId));
    if (!found || !mayRemoveWithChildren(*found)) {
      Log::print(QStringLiteral("Media list: entry %1 is not removed").arg(mediaId));
      continue;
    }
    doomed.push_back(std::move(found));
  }
  bool removed = false;
  edited->performChanges(false, true, [&] {
    for (const auto& entry : doomed) {
      // A soundtrack without its entry could neither be listed nor reached again.
      for (const QString& childId : media->mediaEntries(std::nullopt, false)) {
        const auto child = media->mediaEntry(childId);
        if (child && child->parentSoundtrackId() == entry->mediaId()) media->removeMediaEntry(childId);
      }
      // The removal stands before the "or" so that it runs for each entry; the other way round it
      // would be skipped after the first success. If a parent and its child are both listed, the
      // child may already have gone with the parent, and the earlier success still counts.
      removed = media->removeMediaEntry(entry->mediaId()) || removed;
      removeListEntry(entry->mediaId());
    }
  });
  // Removed rows shift the ones after them, so the old index paths would point at other entries.
  _selectedRows.clear();
  return removed;
}

// The id may belong to either level, so both are searched.
void MediaListModel::removeListEntry(const QString& mediaId) {
  std::erase_if(_mediaList, [&](const auto& top) { return top->mediaId == mediaId; });
  for (const auto& top : _mediaList)
    std::erase_if(top->subs, [&](const auto& sub) { return sub->mediaId == mediaId; });
}

// Links the entries in the given order. For A, B, C: A gets no previous and B as next, B gets A
// and C, C gets B and no next. Each value is written only if the entry allows it.
void MediaListModel::chainEntries(const Entries& entries) {
  const auto media = container();
  std::set<QString> chained;
  for (const auto& entry : entries) chained.insert(entry->mediaId());
  // Links of other entries into the chain would pull its entries apart again: they go.
  for (const QString& otherId : media->mediaEntries(std::nullopt, false)) {
    const auto other = media->mediaEntry(otherId);
    if (!other || chained.count(otherId)) continue;
    for (const QString& key : {MediaEntryData::prefPrevSpeakIdKey, MediaEntryData::prefNextSpeakIdKey}) {
      const auto linked = other->tagValue(key);
      if (linked && chained.count(*linked)) other->setTagValue(key, std::nullopt);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    // The outer ends get an empty link, which cuts the chain's ties to former neighbours.
    const auto previous = i > 0 ? std::optional(entries[i - 1]->mediaId()) : std::nullopt;
    const auto next = i + 1 < entries.size() ? std::optional(entries[i + 1]->mediaId()) : std::nullopt;
    const auto& entry = entries[i];
    if (entry->isTagValueAllowed(MediaEntryData::prefPrevSpeakIdKey, previous))
      entry->setTagValue(MediaEntryData::prefPrevSpeakIdKey, previous);
    if (entry->isTagValueAllowed(MediaEntryData::prefNextSpeakIdKey, next))
      entry->setTagValue(MediaEntryData::prefNextSpeakIdKey, next);
  }
}

// Takes its own copy of the list, so sorting does not disturb the caller's. Fewer than two entries
// leave nothing to order.
bool MediaListModel::orderEntries(Entries entries, OrderRule rule, const QDateTime& now) {
  const auto media = container();
  if (!media || entries.size() < 2 || !editingEnabled()) return false;
  const auto parent = entries.front()->parentSoundtrackId();
  for (const auto& entry : entries) {
    // One entry that may not be edited or has another parent stops the whole ordering before
    // anything is written.
    if (!entryMayEdit(*entry) || entry->parentSoundtrackId() != parent) {
      Log::print(QStringLiteral("Media list: the entries are not ordered, %1 may not be moved").arg(entry->mediaId()));
      return false;
    }
  }
  if (rule == OrderRule::byCreationTime) {
    // "now" is read once by the caller: a comparison that read the clock would not be an ordering.
    std::stable_sort(entries.begin(), entries.end(), [&now](const auto& a, const auto& b) {
      // An entry without a creation time counts as created now and so sorts behind the earlier
      // ones; equal times keep the given order.
      return a->creationTime().value_or(now) < b->creationTime().value_or(now);
    });
  }
  media->performChanges(false, true, [&] { chainEntries(entries); });
  return true;
}

// Moves a whole section or a child within its section; turning one into the other, or taking a
// child to another section, is refused. The new order is worked out on ids first, then translated
// into links, and written only when all checks have passed.
MediaListModel::MoveResult MediaListModel::moveRow(const IndexPath& from, const IndexPath& to) {
  const auto media = container();
  const auto parent = from.row == 0 ? nullptr : node({from.section, 0});
  if (!media || !editingEnabled() || from == to || (from.row == 0) != (to.row == 0) ||
      (from.row != 0 && (from.section != to.section || !parent)))
    return MoveResult::refused;
  QStringList order;
  for (const auto& listed : parent ? parent->subs : _mediaList) order.append(listed->mediaId);
  // Sections count from 0 directly, children start at row 1. Moving row 3 to row 1 is index 2 to 0
  // and turns A, B, C into C, A, B.
  const auto fromIndex = from.row == 0 ? from.section : from.row - 1;
  const auto toIndex = to.row == 0 ? to.section : to.row - 1;
  // The list may be older than the container: if one listed entry is gone from it, the move is
  // refused.
  if (fromIndex < 0 || toIndex < 0 || fromIndex >= order.size() || toIndex >= order.size() ||
      std::any_of(order.begin(), order.end(), [&media](const QString& mediaId) { return !media->mediaEntry(mediaId); }))
    return MoveResult::refused;
  order.move(fromIndex, toIndex);
  const auto parentId = parent ? std::optional(parent->mediaId) : std::nullopt;
  // Every other device reads the same links within the same ten rearrangements: the links are those that move the
  // fewest entries, and only those that differ are written.
  const auto links = media->linksForOrder(order, parentId);
  if (!links) {
    Log::print(QStringLiteral("Media list: %1 is not moved, a reading would have to move more than ten entries for "
                              "that order").arg(order[toIndex]));
    return MoveResult::beyondLinks;
  }
  // All rights are checked before the first write, so a refusal leaves no half-changed chain. The
  // entries concerned can include others than the moved one.
  for (const auto& link : *links) {
    const auto entry = media->mediaEntry(link.mediaId);
    if (!entry || !entryMayEdit(*entry)) {
      Log::print(QStringLiteral("Media list: the entries are not ordered, %1 may not be moved").arg(link.mediaId));
      return MoveResult::refused;
    }
  }
  media->performChanges(false, true, [&] {
    for (const auto& link : *links) media->mediaEntry(link.mediaId)->setTagValue(link.key, link.value);
  });
  // Brings the rows into line with the new links; it also clears the selection and closes the
  // sections outside selection mode.
  reload();
  return MoveResult::moved;
}

// Returns the copy, placed under the same parent as its source, or null if it is not permitted or
// the container does not take it.
std::shared_ptr<MediaEntryLocalData> MediaListModel::cloneEntry(const std::shared_ptr<MediaEntryLocalData>& source) {
  const auto edited = object();
  const auto media = container();
  if (!edited || !media || !source || !editingEnabled() || !mayClone(*source)) return nullptr;
  std::shared_ptr<MediaEntryLocalData> copy;
  edited->performChanges(false, false, [&] {
    copy = MediaEntryLocalData::initClone(*source);
    // The copy has no place in the source's chain.
    copy->setTagValue(MediaEntryData::prefPrevSpeakIdKey, std::nullopt);
    copy->setTagValue(MediaEntryData::prefNextSpeakIdKey, std::nullopt);
    if (!media->addNewMediaEntry(copy, source->tagValue(MediaEntryData::parentSoundtrackKey))) {
      // A copy the container refuses belongs nowhere, so its files are deleted before it is let
      // go.
      copy->deleteFiles(nullptr);
      copy.reset();
    }
  });
  return copy;
}

// An entry that is already the main avatar is refused too and gives false, as offersMainAvatar
// excludes it.
bool MediaListModel::setMainAvatar(const std::shared_ptr<MediaEntryLocalData>& entry) {
  const auto edited = object();
  if (!edited || !entry || !editingEnabled() || !offersMainAvatar(*entry)) return false;
  edited->setTagValue(ObjectData::avatarMediaIdTag, entry->mediaId());
  return true;
}

std::shared_ptr<MediaEntryLocalData> MediaListModel::addNewEntry(MediaType kind, const std::optional<QString>& parentId,
                                                                 const std::optional<QImage>& picture) {
  const auto media = container();
  // This also covers a missing container, so media can be used below without a test of its own.
  if (!mayAdd(parentId)) return nullptr;
  auto entry = MediaEntryLocalData::initNew(kind, std::nullopt, std::nullopt);
  // The picture goes in before the entry joins the container; if it cannot be set, nothing is
  // added.
  if (picture && !entry->setAvatarImage(*picture)) return nullptr;
  if (!media->addNewMediaEntry(entry, parentId)) {
    entry->deleteFiles(nullptr);
    return nullptr;
  }
  return entry;
}
