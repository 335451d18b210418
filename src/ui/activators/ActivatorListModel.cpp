/*
 * Works out which activators the tab lists and which actions the user gets, and adds, clones and
 * removes activators in the object. The rules take the object, the activators and the editing
 * setting as arguments, and the changing functions ask for the rights again themselves instead of
 * relying on what was offered. The state kept is the rows, the selection mode and the picked ids.
 * reload renews the rows and drops picks that no longer have one, so it should follow any change
 * to the object.
 */
#include "ui/activators/ActivatorListModel.h"

#include "model/AccessRightsProtocol.h"
#include "model/ActivatorLocalData.h"
#include "model/ApproxLocation.h"
#include "model/ObjectLocalData.h"

#include <QUrl>

#include <algorithm>

namespace {

// Starting radius of new location, direction and drive-thru activators; beacons and codes are made
// without one.
constexpr double newActivatorRadius = 5.0;

}  // namespace

ActivatorListModel::Entries ActivatorListModel::entries(const std::shared_ptr<ObjectLocalData>& object) {
  Entries list;
  if (!object) return list;
  for (const QString& activatorId : object->activatorIds()) {
    // Reading a master's activator leaves its local copy in the object; a removal marker reads as none.
    const auto activator = std::dynamic_pointer_cast<ActivatorLocalData>(object->findActivator(activatorId));
    if (activator) list.push_back({activatorId, activator});
  }
  // Oldest first. Equal times are settled by id, so the order is the same at each reload. The
  // pointers are locked without a check, which relies on the object keeping the activators it has
  // just handed out.
  std::sort(list.begin(), list.end(), [](const ListEntry& a, const ListEntry& b) {
    const auto timeA = a.activatorData.lock()->creationTime();
    const auto timeB = b.activatorData.lock()->creationTime();
    if (timeA != timeB) return timeA < timeB;
    return a.activatorId < b.activatorId;
  });
  return list;
}

// The result follows the order of the ids, not of the rows, and leaves out what cannot be found:
// with rows a, b, c the ids c, x, a give c, a. An entry whose activator is gone is left out too.
ActivatorListModel::Activators ActivatorListModel::activators(const Entries& entries,
                                                              const std::vector<QString>& activatorIds) {
  Activators found;
  for (const QString& activatorId : activatorIds) {
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const ListEntry& candidate) { return candidate.activatorId == activatorId; });
    if (entry == entries.end()) continue;
    if (auto activator = entry->activatorData.lock()) found.push_back(std::move(activator));
  }
  return found;
}

QString ActivatorListModel::identifier(HeaderAction action) {
  switch (action) {
    case HeaderAction::add: return QStringLiteral("add");
    case HeaderAction::showQrMenu: return QStringLiteral("showQrMenu");
    case HeaderAction::edit: return QStringLiteral("edit");
    case HeaderAction::remove: return QStringLiteral("delete");
  }
  return {};
}

// Tries the actions through identifier(), so the strings are written in one place only. A new
// action must also join this list, or its identifier will not be recognised.
std::optional<ActivatorListModel::HeaderAction> ActivatorListModel::headerAction(const QString& identifier) {
  for (const HeaderAction action : {HeaderAction::add, HeaderAction::showQrMenu, HeaderAction::edit, HeaderAction::remove}) {
    if (ActivatorListModel::identifier(action) == identifier) return action;
  }
  return std::nullopt;
}

// The setting and the right must both hold. The right is passed as a pointer to the member to ask,
// so the helpers for editing, removing and extending differ in that alone.
bool ActivatorListModel::mayEdit(const ActivatorData& activator, bool editingEnabled) {
  return editingEnabled && activator.currentUserHolds(&AccessRightsProtocol::canEdit);
}

bool ActivatorListModel::mayRemove(const ActivatorData& activator, bool editingEnabled) {
  return editingEnabled && activator.currentUserHolds(&AccessRightsProtocol::canRemove);
}

bool ActivatorListModel::mayExtend(const ObjectLocalData& object, bool editingEnabled) {
  return editingEnabled && object.currentUserHolds(&AccessRightsProtocol::canExtend);
}

// With picks, an action is offered only if it is allowed for every one of them: of three picked,
// one that may not be removed leaves just edit, and the list can end up empty. Selection mode
// without a pick gets the same actions as the normal mode.
std::vector<ActivatorListModel::HeaderAction> ActivatorListModel::headerActions(
    bool selecting, const Activators& selected, const std::shared_ptr<ObjectLocalData>& object, bool editingEnabled) {
  std::vector<HeaderAction> actions;
  if (selecting && !selected.empty()) {
    const auto all = [&](bool (*allowed)(const ActivatorData&, bool)) {
      return std::all_of(selected.begin(), selected.end(),
                         [&](const auto& activator) { return allowed(*activator, editingEnabled); });
    };
    if (all(&mayEdit)) actions.push_back(HeaderAction::edit);
    if (all(&mayRemove)) actions.push_back(HeaderAction::remove);
    return actions;
  }
  // Without an object, a new empty one answers what a user may do with objects of no group.
  const auto asked = object ? object : ObjectLocalData::create();
  if (mayExtend(*asked, editingEnabled)) actions.push_back(HeaderAction::add);
  actions.push_back(HeaderAction::showQrMenu);
  return actions;
}

// Editing depends on the rights to the activator, cloning on those to the object, because a clone
// is a new activator in that object. Without an object there is no clone action.
std::vector<ActivatorListModel::SwipeAction> ActivatorListModel::leadingSwipeActions(
    const ActivatorData& activator, const std::shared_ptr<ObjectLocalData>& object, bool editingEnabled) {
  std::vector<SwipeAction> actions;
  if (mayEdit(activator, editingEnabled)) actions.push_back(SwipeAction::edit);
  if (object && mayExtend(*object, editingEnabled)) actions.push_back(SwipeAction::clone);
  return actions;
}

std::vector<ActivatorListModel::SwipeAction> ActivatorListModel::trailingSwipeActions(const ActivatorData& activator,
                                                                                       bool editingEnabled) {
  if (!mayRemove(activator, editingEnabled)) return {};
  return {SwipeAction::remove};
}

// Keeps the order and also drops null pointers, so the result can be dereferenced without a check.
ActivatorListModel::Activators ActivatorListModel::editable(const Activators& activators, bool editingEnabled) {
  Activators kept;
  std::copy_if(activators.begin(), activators.end(), std::back_inserter(kept),
               [&](const auto& activator) { return activator && mayEdit(*activator, editingEnabled); });
  return kept;
}

std::shared_ptr<ActivatorLocalData> ActivatorListModel::makeActivator(
    NewActivatorKind kind, const QString& creatorId, const std::shared_ptr<const ApproxLocation>& position) {
  std::shared_ptr<ActivatorLocalData> activator;
  // Without a position the coordinates are 0, 0, and the last argument of the factories below,
  // !position, tells them that these are not a real place.
  const double latitude = position ? position->latitude : 0.0;
  const double longitude = position ? position->longitude : 0.0;
  switch (kind) {
    case NewActivatorKind::beacon: activator = ActivatorLocalData::initBeaconActivator(1); break;
    case NewActivatorKind::code:
      // The user scans or types the code in the editor; until then it has none.
      activator = ActivatorLocalData::initCodeActivator(QString());
      activator->setTagValue(ActivatorData::foreignCodeKey, std::nullopt);
      break;
    case NewActivatorKind::location:
      activator = ActivatorLocalData::initLocationActivator(latitude, longitude, newActivatorRadius, !position);
      break;
    case NewActivatorKind::direction:
      activator = ActivatorLocalData::initDirectionActivator(latitude, longitude, newActivatorRadius, !position);
      break;
    case NewActivatorKind::driveThru:
      activator = ActivatorLocalData::initDriveThruActivator(latitude, longitude, newActivatorRadius, !position);
      break;
  }
  // A kind without a case above would leave the pointer null here, so a new kind needs its own
  // case.
  activator->setTagValue(TaggableData::creatorIdKey, creatorId);
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorListModel::addActivator(
    ObjectLocalData& object, NewActivatorKind kind, const QString& creatorId,
    const std::shared_ptr<const ApproxLocation>& position, bool editingEnabled) {
  // Checked before anything is made, so a refused call leaves the object untouched. Null also
  // comes back when the object itself does not accept the activator.
  if (creatorId.isEmpty() || !mayExtend(object, editingEnabled)) return nullptr;
  auto activator = makeActivator(kind, creatorId, position);
  if (!object.addNewActivator(activator)) return nullptr;
  return activator;
}

ActivatorListModel::Activators ActivatorListModel::cloneActivators(ObjectLocalData& object,
                                                                   const Activators& activators,
                                                                   const QString& creatorId, bool editingEnabled) {
  Activators clones;
  if (creatorId.isEmpty() || !mayExtend(object, editingEnabled)) return clones;
  // The clones are added within one performChanges block, which fills the list by reference;
  // returning it below relies on the block having run by then.
  object.performChanges(false, false, [&] {
    for (const auto& source : activators) {
      auto clone = ActivatorLocalData::initClone(*source);
      // Set after cloning, so that the user who cloned counts as the creator, whoever made the
      // source.
      clone->setTagValue(TaggableData::creatorIdKey, creatorId);
      if (object.addNewActivator(clone)) clones.push_back(std::move(clone));
    }
  });
  return clones;
}

// Works from ids and looks each one up inside the block. Unknown ids and activators the user may
// not remove are skipped without stopping the rest, and only removals the object confirms are
// counted: of four ids, one unknown and one not allowed, the result is at most 2.
int ActivatorListModel::removeActivators(ObjectLocalData& object, const std::vector<QString>& activatorIds,
                                         bool editingEnabled) {
  int removed = 0;
  object.performChanges(true, false, [&] {
    for (const QString& activatorId : activatorIds) {
      const auto activator = object.findActivator(activatorId);
      if (!activator || !mayRemove(*activator, editingEnabled)) continue;
      if (object.removeActivator(activatorId)) ++removed;
    }
  });
  return removed;
}

QString ActivatorListModel::iconName(const ActivatorData& activator) {
  switch (activator.activatorType()) {
    case ActivatorData::ActivatorType::sight: return QStringLiteral("objectType_illustration");
    case ActivatorData::ActivatorType::code: return QStringLiteral("qrcode_icon");
    case ActivatorData::ActivatorType::location: return QStringLiteral("antenna_icon");
    case ActivatorData::ActivatorType::direction: return QStringLiteral("direction_icon");
    case ActivatorData::ActivatorType::driveThru: return QStringLiteral("drive_thru_icon");
  }
  return {};
}

// Compares the others with the first. An empty list and a mixed one both give no name, so the
// caller cannot tell them apart by the result.
std::optional<QString> ActivatorListModel::commonIconName(const Activators& activators) {
  if (activators.empty()) return std::nullopt;
  const auto kind = activators.front()->activatorType();
  const bool same = std::all_of(activators.begin(), activators.end(),
                                [kind](const auto& activator) { return activator->activatorType() == kind; });
  if (!same) return std::nullopt;
  return iconName(*activators.front());
}

void ActivatorListModel::reload(const std::shared_ptr<ObjectLocalData>& object) {
  _rows = entries(object);
  // A pick whose activator left the list (removed elsewhere) is dropped with it.
  std::erase_if(_selectedIds, [this](const QString& activatorId) {
    return std::none_of(_rows.begin(), _rows.end(),
                        [&](const ListEntry& entry) { return entry.activatorId == activatorId; });
  });
}

// Null for a row out of range, and also for a valid row whose activator has gone since the last
// reload.
std::shared_ptr<ActivatorLocalData> ActivatorListModel::activatorAt(int row) const {
  if (row < 0 || row >= static_cast<int>(_rows.size())) return nullptr;
  return _rows[static_cast<size_t>(row)].activatorData.lock();
}

void ActivatorListModel::setSelecting(bool selecting) {
  _selecting = selecting;
  // Together with the check in toggleSelected this keeps picks from existing outside selection
  // mode.
  if (!selecting) _selectedIds.clear();
}

// A second call for the same id takes the pick back. New picks go to the end, so the ids stay in
// the order of picking.
void ActivatorListModel::toggleSelected(const QString& activatorId) {
  if (!_selecting) return;
  const auto found = std::find(_selectedIds.begin(), _selectedIds.end(), activatorId);
  if (found != _selectedIds.end()) {
    _selectedIds.erase(found);
    return;
  }
  // Only an id that has a row with a living activator can be picked; an unknown one is ignored.
  if (!activators(_rows, {activatorId}).empty()) _selectedIds.push_back(activatorId);
}

bool ActivatorListModel::isSelected(const QString& activatorId) const {
  return std::find(_selectedIds.begin(), _selectedIds.end(), activatorId) != _selectedIds.end();
}

std::optional<QString> ActivatorListModel::publicId(const ObjectLocalData& object) {
  auto value = object.tagValue(ObjectLocalData::publicIdTag);
  // An empty value counts as no public id, so callers need not test for both.
  if (!value || value->isEmpty()) return std::nullopt;
  return value;
}

QString ActivatorListModel::objectLink(const QString& serverAddress, const QString& objectId) {
  // The id is percent-encoded so that its characters cannot change the structure of the link: "a
  // b&c" becomes "a%20b%26c". The encoded form is plain ASCII, which makes fromLatin1 lossless.
  return serverAddress + QStringLiteral("/play/?") + QString::fromLatin1(QUrl::toPercentEncoding(objectId));
}

// The id follows the prefix directly, so the prefix must bring any separator with it.
QString ActivatorListModel::publicLink(const QString& publicCodeServerPrefix, const QString& publicId) {
  return publicCodeServerPrefix + QString::fromLatin1(QUrl::toPercentEncoding(publicId));
}

// Accepts any id as text and encodes it like the links above; the server address should come
// without a trailing slash, since the path starts with one.
QString ActivatorListModel::qrCodePage(const QString& serverAddress, const QString& id) {
  return serverAddress + QStringLiteral("/qrcode?") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}
