/*
 * Decides which sections and rows the tag table shows for a set of edited items, and writes the
 * user's choices back into all of them. reloadSections folds the items into one Merge and derives
 * from it the displayed sections and the cached row lists. numberOfRows, row and the selection
 * methods read those caches by index path, so an index path is valid only for the latest rebuild.
 * Writes pass through writeInto, which checks permission first; a change reported by an item comes
 * back through objectChanged and causes the next rebuild. The name of a shared place may arrive
 * later, from an asynchronous geocoder answer.
 */
#include "ui/tageditor/TaggableDataTableDataSource.h"

#include "core/AppUtilities.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/AddressableProtocol.h"
#include "model/FilterData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/ui/ViewController.h"
#include "settings/SettingsManager.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/tageditor/ObserverRegistration.h"
#include "ui/tageditor/TagChoiceLists.h"
#include "ui/tageditor/TaggableDataTableDataSourceDelegate.h"

#include <algorithm>

namespace {

using Section = TaggableDataTableDataSource::TableSection;
using FlagKey = TaggableDataTableDataSource::FlagKey;

const QString tableName = QStringLiteral("TaggableData");

QString text(const QString& key) { return localizedString(key, tableName); }

// The sections that leave the table when an item does not support the key.
const std::vector<std::pair<QString, std::vector<Section>>>& sectionsByKey() {
  using enum TaggableDataTableDataSource::TableSection;
  // An item lacking a key takes out all sections listed beside it. webLinkSection stands under
  // both LinkUrl and OpeningMode, so an item that lacks either one hides it.
  static const std::vector<std::pair<QString, std::vector<Section>>> table{
      {"ObjectClass", {objectClassSection}},
      {"ActivationRole", {activationRoleSection}},
      {"RelatedObjectId", {relatedObjectSection, relationTypeSection}},
      {"LectorObjectId", {lectorObjectSection}},
      {"Description", {descriptionSection}},
      {"Description_", {multiLangDescriptionSection}},
      {"Comment", {commentSection}},
      {"UserGroupId", {userGroupSection}},
      {"ParentObjectId", {parentObjectSection}},
      {"ActivationObjectId", {activationObjectSection}},
      {"Language", {languageSection}},
      {"Dating", {datingSection}},
      {"ObjectCoords", {locationSection}},
      {"LinkUrl", {webLinkSection, webLinkTypeSection}},
      {"OpeningMode", {webLinkSection, openingModeSection}},
      {"TargetType_", {targetTypeSection}},
      {"PictureSize", {pictureSizeSection}},
      {"BeaconId", {beaconSection}},
      {"ForeignCode", {foreignCodeSection}},
      {"AvatarMediaId", {preferredAvatarSection}},
  };
  return table;
}

QString titleKey(Section section) {
  using enum TaggableDataTableDataSource::TableSection;
  // Without a default label the compiler can warn when a section is added to the enum but gets no
  // title here.
  switch (section) {
    case generalSection: return QStringLiteral("tableHeaderGeneralTitle");
    case objectClassSection: return QStringLiteral("tableHeaderObjectClassTitle");
    case userGroupSection: return QStringLiteral("tableHeaderGroupTitle");
    case descriptionSection: return QStringLiteral("tableHeaderDescriptionTitle");
    case multiLangDescriptionSection: return QStringLiteral("tableHeaderMultiLangDescriptionTitle");
    case commentSection: return QStringLiteral("tableHeaderCommentTitle");
    case parentObjectSection: return QStringLiteral("tableHeaderParentTitle");
    case activationRoleSection: return QStringLiteral("tableHeaderActivationRoleTitle");
    case relatedObjectSection: return QStringLiteral("tableHeaderRelatedObjectTitle");
    case relationTypeSection: return QStringLiteral("tableHeaderRelationTypeTitle");
    case lectorObjectSection: return QStringLiteral("tableHeaderLectorTitle");
    case activationObjectSection: return QStringLiteral("tableHeaderNeedActivatedTitle");
    case languageSection: return QStringLiteral("tableHeaderLanguageTitle");
    case datingSection: return QStringLiteral("tableHeaderDatingTitle");
    case locationSection: return QStringLiteral("tableHeaderLocationTitle");
    case webLinkSection: return QStringLiteral("tableHeaderLinkTitle");
    case webLinkTypeSection: return QStringLiteral("tableHeaderLinkTypeTitle");
    case openingModeSection: return QStringLiteral("tableHeaderOpeningModeTitle");
    case contentFlagsSection: return QStringLiteral("tableHeaderContentFlagsTitle");
    case needFlagsSection: return QStringLiteral("tableHeaderNeedFlagsTitle");
    case unlockFlagsSection: return QStringLiteral("tableHeaderUnlockFlagsTitle");
    case targetTypeSection: return QStringLiteral("tableHeaderTargetTypeTitle");
    case pictureSizeSection: return QStringLiteral("tableHeaderPaintingSizeTitle");
    case beaconSection: return QStringLiteral("tableHeaderBeaconTitle");
    case foreignCodeSection: return QStringLiteral("tableHeaderBarcodeTitle");
    case prefPrevSpeakSection: return QStringLiteral("tableHeaderPrevSpeakTitle");
    case prefNextSpeakSection: return QStringLiteral("tableHeaderNextSpeakTitle");
    case preferredAvatarSection: return QStringLiteral("tableHeaderPreferredAvatarTitle");
  }
  return {};
}

// Media entries and activators are titled in the language the guide shows; the rest by their description.
std::optional<QString> itemTitle(const TaggableData& item) {
  // The casts look at the item's runtime type, so classes derived from these two take their title
  // the same way.
  if (dynamic_cast<const MediaEntryData*>(&item) || dynamic_cast<const ActivatorData*>(&item))
    return item.descriptionText(SettingsManager::shared()->currentLanguageId());
  return item.tagValue(TaggableData::descriptionKey);
}

// A switch's state on one item: the stored "true" or "false", else the default.
bool isSwitchOn(const TaggableData& item, const TaggableDataTableDataSource::SwitchInfo& info) {
  const auto value = item.tagValue(info.tagId);
  if (value == TaggableData::trueValue) return true;
  if (value == TaggableData::falseValue) return false;
  return info.defaultValue;
}

// The keys in exactly one of the two sets.
std::set<FlagKey> agreeing(const std::set<FlagKey>& on, const std::set<FlagKey>& off) {
  // A key lands in both sets when items disagree about it. With on = {a, b} and off = {b, c} the
  // result is {a, c}: b is mixed and gets no row. The algorithm needs both ranges sorted alike,
  // which std::set provides.
  std::set<FlagKey> keys;
  std::set_symmetric_difference(on.begin(), on.end(), off.begin(), off.end(), std::inserter(keys, keys.end()));
  return keys;
}

// Used to find the flags that are on without contradiction: on = {a, b} without off = {b, c}
// leaves {a}.
std::set<FlagKey> without(const std::set<FlagKey>& keys, const std::set<FlagKey>& removed) {
  std::set<FlagKey> rest;
  std::set_difference(keys.begin(), keys.end(), removed.begin(), removed.end(), std::inserter(rest, rest.end()));
  return rest;
}

// Fields not passed here keep the defaults of TagTableRow; textRow, beaconRow and pickerRow fill
// in theirs afterwards.
TagTableRow makeRow(TagTableRow::Kind kind, const QString& reuseIdentifier, const QString& title = {},
                    bool isOn = false, const std::optional<QString>& tagId = std::nullopt) {
  TagTableRow row;
  row.kind = kind;
  row.reuseIdentifier = reuseIdentifier;
  row.title = title;
  row.isOn = isOn;
  row.tagId = tagId;
  return row;
}

}  // namespace

// The object has to be owned by a shared_ptr, because reloadSections, updateLocationName and
// prepareMapEditor call shared_from_this, which throws when no shared_ptr owns it.
std::shared_ptr<TaggableDataTableDataSource> TaggableDataTableDataSource::create(
    std::weak_ptr<ViewController> viewController, std::weak_ptr<TaggableDataTableDataSourceDelegate> delegate) {
  return std::shared_ptr<TaggableDataTableDataSource>(
      new TaggableDataTableDataSource(std::move(viewController), std::move(delegate)));
}

// Both filters are made once and then shared by the object pickers: the activation object row uses
// the one for the background and exclusive roles, and the parent, related object and lector rows
// use the other.
TaggableDataTableDataSource::TaggableDataTableDataSource(std::weak_ptr<ViewController> viewController,
                                                         std::weak_ptr<TaggableDataTableDataSourceDelegate> delegate)
    : _viewController(std::move(viewController)),
      _delegate(std::move(delegate)),
      _activationObjectFilter(
          FilterData::createWithActivationRoles({ObjectData::rawValue(ObjectData::ActivationRole::background),
                                                 ObjectData::rawValue(ObjectData::ActivationRole::exclusive)})),
      _anyObjectFilter(
          FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::known)) {}

TaggableDataTableDataSource::~TaggableDataTableDataSource() {
  // Ends the registrations that reloadSections made on the items still being edited; setEditedData
  // has already dealt with those that left earlier.
  for (const auto& item : _editedData) ObserverRegistration::removeIfHeldBy(*item, observerId, this);
}

const std::vector<TaggableDataTableDataSource::SwitchInfo>& TaggableDataTableDataSource::switchTable() {
  // The order here is the order of the switch rows. The last value is the state of an item that
  // stores neither "true" nor "false". Choosing that state removes the tag instead of storing it:
  // IsEnabled is switched on by removal and off by "false", while NeedUnlock is switched on by
  // "true" and off by removal.
  static const std::vector<SwitchInfo> table{
      {"IsEnabled", text("isEnabled"), true},
      {"NeedUnlock", text("needUnlock"), false},
      {"UnlockObject", text("unlockObject"), false},
      {"RequireHeadset", text("isSilentMode"), false},
      {"AllowAutoPlay", text("allowAutoPlay"), true},
      {"ShowGeneralInfo", text("showGeneralInfo"), true},
      {"IsForeign", text("isForeignContent"), false},
      {"IgnoreLang", text("ignoreLanguage"), false},
      {"TryDisableScanner", text("deactivateScanner"), false},
  };
  return table;
}

const std::vector<Section>& TaggableDataTableDataSource::displayOrder() {
  using enum TableSection;
  // reloadSections walks this list and leaves out the excluded sections, so both the order of the
  // table and what can appear in it are decided here.
  static const std::vector<Section> order{
      generalSection,         userGroupSection,    descriptionSection,   multiLangDescriptionSection,
      commentSection,         objectClassSection,  parentObjectSection,  activationRoleSection,
      relatedObjectSection,   relationTypeSection, lectorObjectSection,  activationObjectSection,
      languageSection,        datingSection,       locationSection,      webLinkSection,
      webLinkTypeSection,     openingModeSection,  contentFlagsSection,  pictureSizeSection,
      beaconSection,          foreignCodeSection,  prefPrevSpeakSection, prefNextSpeakSection,
      preferredAvatarSection, targetTypeSection};
  return order;
}

bool TaggableDataTableDataSource::editingAllowed(const EditedData& items) {
  // The test for an empty list is needed because all_of is true for no items. Without it an empty
  // selection would count as presets and pass even while editing is switched off.
  const bool presetsOnly = !items.empty() && std::all_of(items.begin(), items.end(), [](const auto& item) {
    return dynamic_cast<const SettingsManager::RecordingPresets*>(item.get()) != nullptr;
  });
  // Presets can be edited whatever the editing setting and the user rights say. A mix of presets
  // and other items takes the ordinary path below.
  if (presetsOnly) return true;
  if (!SettingsManager::shared()->isEditingEnabled()) return false;
  // One item the user may not edit blocks the whole selection.
  return std::all_of(items.begin(), items.end(), [](const auto& item) { return item->currentUserRights()->canEdit(); });
}

void TaggableDataTableDataSource::setEditedData(EditedData items) {
  // Items are compared by pointer. Those that stay keep their registration, and new ones are
  // registered by the next reloadSections, which is also what brings the rows in line with the new
  // items.
  for (const auto& item : _editedData) {
    if (std::find(items.begin(), items.end(), item) == items.end())
      ObserverRegistration::removeIfHeldBy(*item, observerId, this);
  }
  _editedData = std::move(items);
}

// Worked out anew on each call, so a change of the setting or of the user's rights takes effect at
// the next tap or write without a rebuild.
bool TaggableDataTableDataSource::mayEdit() const { return _isEditingEnabled && editingAllowed(_editedData); }

void TaggableDataTableDataSource::reloadTable() const {
  // No handler need be set; the caches are still rebuilt and can be read.
  if (_reloadHandler) _reloadHandler();
}

// Rebuild

// What the items add up to while the rebuild walks them.
struct TaggableDataTableDataSource::Merge {
  // Sections are only ever added here, never taken out again, so one item's objection cannot be
  // undone by a later item.
  std::set<TableSection> excluded;
  // The switches on, and off, in every item that supports them.
  std::set<QString> allOn;
  std::set<QString> allOff;
  // Unlike the switch sets, which start full and shrink, these start empty and grow: each item
  // adds its flag to the on or the off side, and a flag found on both sides is mixed.
  FlagSets content;
  FlagSets need;
  FlagSets unlock;
  std::set<TaggableData::TargetType> targetsOn;
  std::set<TaggableData::TargetType> targetsOff;
  // These three start true and are joined with "and" for each item, so a single item without the
  // tag turns its slider row off.
  bool beaconCount = true;
  bool beaconSignal = true;
  bool beaconTolerance = true;
  // Needed besides the address itself, because the first item may have no address; an empty
  // optional alone could not tell that from no item seen yet.
  bool addressSeen = false;
  bool addressesDiffer = false;
  std::optional<QString> address;
  std::optional<QString> descriptionTitle;
  bool descriptionsDiffer = false;
};

void TaggableDataTableDataSource::reloadSections() {
  using enum TableSection;
  Merge merge;
  // Both sets begin with every switch. Each item then strikes out what does not hold for it, and
  // the survivors are what all items agree on.
  for (const auto& info : switchTable()) {
    merge.allOn.insert(info.tagId);
    merge.allOff.insert(info.tagId);
  }
  const auto self = shared_from_this();
  for (const auto& item : _editedData) {
    // The registration is what leads an item's later changes to objectChanged and so back into
    // this rebuild.
    item->addObserver(observerId, self);
    mergeItem(*item, merge);
  }

  // Three outcomes: differing addresses give a fixed text, a real name is taken as it is, and a
  // missing address or one that is only the coordinates goes on to updateLocationName, which may
  // ask for a name.
  if (merge.addressesDiffer) {
    _locationName = text(QStringLiteral("multipleLocations"));
  } else if (merge.address && !isUnnamedPlace(*merge.address)) {
    _locationName = *merge.address;
  } else {
    updateLocationName();
  }
  // The rows for the previous and next text need exactly one item. This test also guards the calls
  // of front() below, which would be undefined on an empty list.
  if (_editedData.size() != 1) {
    merge.excluded.insert({prefPrevSpeakSection, prefNextSpeakSection});
  } else {
    if (!_editedData.front()->supportsTag(MediaEntryData::prefPrevSpeakIdKey))
      merge.excluded.insert(prefPrevSpeakSection);
    if (!_editedData.front()->supportsTag(MediaEntryData::prefNextSpeakIdKey))
      merge.excluded.insert(prefNextSpeakSection);
  }
  // These calls may exclude further sections that have no rows left, so they must run before
  // _displayedSections is filled.
  finishSwitchRows(merge);
  finishFlagRows(merge.content, _activeContentFlags, _editableContentFlags, contentFlagsSection, merge.excluded);
  finishFlagRows(merge.need, _activeNeedFlags, _editableNeedFlags, needFlagsSection, merge.excluded);
  finishFlagRows(merge.unlock, _activeUnlockFlags, _editableUnlockFlags, unlockFlagsSection, merge.excluded);
  finishTargetTypeRows(merge);

  _displayedSections.clear();
  for (const auto section : displayOrder()) {
    if (!merge.excluded.count(section)) _displayedSections.push_back(section);
  }
  if (!merge.excluded.count(multiLangDescriptionSection)) {
    // A difference outranks a title: with "A" and "B" the heading says there are several, with "A"
    // twice it says "A", and with no title at all it invites the user to add one.
    QString title = text(QStringLiteral("addDescription"));
    if (merge.descriptionsDiffer)
      title = text(QStringLiteral("multipleDescriptions"));
    else if (merge.descriptionTitle)
      title = *merge.descriptionTitle;
    // The open state is carried over, as otherwise each change reported by an item would fold the
    // section shut while the user is typing in it.
    _langDescData = LangDescriptionData{_langDescData && _langDescData->isOpen, title};
  }
  // The beacon id always has the first row. beaconRow finds a row's tag by its position here, so
  // this order is the order on screen.
  _activeBeaconTags = {ActivatorData::beaconIdKey};
  if (merge.beaconCount) _activeBeaconTags.push_back(ActivatorData::beaconsCountKey);
  if (merge.beaconSignal) _activeBeaconTags.push_back(ActivatorData::beaconSignalKey);
  if (merge.beaconTolerance) _activeBeaconTags.push_back(ActivatorData::beaconToleranceKey);
  reloadTable();
}

void TaggableDataTableDataSource::mergeItem(const TaggableData& item, Merge& merge) {
  if (const auto* addressable = dynamic_cast<const AddressableProtocol*>(&item)) {
    // An item without an address against one with an address is a difference too.
    const auto itemAddress = addressable->addressText();
    // Each address is compared with the first one seen, and an item that is not addressable takes
    // no part.
    if (!merge.addressSeen)
      merge.address = itemAddress;
    else if (itemAddress != merge.address)
      merge.addressesDiffer = true;
    merge.addressSeen = true;
  }
  // An untitled item is passed over here, unlike one without an address above: "A" next to an
  // untitled item still gives "A".
  if (const auto title = itemTitle(item)) {
    if (!merge.descriptionTitle)
      merge.descriptionTitle = title;
    else if (*title != *merge.descriptionTitle)
      merge.descriptionsDiffer = true;
  }
  for (const auto& [key, sections] : sectionsByKey()) {
    if (!item.supportsTag(key)) merge.excluded.insert(sections.begin(), sections.end());
  }
  // Adds to the three flag sets and also records the text that row later shows for each flag.
  collectFlags(item, merge.content, merge.need, merge.unlock);
  if (item.supportsTag(TaggableData::targetTypePrefixKey)) {
    for (const auto type : TaggableData::allTargetTypes) {
      // Only a stored "false" turns a target type off. A missing tag counts as on, which is why
      // didSelectRow switches a type on by removing the tag.
      const bool off =
          item.tagValue(TaggableData::targetTypePrefixKey + TaggableData::rawValue(type)) == TaggableData::falseValue;
      (off ? merge.targetsOff : merge.targetsOn).insert(type);
    }
  }
  // The other beacon tags count only on an item that also supports the beacon id.
  const bool beacons = item.supportsTag(ActivatorData::beaconIdKey);
  merge.beaconCount = merge.beaconCount && beacons && item.supportsTag(ActivatorData::beaconsCountKey);
  merge.beaconSignal = merge.beaconSignal && beacons && item.supportsTag(ActivatorData::beaconSignalKey);
  merge.beaconTolerance = merge.beaconTolerance && beacons && item.supportsTag(ActivatorData::beaconToleranceKey);
  for (const auto& info : switchTable()) {
    if (!item.supportsTag(info.tagId)) {
      // One item without the key is enough to take the switch away for all of them.
      merge.allOn.erase(info.tagId);
      merge.allOff.erase(info.tagId);
    } else {
      (isSwitchOn(item, info) ? merge.allOff : merge.allOn).erase(info.tagId);
    }
  }
}

// A switch with mixed states, or one an item does not support, has no row; the rows keep what they had when
// none is left.
void TaggableDataTableDataSource::finishSwitchRows(Merge& merge) {
  if (merge.allOn.empty() && merge.allOff.empty()) {
    merge.excluded.insert(TableSection::generalSection);
    return;
  }
  _activeSwitches = merge.allOn;
  // Filled by walking switchTable rather than the sets, so the rows keep the table's order and not
  // the sorted order of the tag ids.
  _editableSwitches.clear();
  for (const auto& info : switchTable()) {
    if (merge.allOn.count(info.tagId) || merge.allOff.count(info.tagId)) _editableSwitches.push_back(info);
  }
}

void TaggableDataTableDataSource::finishTargetTypeRows(Merge& merge) {
  _activeTargetTypes.clear();
  _editableTargetTypes.clear();
  for (const auto type : TaggableData::allTargetTypes) {
    const bool on = merge.targetsOn.count(type) > 0;
    const bool off = merge.targetsOff.count(type) > 0;
    if (on && !off) _activeTargetTypes.insert(type);
    // True for a type seen on one side only. A type that is on in one item and off in another, or
    // that no item reported, gets no row.
    if (on != off) _editableTargetTypes.push_back(type);
  }
  if (_editableTargetTypes.empty()) merge.excluded.insert(TableSection::targetTypeSection);
}

void TaggableDataTableDataSource::collectFlags(const TaggableData& item, FlagSets& content, FlagSets& need,
                                               FlagSets& unlock) {
  const auto groupId = item.userGroupId();
  // An item with no group, or whose group is not among the known ones, adds no flags at all.
  const auto group = groupId ? (*WorldServerData::shared()->groups())[*groupId] : nullptr;
  if (!group) return;
  const bool contentFlags = item.supportsTag(TaggableData::contentFlagPrefixKey);
  const bool needFlags = item.supportsTag(TaggableData::needFlagPrefixKey);
  const bool unlockFlags = item.supportsTag(unlockFlagPrefixKey);
  for (const auto& flag : group->contentFlagList) {
    // The group is part of the key, so the same flag id in two groups makes two separate rows,
    // each judged only by the items of its own group.
    const FlagKey key{group->groupId(), flag.id};
    // The flag's kind decides where it goes: flags neither internal nor commercial are content
    // flags, those that are either are need flags, and internal ones also count as unlock flags.
    if (contentFlags && !flag.isInternal && !flag.isCommercial) {
      const bool on = item.tagValue(TaggableData::contentFlagPrefixKey + flag.id) == TaggableData::trueValue;
      (on ? content.on : content.off).insert(key);
    }
    if (needFlags && (flag.isInternal || flag.isCommercial)) {
      const auto value = item.tagValue(TaggableData::needFlagPrefixKey + flag.id);
      // Two stored values mean on here. writeFlag stores obligatoryValue, but "true" has to be
      // read as on as well.
      const bool on = value == TaggableData::trueValue || value == obligatoryValue;
      (on ? need.on : need.off).insert(key);
    }
    if (unlockFlags && flag.isInternal) {
      const bool on = item.tagValue(unlockFlagPrefixKey + flag.id) == TaggableData::trueValue;
      (on ? unlock.on : unlock.off).insert(key);
    }
    const auto standard = TaggableData::standardCTFlagFromRawValue(flag.id);
    // A standard flag shows its localized text, any other the description its group gives it.
    // Entries are overwritten but not cleared between rebuilds.
    _contentFlagIdToDescrMap[key] = standard ? TaggableData::localizedText(*standard) : flag.description;
  }
}

void TaggableDataTableDataSource::finishFlagRows(const FlagSets& sets, std::set<FlagKey>& active,
                                                 std::vector<FlagKey>& editable, Section section,
                                                 std::set<Section>& excluded) {
  const auto keys = agreeing(sets.on, sets.off);
  // Cleared before the early return, so that no rows of earlier items stay behind when nothing is
  // left. finishSwitchRows differs in this.
  active.clear();
  editable.clear();
  if (keys.empty()) {
    excluded.insert(section);
    return;
  }
  active = without(sets.on, sets.off);
  // The rows follow the sort order of FlagKey, not the order of the group's flag list.
  editable.assign(keys.begin(), keys.end());
}

// Rows

int TaggableDataTableDataSource::numberOfRows(int sectionIndex) const {
  using enum TableSection;
  switch (section(sectionIndex)) {
    case generalSection: return static_cast<int>(_editableSwitches.size());
    case multiLangDescriptionSection:
      return _langDescData && _langDescData->isOpen ? static_cast<int>(SettingsManager::shared()->languages().size())
                                                    : 1;
    // The relation and link types have a picker followed by a text field; the lector has two
    // pickers, first its visibility and then the object.
    case relationTypeSection:
    case lectorObjectSection:
    case webLinkTypeSection: return 2;
    case contentFlagsSection: return static_cast<int>(_editableContentFlags.size());
    case needFlagsSection: return static_cast<int>(_editableNeedFlags.size());
    case unlockFlagsSection: return static_cast<int>(_editableUnlockFlags.size());
    case targetTypeSection: return static_cast<int>(_editableTargetTypes.size());
    case beaconSection: return static_cast<int>(_activeBeaconTags.size());
    default: return 1;
  }
}

QString TaggableDataTableDataSource::titleForHeader(int sectionIndex) const {
  const Section shown = section(sectionIndex);
  // This heading is taken from the strings of the filter instead of the tag table's own.
  if (shown == TableSection::locationSection)
    return localizedString(QStringLiteral("tableLocationTextLabel"), QStringLiteral("Filter"));
  return text(titleKey(shown));
}

std::optional<QString> TaggableDataTableDataSource::resetKey(int sectionIndex) const {
  // The same key that applyMapLocation writes; no other section answers one.
  if (section(sectionIndex) == TableSection::locationSection) return locationSectionKey;
  return std::nullopt;
}

std::optional<FlagKey> TaggableDataTableDataSource::flagAt(Section shown, int row) const {
  const std::vector<FlagKey>* keys = nullptr;
  if (shown == TableSection::contentFlagsSection) keys = &_editableContentFlags;
  if (shown == TableSection::needFlagsSection) keys = &_editableNeedFlags;
  if (shown == TableSection::unlockFlagsSection) keys = &_editableUnlockFlags;
  // Gives no value for a section without flags or a row outside the list. Callers use value() on
  // the result, so such an index path ends in an exception rather than a wrong flag.
  if (!keys || row < 0 || row >= static_cast<int>(keys->size())) return std::nullopt;
  return (*keys)[static_cast<size_t>(row)];
}

// One body serves const and non-const callers: row only reads the set, while didSelectRow and
// didDeselectRow change it. The return type is deduced, so this definition has to stand before its
// callers. Sections other than the two tested get the content flags, hence only flag sections
// should be passed.
template <class Self>
auto& TaggableDataTableDataSource::activeFlags(Self& self, Section shown) {
  if (shown == TableSection::needFlagsSection) return self._activeNeedFlags;
  if (shown == TableSection::unlockFlagsSection) return self._activeUnlockFlags;
  return self._activeContentFlags;
}

TagTableRow TaggableDataTableDataSource::row(const IndexPath& indexPath) const {
  using enum TableSection;
  using Kind = TagTableRow::Kind;
  // The position in the table is first turned into a section, because hidden sections shift the
  // positions of those after them.
  const Section shown = section(indexPath.section);
  const auto index = static_cast<size_t>(indexPath.row);
  TagTableRow result;
  switch (shown) {
    case generalSection: {
      // at() throws for a row beyond the cached list, for instance an index path kept from before
      // a rebuild.
      const auto& info = _editableSwitches.at(index);
      result = makeRow(Kind::selection, QStringLiteral("switchCell"), info.description,
                       _activeSwitches.count(info.tagId) > 0, info.tagId);
      break;
    }
    case contentFlagsSection:
    case needFlagsSection:
    case unlockFlagsSection: {
      const auto flag = flagAt(shown, indexPath.row).value();
      const auto description = _contentFlagIdToDescrMap.find(flag);
      result = makeRow(Kind::selection, QStringLiteral("tagsCell"),
                       description != _contentFlagIdToDescrMap.end() ? description->second : QStringLiteral("-------"),
                       activeFlags(*this, shown).count(flag) > 0, flag.flagId);
      break;
    }
    case targetTypeSection: {
      const auto type = _editableTargetTypes.at(index);
      result =
          makeRow(Kind::selection, QStringLiteral("tagsCell"), TaggableData::localizedText(type),
                  _activeTargetTypes.count(type) > 0, TaggableData::targetTypePrefixKey + TaggableData::rawValue(type));
      break;
    }
    case multiLangDescriptionSection:
      // Row 0 is the heading that opens and closes the section; the rows below it are text fields,
      // one for each language.
      if (indexPath.row == 0) {
        result = makeRow(Kind::collapsible, QStringLiteral("collapsableCell"),
                         _langDescData ? _langDescData->title : QString(), _langDescData && _langDescData->isOpen);
        break;
      }
      result = textRow(indexPath);
      break;
    case relationTypeSection:
    // Row 0 picks the type, row 1 is the text field that belongs to it.
    case webLinkTypeSection: result = indexPath.row == 1 ? textRow(indexPath) : pickerRow(indexPath); break;
    case descriptionSection:
    case commentSection:
    case webLinkSection:
    case datingSection:
    case pictureSizeSection:
    case foreignCodeSection: result = textRow(indexPath); break;
    case locationSection:
      result = makeRow(Kind::location, QStringLiteral("locationCell"), _locationName, false, locationSectionKey);
      break;
    case beaconSection: result = beaconRow(indexPath); break;
    // The sections not named above show a picker; pickerRow returns an empty row if it has no list
    // for them.
    default: result = pickerRow(indexPath); break;
  }
  return result;
}

TagTableRow TaggableDataTableDataSource::textRow(const IndexPath& indexPath) const {
  using enum TableSection;
  using Type = TextFieldTagModel::TextType;
  TagTableRow result = makeRow(TagTableRow::Kind::text, QStringLiteral("textFieldCell"));
  const auto placeholder = [](const char* key) {
    return std::optional(localizedString(QString::fromLatin1(key), QStringLiteral("DataEditor")));
  };
  // Holds unless a case below sets another type, as those for the web address, the beacon number
  // and the foreign code do.
  result.textType = Type::description;
  switch (section(indexPath.section)) {
    case descriptionSection:
      result.placeholder = placeholder("typeHereDescription");
      result.tagId = TaggableData::descriptionKey;
      break;
    case multiLangDescriptionSection: {
      // The heading takes row 0, so row 1 shows language 0 and row 3 shows language 2.
      const auto& language = SettingsManager::shared()->languages().at(static_cast<size_t>(indexPath.row - 1));
      result.placeholder = placeholder("typeHereDescription");
      result.textPrefix = languageFlagEmoji(language.id) + QLatin1Char(' ');
      // The independent language writes the plain description tag, the same one descriptionSection
      // edits; the others append their id to the prefix.
      result.tagId = language.id == independentLanguageId() ? TaggableData::descriptionKey
                                                            : TaggableData::descriptionPrefixKey + language.id;
      break;
    }
    case commentSection:
      result.placeholder = placeholder("typeHereComment");
      result.tagId = TaggableData::commentKey;
      break;
    case relationTypeSection:
      result.placeholder = placeholder("typeHereIdentificator");
      result.tagId = MediaEntryData::relationKeyKey;
      break;
    case webLinkSection:
      result.placeholder = placeholder("typeHereUrl");
      result.tagId = MediaEntryData::linkUrlKey;
      result.textType = Type::generalUrl;
      // Sends a refused address on to invalidUrlEntered, which tells the user.
      result.reportsInvalidUrl = true;
      break;
    case webLinkTypeSection:
      result.placeholder = placeholder("typeHereIdentificator");
      result.tagId = MediaEntryData::linkKeyKey;
      break;
    case datingSection: result.tagId = ObjectData::datingTag; break;
    case pictureSizeSection:
      result.placeholder = placeholder("typeHerePaintingSize");
      result.tagId = ObjectData::pictureSizeTag;
      break;
    case beaconSection:
      result.placeholder = placeholder("typeHereBeaconNum");
      result.tagId = ActivatorData::beaconIdKey;
      result.textType = Type::number;
      break;
    case foreignCodeSection:
      result.placeholder = placeholder("typeHereForeignCodeNum");
      result.tagId = ActivatorData::foreignCodeKey;
      result.textType = Type::none;
      break;
    default: break;
  }
  return result;
}

TagTableRow TaggableDataTableDataSource::beaconRow(const IndexPath& indexPath) const {
  const QString& key = _activeBeaconTags.at(static_cast<size_t>(indexPath.row));
  // The beacon id is typed as a number, so it uses the text row; the other beacon tags are
  // sliders.
  if (key == ActivatorData::beaconIdKey) return textRow(indexPath);
  struct Slider {
    QString key;
    const char* title;
    qint64 defaultValue, minimum, maximum;
  };
  // Each entry gives the default, then the minimum and maximum. Only the title's key is kept in
  // this static table; its text is looked up each time a row is made.
  static const std::vector<Slider> sliders{{ActivatorData::beaconsCountKey, "beaconRangeTitle", 1, 1, 100},
                                           {ActivatorData::beaconSignalKey, "beaconSignalTitle", -60, -100, -1},
                                           {ActivatorData::beaconToleranceKey, "beaconToleranceTitle", 10, 1, 100}};
  for (const auto& slider : sliders) {
    if (slider.key != key) continue;
    TagTableRow result =
        makeRow(TagTableRow::Kind::slider, QStringLiteral("intSliderCell"),
                localizedString(QString::fromLatin1(slider.title), QStringLiteral("DataEditor")), false, key);
    result.defaultValue = slider.defaultValue;
    result.minimum = slider.minimum;
    result.maximum = slider.maximum;
    return result;
  }
  // A key without a slider gives a row of kind empty.
  return {};
}

TagTableRow TaggableDataTableDataSource::pickerRow(const IndexPath& indexPath) const {
  using enum TableSection;
  // The cell identifier for the cases below that do not set their own.
  TagTableRow result = makeRow(TagTableRow::Kind::picker, QStringLiteral("parentObjectCell"));
  // Optional so that "there is no list" stays distinct from a list without entries.
  std::optional<TagChoiceLists::Entries> entries;
  switch (section(indexPath.section)) {
    case objectClassSection:
      result.reuseIdentifier = QStringLiteral("objectClassCell");
      result.tagId = ObjectData::objectClassTag;
      entries = TagChoiceLists::objectClasses();
      break;
    case userGroupSection:
      result.reuseIdentifier = QStringLiteral("projectCell");
      result.tagId = ObjectData::userGroupIdTag;
      entries = TagChoiceLists::groups(_editedData);
      break;
    case parentObjectSection:
      result.tagId = ObjectData::parentObjectIdTag;
      // The tag id has to be set before this call, since objectsWhenOpened reads it from the row
      // to find the items' current values.
      entries = objectsWhenOpened(result, _anyObjectFilter, &TagChoiceLists::parentObjects);
      break;
    case activationRoleSection:
      result.tagId = ObjectData::activationRoleTag;
      entries = TagChoiceLists::enumeration({"background", "exclusive", "permanent"});
      break;
    case relatedObjectSection:
      result.tagId = MediaEntryData::relatedObjectIdKey;
      entries = objectsWhenOpened(result, _anyObjectFilter, &TagChoiceLists::objects);
      break;
    case relationTypeSection:
      result.tagId = MediaEntryData::relationTypeKey;
      entries = TagChoiceLists::enumeration({"author", "style", "prefPrevious", "prefNext"});
      break;
    case lectorObjectSection:
      // The first row chooses the visibility, the second the object.
      if (indexPath.row == 0) {
        result.tagId = MediaEntryData::lectorVisibilityKey;
        result.unknownDisplayText = MediaEntryData::localizedText(MediaEntryData::VisibityType::invisible);
        entries = TagChoiceLists::lectorVisibility();
      } else {
        result.tagId = MediaEntryData::lectorObjectIdKey;
        entries = objectsWhenOpened(result, _anyObjectFilter, &TagChoiceLists::objects);
      }
      break;
    case activationObjectSection:
      result.tagId = ActivatorData::activationObjectIdKey;
      entries = objectsWhenOpened(result, _activationObjectFilter, &TagChoiceLists::objects);
      break;
    case languageSection:
      result.reuseIdentifier = QStringLiteral("languageCell");
      result.tagId = TaggableData::languageKey;
      entries = TagChoiceLists::languages(_editedData);
      break;
    case webLinkTypeSection:
      result.tagId = MediaEntryData::linkTypeKey;
      entries = TagChoiceLists::enumeration(
          {"homepage", "wikipedia", "lexicon", "socialMedia", "video", "image", "contact", "openingTime", "navigate"});
      break;
    case openingModeSection:
      result.tagId = MediaEntryData::openingModeKey;
      entries = TagChoiceLists::enumeration({"internally", "externally", "requestUser"});
      break;
    case prefPrevSpeakSection:
    case prefNextSpeakSection:
      result.reuseIdentifier = QStringLiteral("prefPrevSpeak");
      // Both sections offer the same list and differ only in the tag they write.
      result.tagId = section(indexPath.section) == prefPrevSpeakSection ? MediaEntryData::prefPrevSpeakIdKey
                                                                        : MediaEntryData::prefNextSpeakIdKey;
      entries = TagChoiceLists::neighbouringTexts(_editedData);
      break;
    case preferredAvatarSection:
      result.reuseIdentifier = QStringLiteral("preferedAvatar");
      result.tagId = MediaEntryData::avatarMediaIdKey;
      entries = TagChoiceLists::pictures(_editedData);
      break;
    default: break;
  }
  // Reached when neighbouringTexts or pictures has nothing to offer for these items, or the
  // section has no picker. The section still counts one row, which is then of kind empty.
  if (!entries) return {};
  result.entries = std::move(*entries);
  return result;
}

// The objects the filter lets through are listed when the picker opens; the row names the items' values meanwhile.
TagChoiceLists::Entries TaggableDataTableDataSource::objectsWhenOpened(TagTableRow& row,
                                                                       const std::shared_ptr<FilterData>& filter,
                                                                       ObjectList list) const {
  // Captures copies of the item list and the filter pointer, not this object, so a picker opened
  // later works on the items the row was made for even if setEditedData has replaced them.
  row.entriesWhenOpened = [items = _editedData, filter, list] { return list(items, filter); };
  return TagChoiceLists::namedObjects(_editedData, *row.tagId, filter);
}

// Selection

void TaggableDataTableDataSource::tapRow(const IndexPath& indexPath) {
  const TagTableRow shown = row(indexPath);
  // Opening or closing the descriptions writes nothing, so it comes before the permission check
  // and works for readers too.
  if (shown.kind == TagTableRow::Kind::collapsible) {
    didSelectRow(indexPath);
    return;
  }
  // This also holds for the location row: without permission the map does not open.
  if (!mayEdit()) return;
  if (shown.kind == TagTableRow::Kind::selection && shown.isOn) {
    didDeselectRow(indexPath);
  } else {
    // Text and picker rows end up here as well, and didSelectRow does nothing for them.
    didSelectRow(indexPath);
  }
}

void TaggableDataTableDataSource::didSelectRow(const IndexPath& indexPath) {
  using enum TableSection;
  const Section shown = section(indexPath.section);
  switch (shown) {
    case generalSection: {
      // A copy, not a reference: the write can come back through objectChanged, and that rebuild
      // clears _editableSwitches while the tag id is still needed.
      const auto info = _editableSwitches.at(static_cast<size_t>(indexPath.row));
      // Switching on a switch whose default is on removes the tag; otherwise "true" is stored. The
      // active set changes only if the write was accepted, so a refused tap leaves the row as it
      // was.
      if (writeTag(info.tagId, info.defaultValue ? std::nullopt : std::optional(TaggableData::trueValue),
                   WriteMode::plain))
        _activeSwitches.insert(info.tagId);
      break;
    }
    case multiLangDescriptionSection:
      if (_langDescData) {
        // Only the table is reloaded. The items have not changed, so no rebuild is needed, and the
        // next one keeps the new state.
        _langDescData->isOpen = !_langDescData->isOpen;
        reloadTable();
      }
      break;
    case locationSection:
      // The view controller is held weakly; if it is gone, the tap has no effect.
      if (const auto host = _viewController.lock()) host->performSegue(mapSegueIdentifier);
      break;
    case contentFlagsSection:
    case needFlagsSection:
    case unlockFlagsSection: {
      const auto flag = flagAt(shown, indexPath.row).value();
      if (writeFlag(shown, flag, true)) activeFlags(*this, shown).insert(flag);
      break;
    }
    case targetTypeSection: {
      const auto type = _editableTargetTypes.at(static_cast<size_t>(indexPath.row));
      // No value means on for a target type, matching how mergeItem reads it.
      if (writeTag(TaggableData::targetTypePrefixKey + TaggableData::rawValue(type), std::nullopt, WriteMode::plain))
        _activeTargetTypes.insert(type);
      break;
    }
    default: break;
  }
}

void TaggableDataTableDataSource::didDeselectRow(const IndexPath& indexPath) {
  using enum TableSection;
  const Section shown = section(indexPath.section);
  switch (shown) {
    case generalSection: {
      const auto info = _editableSwitches.at(static_cast<size_t>(indexPath.row));
      // The mirror of didSelectRow: IsEnabled, on by default, stores "false", while NeedUnlock,
      // off by default, loses its tag.
      if (writeTag(info.tagId, info.defaultValue ? std::optional(TaggableData::falseValue) : std::nullopt,
                   WriteMode::plain))
        _activeSwitches.erase(info.tagId);
      break;
    }
    case contentFlagsSection:
    case needFlagsSection:
    case unlockFlagsSection: {
      const auto flag = flagAt(shown, indexPath.row).value();
      // Switching off removes the tag in each flag section, so no "false" is stored.
      if (writeFlag(shown, flag, false)) activeFlags(*this, shown).erase(flag);
      break;
    }
    case targetTypeSection: {
      const auto type = _editableTargetTypes.at(static_cast<size_t>(indexPath.row));
      // Off must be stored explicitly here, since a missing tag would read as on again at the next
      // rebuild.
      if (writeTag(TaggableData::targetTypePrefixKey + TaggableData::rawValue(type), TaggableData::falseValue,
                   WriteMode::plain))
        _activeTargetTypes.erase(type);
      break;
    }
    default: break;
  }
}

bool TaggableDataTableDataSource::writeFlag(Section shown, const FlagKey& flag, bool on) {
  // Starts with the values for content flags. Unlock flags change only the prefix, need flags the
  // stored value as well.
  QString prefix = TaggableData::contentFlagPrefixKey;
  std::optional<QString> value = TaggableData::trueValue;
  if (shown == TableSection::needFlagsSection) {
    prefix = TaggableData::needFlagPrefixKey;
    value = obligatoryValue;
  } else if (shown == TableSection::unlockFlagsSection) {
    prefix = unlockFlagPrefixKey;
  }
  EditedData ofGroup;
  for (const auto& item : _editedData) {
    // A flag belongs to one group, so items of other groups are left alone even if their group has
    // a flag with the same id.
    if (item->userGroupId() == flag.projectId) ofGroup.push_back(item);
  }
  return writeInto(ofGroup, prefix + flag.flagId, on ? value : std::nullopt, WriteMode::plain);
}

// Writes

bool TaggableDataTableDataSource::writeTag(const QString& key, const std::optional<QString>& value, WriteMode mode) {
  return writeInto(_editedData, key, value, mode);
}

bool TaggableDataTableDataSource::writeInto(const EditedData& items, const QString& key,
                                            const std::optional<QString>& value, WriteMode mode) {
  // Checks all edited items, not just the ones passed in. For a flag of one group, a single locked
  // item of another group is enough to refuse the write, and nothing is changed in that case.
  if (!mayEdit()) {
    Log::print(QStringLiteral("Tag \"%1\" not written: editing is off or the user may not edit every item").arg(key));
    return false;
  }
  for (const auto& item : items) {
    if (mode == WriteMode::plain) {
      item->setTagValue(key, value);
    } else {
      item->performChanges(true, false, [&] { item->setTagValue(key, value); });
    }
  }
  // Tells that the write was permitted; this is also the answer when the list was empty.
  return true;
}

// Location

TaggableDataTableDataSource::CommonLocation TaggableDataTableDataSource::commonLocation() const {
  CommonLocation common;
  for (const auto& item : _editedData) {
    const auto* addressable = dynamic_cast<const AddressableProtocol*>(item.get());
    if (!addressable) continue;
    const auto area = addressable->location();
    // Until a place is found, the first address text met is kept and the first location met
    // becomes the place the later items are measured against.
    if (!common.coordinate) {
      if (!common.addressText) common.addressText = addressable->addressText();
      if (area) common.coordinate = Coordinate{area->latitude, area->longitude};
      continue;
    }
    // The comparison is exact and ignores the radius, so items at one point with radii of 10 and
    // 50 still share it. After a difference an address text may remain in the result, so callers
    // must test the coordinate first.
    if (!area || area->latitude != common.coordinate->latitude || area->longitude != common.coordinate->longitude) {
      common.coordinate.reset();
      break;
    }
    if (!common.addressText) common.addressText = addressable->addressText();
  }
  return common;
}

// An item whose place has no name yet gives the place's coordinates as its address: the name is still to be asked.
bool TaggableDataTableDataSource::isUnnamedPlace(const QString& address) const {
  const auto coordinate = commonLocation().coordinate;
  // Without a common place this is false, and the address is then treated as a name.
  return coordinate &&
         address == AddressableProtocol::coordinatesText(LocationArea{coordinate->latitude, coordinate->longitude, 0});
}

void TaggableDataTableDataSource::updateLocationName() {
  const CommonLocation common = commonLocation();
  // Without a common place there is nothing to name. The text is emptied, and the table reloads
  // only if it showed something before.
  if (!common.coordinate) {
    _locationForName.reset();
    if (_locationName.isEmpty()) return;
    _locationName.clear();
    reloadTable();
    return;
  }
  const Coordinate coordinate = *common.coordinate;
  const QString coordinatesText =
      AddressableProtocol::coordinatesText(LocationArea{coordinate.latitude, coordinate.longitude, 0});
  // The items bring a real name of their own. Marking the place as named makes the next test
  // return, so no question is sent.
  if (common.addressText && !isUnnamedPlace(*common.addressText)) {
    _locationName = *common.addressText;
    _locationForName = coordinate;
  }
  // _locationForName is the place that _locationName is the name of. It stays empty while only
  // coordinates are shown, so the search for a name goes on.
  if (_locationForName == coordinate) return;
  const bool changed = _locationName != coordinatesText;
  // The coordinates stand in until a name arrives.
  _locationName = coordinatesText;
  _locationForName.reset();
  if (changed) reloadTable();
  // The record is replaced only for a new place. For the same place it survives rebuilds, and so
  // its count limits the questions over all of them.
  if (!_placeNameQuestion || _placeNameQuestion->place != coordinate)
    _placeNameQuestion = PlaceNameQuestion{coordinate};
  // At most one question is open for a place at a time, and at most maxPlaceNameQuestions are sent
  // for it, so frequent rebuilds cannot flood the geocoder.
  if (_placeNameQuestion->isAnswerDue || _placeNameQuestion->count == maxPlaceNameQuestions) return;
  // Count and flag are set before asking, so that an answer delivered within the call itself finds
  // them in place and can clear the flag.
  ++_placeNameQuestion->count;
  _placeNameQuestion->isAnswerDue = true;
  LocationServices::shared()->reverseGeocode(
      coordinate.latitude, coordinate.longitude,
      [self = shared_from_this(), coordinate](const std::optional<LocationServices::PlaceTexts>& texts,
                                              const std::optional<QString>&) {
        self->locationNameResolved(texts, coordinate.latitude, coordinate.longitude);
      });
}

void TaggableDataTableDataSource::locationNameResolved(const std::optional<LocationServices::PlaceTexts>& result,
                                                       double latitude, double longitude) {
  const Coordinate coordinate{latitude, longitude};
  // An answer to an earlier place must not touch the record of the place being asked about now.
  const bool isAsked = _placeNameQuestion && _placeNameQuestion->place == coordinate;
  // Without a name the next rebuild may ask again.
  if (isAsked) _placeNameQuestion->isAnswerDue = false;
  if (!result || !result->count(LocationServices::nameKey)) {
    // Logged only when the last permitted question has failed; before that a rebuild can still
    // ask.
    if (isAsked && _placeNameQuestion->count == maxPlaceNameQuestions)
      Log::print(QStringLiteral("No name came for the place in %1 questions; its row keeps the coordinates")
                     .arg(maxPlaceNameQuestions));
    return;
  }
  // Answers come late and in any order: a name for a place the items have left since belongs to none of them.
  if (commonLocation().coordinate != coordinate) {
    Log::print(QStringLiteral("A place name arrived for a place the edited items have left; it is dropped"));
    return;
  }
  const QString& name = result->at(LocationServices::nameKey);
  for (const auto& item : _editedData) {
    auto* addressable = dynamic_cast<AddressableProtocol*>(item.get());
    const auto area = addressable ? addressable->location() : std::nullopt;
    // Looks at each item again, so the name goes only to those that lie exactly at the place it
    // was asked for.
    if (area && area->latitude == latitude && area->longitude == longitude) addressable->setAddressText(name);
  }
  // From here on updateLocationName returns early for this place and asks no more.
  _locationForName = coordinate;
  if (name == _locationName) return;
  _locationName = name;
  reloadTable();
}

void TaggableDataTableDataSource::applyMapLocation(double latitude, double longitude, double radius) {
  // The radius goes into the tag only, as the name depends on the point alone. A refused write
  // leaves the name untouched.
  if (writeTag(locationSectionKey, LocationArea{latitude, longitude, radius}.tagText(), WriteMode::plain))
    updateLocationName();
}

void TaggableDataTableDataSource::prepareMapEditor(ObjectMapViewController& editor) {
  editor.delegate = std::static_pointer_cast<MapViewControllerDelegate>(shared_from_this());
  // Emptied first, so that an editor used before does not keep an old place when no item has a
  // location.
  editor._physicalPlace.reset();
  editor._radius.reset();
  for (const auto& item : _editedData) {
    const auto* addressable = dynamic_cast<const AddressableProtocol*>(item.get());
    const auto area = addressable ? addressable->location() : std::nullopt;
    if (!area) continue;
    // The first item with a location decides what the map starts with, even if the others lie
    // elsewhere.
    editor._physicalPlace = QGeoCoordinate(area->latitude, area->longitude);
    editor._radius = area->radius;
    return;
  }
}

// Refused web address

void TaggableDataTableDataSource::invalidUrlEntered() {
  // The alert is handed over as a maker function. The lambda captures nothing, so
  // makeInvalidUrlAlert has to remain static.
  enqueueSequencedAlert(invalidUrlAlertId, [] { return makeInvalidUrlAlert(); });
  // Reporting a refused address changes no item, so the table is reloaded from the existing rows
  // without rebuilding the sections.
  reloadTable();
}

std::shared_ptr<SequencedAlert> TaggableDataTableDataSource::makeInvalidUrlAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(QString(), text(QStringLiteral("invalidUrlMessage")),
                                                        SequencedAlert::Style::alert);
  // The button has no handler, as nothing depends on the answer.
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                  SequencedAlert::Action::Style::defaultStyle, nullptr));
  return alert;
}

void TaggableDataTableDataSource::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                                const QString& /*observerId*/, bool /*fromChild*/) {
  // Any change rebuilds everything, whichever item it came from. The rebuild runs first, so the
  // delegate finds the rows up to date when it is told; it is held weakly and may be gone.
  reloadSections();
  if (const auto receiver = _delegate.lock()) receiver->updateObjectSummary(_editedData);
}
