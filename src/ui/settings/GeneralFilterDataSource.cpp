/*
 * Turns a filter into the sections and rows of a table and writes what the user taps or picks back
 * into it. updateSections caches the supported sections and, through updateContentGroups, the
 * language and group lists. numberOfRows, row and isOn then read these lists by index, so they
 * have to be rebuilt when the filter is replaced. Check rows are switched through tapRow, while
 * the pickers and date cells have setters of their own. The state of a check row is read from the
 * filter each time, not kept here.
 */
#include "ui/settings/GeneralFilterDataSource.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/ui/ViewController.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using FilterType = FilterData::FilterType;
using Kind = GeneralFilterDataSource::Row::Kind;

const QString filterTable = QStringLiteral("Filter");
const QString localizableTable = QStringLiteral("Localizable");

QString filterTableText(const char* key) { return localizedString(QString::fromLatin1(key), filterTable); }
QString filterLocalizableText(const char* key) { return localizedString(QString::fromLatin1(key), localizableTable); }

// A kind without a title gives an empty key, which titleForHeader answers with an empty text
// instead of a lookup.
QString sectionTitleKey(FilterType kind) {
  switch (kind) {
    case FilterType::activationTime: return QStringLiteral("tableHeaderPlannedAccessTimeTitle");
    case FilterType::location: return QStringLiteral("tableHeaderLocationTitle");
    case FilterType::parentObject: return QStringLiteral("tableHeaderParentTitle");
    case FilterType::language: return QStringLiteral("tableHeaderLanguagesTitle");
    case FilterType::contentFlags: return QStringLiteral("tableHeaderContentTitle");
    case FilterType::groups: return QStringLiteral("tableHeaderGroupsTitle");
    case FilterType::objectClass: return QStringLiteral("tableHeaderObjectTypeTitle");
    case FilterType::accessingTime: return QStringLiteral("tableHeaderLastAccessTimeTitle");
    case FilterType::creationTime: return QStringLiteral("tableHeaderCreationTimeTitle");
    case FilterType::recordingDuration: return QStringLiteral("tableHeaderRecordingDurationTitle");
    case FilterType::creators: return QStringLiteral("tableHeaderCreatorTitle");
    default: return QString();
  }
}

// The sections whose rows are switches. A kind added here also needs a case in isOn and
// hasOtherRowOn, and a branch in didSelectRow and didDeselectRow, whose last else takes whatever
// is neither a class nor a language for a group.
bool isCheckSection(FilterType kind) {
  return kind == FilterType::objectClass || kind == FilterType::language || kind == FilterType::groups;
}

using DateField = GeneralFilterDataSource::DateField;

// Row 0 is the lower bound and any other row the upper one: row 1 of creationTime gives
// maxCreation. Other sections give nothing, so dateRow, which dereferences the result unchecked,
// may be called for the three date sections only.
std::optional<DateField> dateFieldOf(FilterType kind, int row) {
  const bool lower = row == 0;
  switch (kind) {
    case FilterType::activationTime: return lower ? DateField::minActivation : DateField::maxActivation;
    case FilterType::accessingTime: return lower ? DateField::minAccessing : DateField::maxAccessing;
    case FilterType::creationTime: return lower ? DateField::minCreation : DateField::maxCreation;
    default: return std::nullopt;
  }
}

// The bound on the other side of the range, and whether the field is the lower one.
std::pair<DateField, bool> otherBound(DateField field) {
  // For maxAccessing this gives minAccessing and false: a new upper bound has to be compared with
  // the lower one.
  switch (field) {
    case DateField::minActivation: return {DateField::maxActivation, true};
    case DateField::maxActivation: return {DateField::minActivation, false};
    case DateField::minAccessing: return {DateField::maxAccessing, true};
    case DateField::maxAccessing: return {DateField::minAccessing, false};
    case DateField::minCreation: return {DateField::maxCreation, true};
    case DateField::maxCreation: return {DateField::minCreation, false};
  }
  // Reached only by a value that is none of the enumerators.
  return {field, true};
}

// Several parents chosen elsewhere, which cannot be chosen here, and none.
std::vector<ListPickerModel::SelectionEntry> parentEntriesBeforeObjects() {
  // The two values must not be mixed up: setParentObject leaves the parents alone on an empty
  // string and clears them on a missing value.
  return {{QString(), filterLocalizableText("multiple"), false, {}, std::nullopt},
          {std::nullopt, filterLocalizableText("undefined"), true, {}, std::nullopt}};
}

// The group with an empty id takes its name from the translations, the others use their
// description.
QString groupTitle(const GeneralFilterDataSource::ContentGroupInfo& group) {
  return group.groupId.isEmpty() ? filterTableText("publicAccessGroup") : group.description;
}

}  // namespace

// The sections from top to bottom. updateSections keeps this order, and a kind left out here gets
// no section even if the filter supports it.
const std::vector<FilterType>& GeneralFilterDataSource::sectionOrder() {
  static const std::vector<FilterType> order{
      FilterType::activationTime, FilterType::location,      FilterType::parentObject,  FilterType::language,
      FilterType::contentFlags,   FilterType::groups,        FilterType::objectClass,   FilterType::accessingTime,
      FilterType::creationTime,   FilterType::recordingDuration, FilterType::creators};
  return order;
}

// The source has to be owned by a shared_ptr: otherwise weak_from_this() in parentRow would be
// empty and the parent picker would open without entries.
std::shared_ptr<GeneralFilterDataSource> GeneralFilterDataSource::create(std::weak_ptr<ViewController> viewController,
                                                                         bool isPlanningMode) {
  return std::shared_ptr<GeneralFilterDataSource>(new GeneralFilterDataSource(std::move(viewController), isPlanningMode));
}

// The language list starts with the languages of the settings; updateLanguages later replaces it
// with one fitted to the filter.
GeneralFilterDataSource::GeneralFilterDataSource(std::weak_ptr<ViewController> viewController, bool isPlanningMode)
    : _vc(std::move(viewController)),
      _isPlanningMode(isPlanningMode),
      _allPreferredLanguages(SettingsManager::shared()->languages()) {}

// Without a filter both the sections and the content groups end up empty. A filter that supports
// language, contentFlags and groups gives two sections, language and contentFlags.
void GeneralFilterDataSource::updateSections() {
  _displayedSections.clear();
  if (_filter) {
    const bool contentSupported = _filter->supportsFilterType(FilterType::contentFlags);
    for (const FilterType kind : sectionOrder()) {
      // The content section holds the groups as well.
      if (kind == FilterType::groups && contentSupported) continue;
      if (_filter->supportsFilterType(kind)) _displayedSections.push_back(kind);
    }
  }
  updateContentGroups();
}

// A language the filter enables beyond the visitor's gets its row, so that it can be switched off on its own. A row
// stays while the table lives, also once its language is off, so that it can be switched on again where it was.
void GeneralFilterDataSource::updateLanguages() {
  // Without a filter the languages stay as they are, while updateContentGroups empties the groups.
  if (!_filter) return;
  // The ids of the present rows are handed over, which is how a row whose language is now off can
  // be told from one that was never there.
  QSet<QString> listed;
  for (const auto& language : _allPreferredLanguages) listed.insert(language.id);
  _allPreferredLanguages = SettingsManager::shared()->filterLanguages(*_filter, listed);
}

// The groups the user took in the subscription sheet, and those the signed-in user is a member of, who is never asked.
// A public group answered "Off" there stays unconfirmed, yet the filter keeps it off and hides all of its objects, so
// the sheet hardly ever comes again: its row here is the only way to switch it on. A private group held off is a
// signed-out member's old choice, nobody's to switch.
void GeneralFilterDataSource::updateContentGroups() {
  // Each rebuild of the groups refreshes the languages too. A row index taken before this call may
  // mean another row after it.
  updateLanguages();
  std::vector<ContentGroupInfo> list;
  if (_filter) {
    const auto user = SettingsManager::shared()->userData();
    const auto& own = _filter->ownGroupIds();
    WorldServerData::shared()->groups()->forEach([&](const std::shared_ptr<UserGroupServerData>& group) {
      if (!group) return;
      const auto entry = own.find(group->groupId());
      // An entry of false on a public group lists it even when it is unconfirmed. With an entry of
      // true, or with none, the group needs to be confirmed or have the user as a member.
      const bool heldOff = entry != own.end() && !entry->second && group->isPublic();
      if (group->isGroupConfirmed || heldOff || user->isMemberOf(group->groupId()))
        appendContentGroupInfo(*group, *_filter, list);
    });
  }
  // The group with the empty id comes first, the others follow by description in code point order,
  // so "Zoo" stands before "apple". Groups with equal descriptions keep the order in which they
  // were visited.
  std::stable_sort(list.begin(), list.end(), [](const ContentGroupInfo& left, const ContentGroupInfo& right) {
    if (left.groupId.isEmpty() != right.groupId.isEmpty()) return left.groupId.isEmpty();
    return codePointLess(left.description, right.description);
  });
  _allContentFlags = std::move(list);
}

// Records a group as the filter has it. presetId becomes an empty string for a group that is off
// and the preset's id for one that is on with a preset; it is left unset for one that is on
// without. contentRow gives its picker entries the same three kinds of value, so the two have to
// change together.
void GeneralFilterDataSource::appendContentGroupInfo(const UserGroupData& group, const FilterData& filter,
                                                     std::vector<ContentGroupInfo>& list) const {
  ContentGroupInfo info;
  for (const auto& [presetId, preset] : group.contentFlagPresets) info.presets.push_back({presetId, preset.description});
  info.groupId = group.groupId();
  info.description = group.displayText(TaggableData::DisplayType::publicDisplay, std::nullopt);
  const auto& own = filter.ownGroupIds();
  const auto entry = own.find(info.groupId);
  // The filter's own entry wins over the default: a group enabled by default is off if its entry
  // says false. isGroupOn follows the same rule, and the two have to agree, or the picker and the
  // check row of a group would show different states.
  const bool isOn = entry != own.end() ? entry->second : filter.isGroupEnabledByDefault(info.groupId);
  const auto& chosen = filter.flagPresetIds();
  const auto choice = chosen.find(info.groupId);
  // A chosen preset id that the group does not have finds nothing and counts as no choice, so the
  // group then appears as on without a preset.
  const auto preset = choice != chosen.end() ? group.contentFlagPresets.find(choice->second)
                                             : group.contentFlagPresets.end();
  if (!isOn) {
    // Only the row forgets the preset here; the filter keeps it. No flags are listed for a group
    // that is off.
    info.presetId = QString();
  } else if (preset != group.contentFlagPresets.end()) {
    info.presetId = preset->first;
    // Keeps the flags for which the preset has no value, without internal and commercial ones. Of
    // flags A, B and C, where the preset has a value for A and B is internal, only C is listed.
    for (const auto& flag : group.contentFlagList) {
      if (!flag.isInternal && !flag.isCommercial && !preset->second.flagIdToValueMap.count(flag.id))
        info.flags.push_back(flag);
    }
  } else {
    info.flags = group.contentFlagList;
  }
  list.push_back(std::move(info));
}

// These counts have to match the row builders, which read the same lists with at() and would throw
// past the end.
int GeneralFilterDataSource::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  switch (this->section(section)) {
    case FilterType::activationTime:
    case FilterType::accessingTime:
    case FilterType::creationTime: return 2;
    case FilterType::language: return static_cast<int>(_allPreferredLanguages.size());
    // Each group takes a title row and a picker row, so three groups make six rows.
    case FilterType::contentFlags: return 2 * static_cast<int>(_allContentFlags.size());
    case FilterType::groups: return static_cast<int>(_allContentFlags.size());
    // One row more than there are classes, since row 0 is the undefined class. Row 3 is therefore
    // the class at index 2.
    case FilterType::objectClass: return 1 + static_cast<int>(ObjectData::objectClassList().size());
    default: return 1;
  }
}

QString GeneralFilterDataSource::titleForHeader(int section) const {
  const QString key = sectionTitleKey(this->section(section));
  return key.isEmpty() ? QString() : localizedString(key, filterTable);
}

// Planning mode takes the header view from these three sections but not their rows: numberOfRows
// and row do not look at the mode.
bool GeneralFilterDataSource::hasHeaderView(int section) const {
  const FilterType kind = this->section(section);
  return !(_isPlanningMode &&
           (kind == FilterType::activationTime || kind == FilterType::location || kind == FilterType::accessingTime));
}

// The kinds to be reset together by one header. The content section shows the groups as well, so
// it names both; FilterHeaderView clears them in the order given, the groups first.
std::vector<FilterType> GeneralFilterDataSource::headerSections(int section) const {
  const FilterType kind = this->section(section);
  if (kind == FilterType::contentFlags) return {FilterType::groups, FilterType::contentFlags};
  return {kind};
}

int GeneralFilterDataSource::footerHeight(int section) const {
  return this->section(section) == FilterType::language ? languageFooterHeight : 0;
}

GeneralFilterDataSource::Row GeneralFilterDataSource::row(const IndexPath& indexPath) const {
  // The row builders do not check their index, so this test is what keeps their at() calls from
  // throwing. An index outside the table gets a default row.
  if (indexPath.section < 0 || indexPath.section >= numberOfSections() || indexPath.row < 0 ||
      indexPath.row >= numberOfRows(indexPath.section))
    return {};
  const FilterType kind = section(indexPath.section);
  switch (kind) {
    case FilterType::activationTime:
    case FilterType::accessingTime:
    case FilterType::creationTime: return dateRow(kind, indexPath.row);
    case FilterType::location: return locationRow();
    case FilterType::parentObject: return parentRow();
    case FilterType::language: return languageRow(indexPath.row);
    case FilterType::contentFlags: return contentRow(indexPath.row);
    case FilterType::groups: return groupRow(indexPath.row);
    case FilterType::objectClass: return objectClassRow(indexPath.row);
    case FilterType::recordingDuration: {
      Row slider;
      slider.kind = Kind::slider;
      slider.reuseIdentifier = QStringLiteral("sliderCell");
      return slider;
    }
    case FilterType::creators: {
      Row creators;
      creators.kind = Kind::creators;
      creators.reuseIdentifier = QStringLiteral("ownContentCell");
      return creators;
    }
    default: return {};
  }
}

// An unset bound and a missing filter both give no value. dateRow shows the result, and
// setFilterDate compares a new bound with it.
std::optional<QDateTime> GeneralFilterDataSource::dateValue(DateField field) const {
  if (!_filter) return std::nullopt;
  switch (field) {
    case DateField::minActivation: return _filter->minActivationTime();
    case DateField::maxActivation: return _filter->maxActivationTime();
    case DateField::minAccessing: return _filter->minAccessingTime();
    case DateField::maxAccessing: return _filter->maxAccessingTime();
    case DateField::minCreation: return _filter->minCreationTime();
    case DateField::maxCreation: return _filter->maxCreationTime();
  }
  return std::nullopt;
}

GeneralFilterDataSource::Row GeneralFilterDataSource::dateRow(FilterType section, int row) const {
  Row date;
  date.kind = Kind::date;
  date.reuseIdentifier = QStringLiteral("dateCell");
  date.text = filterLocalizableText(row == 0 ? "from" : "to") + QStringLiteral(": ");
  date.dateField = dateFieldOf(section, row);
  date.date = dateValue(*date.dateField);
  // The time is converted to the user's zone for display: 22:30 UTC reads 00:30 of the next day at
  // UTC+2. The filter's own value is not touched.
  date.detailText = date.date ? QLocale().toString(date.date->toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"))
                              : filterLocalizableText("any");
  return date;
}

QString GeneralFilterDataSource::radiusText(double radius) {
  // Exactly 1000 still counts as metres. 1540 is divided by 100 and rounded to 15, which gives 1.5
  // kilometres, and 250.4 is rounded to 250 metres.
  const bool kilometres = radius > 1000;
  const double number = kilometres ? std::round(radius / 100) / 10 : std::round(radius);
  char buffer[32];
  // to_chars ignores the locale, so the separator is a dot everywhere, and it writes the shortest
  // digits that read back as the same number. 32 characters are enough for any double in that
  // form.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
  // A whole number comes without a dot and gets ".0", so 2 becomes "2.0". The exponent form, such
  // as 1e+05 for 100000, is left alone, as a ".0" behind it would not be a number.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text + QLatin1Char(' ') + filterLocalizableText(kilometres ? "kilometers" : "meters");
}

GeneralFilterDataSource::Row GeneralFilterDataSource::locationRow() const {
  Row location;
  location.kind = Kind::location;
  location.reuseIdentifier = QStringLiteral("locationCell");
  // The conditional yields a temporary optional, which the const reference keeps alive until the
  // function ends. The parent ids in parentRow are held the same way.
  const auto& area = _filter ? _filter->locationArea() : std::nullopt;
  if (area) {
    location.detailText =
        localizedString(QStringLiteral("radius"), QStringLiteral("Map")) + QStringLiteral(": ") + radiusText(area->radius);
  }
  // The name counts only together with an area. An area without a name shows the general label and
  // still has its radius as the detail.
  location.text = area && _filter->locationName() ? *_filter->locationName() : filterTableText("tableLocationTextLabel");
  return location;
}

// Gives the picker a short list at first: the two fixed entries and, if the filter has exactly one
// parent, that one. The current choice thus has its text without a walk over all objects;
// entriesWhenOpened supplies the full list.
GeneralFilterDataSource::Row GeneralFilterDataSource::parentRow() const {
  Row parent;
  parent.kind = Kind::parentPicker;
  parent.reuseIdentifier = QStringLiteral("presetCell");
  parent.entries = parentEntriesBeforeObjects();
  const auto& ids = _filter ? _filter->parentObjectIds() : std::nullopt;
  if (ids && ids->size() == 1) {
    parent.selectedValue = *ids->begin();
    const auto object =
        std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(*parent.selectedValue));
    if (object && !object->isToBeDeleted()) {
      parent.entries.push_back({object->objectId(),
                                object->displayText(TaggableData::DisplayType::publicDisplay,
                                                    SettingsManager::shared()->currentLanguageId()),
                                true, {}, std::nullopt});
    }
  } else if (ids && ids->size() > 1) {
    // Two or more parents select the "multiple" entry. An empty set of ids behaves like no set:
    // the selection stays unset, which is the value of the "undefined" entry.
    parent.selectedValue = QString();
  }
  // The function holds the source weakly, so a row that outlives the table does not keep it alive.
  // Once the source is gone the list is empty.
  parent.entriesWhenOpened = [weak = weak_from_this()] {
    const auto source = weak.lock();
    return source ? source->parentEntries() : std::vector<ListPickerModel::SelectionEntry>{};
  };
  return parent;
}

// Every object of the device, those that are a parent to choose.
std::vector<ListPickerModel::SelectionEntry> GeneralFilterDataSource::parentEntries() const {
  auto entries = parentEntriesBeforeObjects();
  const auto world = WorldLocalData::shared();
  // The first walk collects the ids named as a parent, the second lists the objects. One walk
  // would not do, since an object may be visited before the children that name it. Objects nobody
  // names are still listed, but cannot be chosen.
  QSet<QString> parents;
  world->forEachObject(false, [&parents](const std::shared_ptr<ObjectData>& object, bool&) {
    // The tag's value is cut to the length of an object id; anything behind it would keep the id
    // from matching objectId() in the second walk.
    if (const auto parentId = object->tagValue(ObjectData::parentObjectIdTag))
      parents.insert(parentId->left(ObjectData::objectIdLength));
  });
  const QString language = SettingsManager::shared()->currentLanguageId();
  world->forEachObject(false, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    entries.push_back({object->objectId(), object->displayText(TaggableData::DisplayType::publicDisplay, language),
                       parents.contains(object->objectId()), {}, std::nullopt});
  });
  return entries;
}

GeneralFilterDataSource::Row GeneralFilterDataSource::languageRow(int row) const {
  const auto& language = _allPreferredLanguages.at(static_cast<size_t>(row));
  Row check;
  check.kind = Kind::check;
  check.reuseIdentifier = QStringLiteral("languageCell");
  check.text = language.flagAndName();
  // The spoken name is set apart from the visible text, which also carries the flag.
  check.accessibleName = language.displayName();
  check.isChecked = isOn(FilterType::language, row);
  return check;
}

// The value under which the filter's class set knows a row: an empty string for the undefined
// class in row 0, otherwise the raw value of the class one place earlier in the list.
QString GeneralFilterDataSource::objectClassValue(int row) const {
  return row == 0 ? QString() : ObjectData::rawValue(ObjectData::objectClassList().at(static_cast<size_t>(row - 1)));
}

GeneralFilterDataSource::Row GeneralFilterDataSource::objectClassRow(int row) const {
  Row check;
  check.kind = Kind::check;
  check.reuseIdentifier = QStringLiteral("objectClassCell");
  check.text = row == 0 ? ObjectData::localizedText(ObjectData::ObjectClass::undefined)
                        : ObjectData::localizedText(ObjectData::objectClassList().at(static_cast<size_t>(row - 1)));
  check.isChecked = isOn(FilterType::objectClass, row);
  return check;
}

GeneralFilterDataSource::Row GeneralFilterDataSource::contentRow(int row) const {
  // Rows come in pairs: 4 / 2 and 5 / 2 both give group 2, whose title is the even row and whose
  // picker is the odd one.
  const auto& group = _allContentFlags.at(static_cast<size_t>(row / 2));
  Row content;
  if (row % 2 == 0) {
    content.kind = Kind::groupTitle;
    content.reuseIdentifier = QStringLiteral("groupTitleCell");
    content.text = groupTitle(group).toUpper();
    return content;
  }
  content.kind = Kind::presetPicker;
  content.reuseIdentifier = QStringLiteral("presetCell");
  const QString homeView = QStringLiteral("HomeView");
  // setGroupPreset reads the values of these entries: an empty string switches the group off, a
  // missing value switches it on without a preset, and any other string is a preset's id.
  content.entries.push_back({QString(), localizedString(QStringLiteral("groupDisabled"), homeView), true, {}, std::nullopt});
  // "On" is offered beside the presets as well: a group that is on without one must find its state in the list.
  content.entries.push_back({std::nullopt, localizedString(QStringLiteral("groupEnabled"), homeView), true, {}, std::nullopt});
  for (const auto& preset : group.presets) {
    content.entries.push_back({preset.presetId,
                               localizedString(QStringLiteral("groupPresetFormat"), homeView).arg(preset.description),
                               true, {}, std::nullopt});
  }
  // appendContentGroupInfo sets presetId to one of the values offered above, so the picker finds
  // its present state in the list.
  content.selectedValue = group.presetId;
  // The row carries the group itself, so that a choice can be passed to setGroupPreset without
  // going back to a list that may have been rebuilt and reordered since.
  content.group = group;
  return content;
}

GeneralFilterDataSource::Row GeneralFilterDataSource::groupRow(int row) const {
  Row check;
  check.kind = Kind::check;
  check.reuseIdentifier = QStringLiteral("groupCell");
  check.text = groupTitle(_allContentFlags.at(static_cast<size_t>(row)));
  check.isChecked = isOn(FilterType::groups, row);
  return check;
}

// Looks at the section only. didSelectRow and didDeselectRow rely on their caller for a valid row,
// as tapRow makes sure.
bool GeneralFilterDataSource::canEditRow(const IndexPath& indexPath) const {
  return indexPath.section >= 0 && indexPath.section < numberOfSections() && isCheckSection(section(indexPath.section));
}

bool GeneralFilterDataSource::isOn(FilterType kind, int row) const {
  if (!_filter) return false;
  switch (kind) {
    case FilterType::language:
      return _filter->isLanguageEnabled(_allPreferredLanguages.at(static_cast<size_t>(row)).id);
    case FilterType::objectClass: {
      const auto& classes = _filter->objectClasses();
      // No class set means no limit, so each row shows as on. With a set, a row is on if its value
      // is in it.
      return !classes || classes->contains(objectClassValue(row));
    }
    case FilterType::groups: return isGroupOn(_allContentFlags.at(static_cast<size_t>(row)).groupId);
    default: return false;
  }
}

// Needs a filter and does not test for one; isOn has done so before it calls this.
bool GeneralFilterDataSource::isGroupOn(const QString& groupId) const {
  const auto& own = _filter->ownGroupIds();
  const auto entry = own.find(groupId);
  return entry != own.end() ? entry->second : _filter->isGroupEnabledByDefault(groupId);
}

// The count is the one numberOfRows gives for the same kind, and 0 for kinds without switches. If
// only row 0 is on, asking for row 0 gives false and asking for row 1 gives true.
bool GeneralFilterDataSource::hasOtherRowOn(FilterType kind, int row) const {
  const int count = kind == FilterType::language      ? static_cast<int>(_allPreferredLanguages.size())
                    : kind == FilterType::groups      ? static_cast<int>(_allContentFlags.size())
                    : kind == FilterType::objectClass ? 1 + static_cast<int>(ObjectData::objectClassList().size())
                                                      : 0;
  for (int other = 0; other < count; ++other) {
    if (other != row && isOn(kind, other)) return true;
  }
  return false;
}

void GeneralFilterDataSource::tapRow(const IndexPath& indexPath) {
  if (indexPath.section < 0 || indexPath.section >= numberOfSections()) return;
  const FilterType kind = section(indexPath.section);
  // Every tap on the place opens the map, whichever screen hosts the table.
  if (kind == FilterType::location) {
    openMap();
    return;
  }
  if (!isCheckSection(kind) || indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) return;
  // The filter's state decides the direction, not the check mark in the cell, so a cell that has
  // not been redrawn yet cannot reverse the tap.
  if (isOn(kind, indexPath.row))
    didDeselectRow(indexPath);
  else
    didSelectRow(indexPath);
}

void GeneralFilterDataSource::didSelectRow(const IndexPath& indexPath) {
  if (!_filter || !canEditRow(indexPath)) return;
  const FilterType kind = section(indexPath.section);
  const int row = indexPath.row;
  if (kind == FilterType::objectClass) {
    const QString value = objectClassValue(row);
    // Without a class set all classes are on already, so there is nothing to add; a value is added
    // only to a set that lacks it.
    if (_filter->objectClasses() && !_filter->objectClasses()->contains(value))
      _filter->setObjectClassSelected(value, true);
  } else if (kind == FilterType::language) {
    const QString& id = _allPreferredLanguages.at(static_cast<size_t>(row)).id;
    if (!_filter->isLanguageEnabled(id)) _filter->setLanguageEnabled(id, true);
  } else {
    // Groups are written without a look at their present state, unlike classes and languages.
    _filter->setGroupEnabled(_allContentFlags.at(static_cast<size_t>(row)).groupId, true);
  }
  markFilterChanged();
}

void GeneralFilterDataSource::didDeselectRow(const IndexPath& indexPath) {
  if (!_filter || !canEditRow(indexPath)) return;
  const FilterType kind = section(indexPath.section);
  const int row = indexPath.row;
  // The last row that is on stays on: a section without any would let nothing through.
  if (!hasOtherRowOn(kind, row)) return;
  if (kind == FilterType::objectClass) {
    const QString value = objectClassValue(row);
    // Without a set every class is on, so switching one off has to reach the filter in that case
    // too, not just when a set contains the value.
    if (!_filter->objectClasses() || _filter->objectClasses()->contains(value))
      _filter->setObjectClassSelected(value, false);
  } else if (kind == FilterType::language) {
    const QString& id = _allPreferredLanguages.at(static_cast<size_t>(row)).id;
    if (_filter->isLanguageEnabled(id)) _filter->setLanguageEnabled(id, false);
  } else {
    _filter->setGroupEnabled(_allContentFlags.at(static_cast<size_t>(row)).groupId, false);
  }
  markFilterChanged();
}

// Stores one bound unless it would invert the range. False tells the caller that the filter was
// left as it was, either for want of a filter or because the bound was refused with an alert.
bool GeneralFilterDataSource::setFilterDate(const std::optional<QDateTime>& date, DateField field) {
  if (!_filter) return false;
  const auto [other, isLower] = otherBound(field);
  const auto bound = dateValue(other);
  // Equal bounds are accepted: with an upper bound of 12:00, a lower one of 12:00 passes and 12:01
  // is refused. Clearing a bound passes too, as does any date while the other side is open.
  if (date && bound && (isLower ? *date > *bound : *date < *bound)) {
    enqueueSequencedAlert(invertedRangeAlertId, [] { return makeInvertedRangeAlert(); });
    scheduleNextSequencedAlert();
    return false;
  }
  switch (field) {
    case DateField::minActivation: _filter->setMinActivationTime(date); break;
    case DateField::maxActivation: _filter->setMaxActivationTime(date); break;
    case DateField::minAccessing: _filter->setMinAccessingTime(date); break;
    case DateField::maxAccessing: _filter->setMaxAccessingTime(date); break;
    case DateField::minCreation: _filter->setMinCreationTime(date); break;
    case DateField::maxCreation: _filter->setMaxCreationTime(date); break;
  }
  return true;
}

std::shared_ptr<SequencedAlert> GeneralFilterDataSource::makeInvertedRangeAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle(filterTableText("dateRangeInvertedTitle"),
                                                        filterTableText("dateRangeInvertedMessage"),
                                                        SequencedAlert::Style::alert);
  // One button with an empty handler is enough, since the refused date was never stored and
  // nothing has to be undone.
  alert->addAction(SequencedAlert::Action::create(filterLocalizableText("ok"), SequencedAlert::Action::Style::defaultStyle, {}));
  return alert;
}

// A missing value lifts the limit and an id makes that object the single parent, replacing any
// earlier set. The empty string of the "multiple" entry leaves the ids alone, so a choice of
// several parents made elsewhere survives.
void GeneralFilterDataSource::setParentObject(const std::optional<QString>& value) {
  if (!_filter) return;
  if (!value)
    _filter->setParentObjectIds(std::nullopt);
  else if (!value->isEmpty())
    _filter->setParentObjectIds(QSet<QString>{*value});
  updateContentGroups();
  markFilterChanged();
}

void GeneralFilterDataSource::setGroupPreset(const std::optional<QString>& value, const ContentGroupInfo& group) {
  if (!_filter) return;
  if (value && !value->isEmpty()) {
    // The preset is stored before the group is switched on, and both are in place before the one
    // change is marked.
    _filter->setFlagPresetId(group.groupId, *value);
    _filter->setGroupEnabled(group.groupId, true);
  } else if (value) {
    // The preset stays chosen for when the group is switched on again.
    _filter->setGroupEnabled(group.groupId, false);
  } else {
    // The old preset has to be removed as well, or appendContentGroupInfo would find it again and
    // show the group with it instead of plainly on.
    _filter->setFlagPresetId(group.groupId, std::nullopt);
    _filter->setGroupEnabled(group.groupId, true);
  }
  // The rows are rebuilt before the change is marked, so that whoever reacts to it finds the new
  // presetId and flags in them.
  updateContentGroups();
  markFilterChanged();
}

// Compares code points, where QString's own comparison goes by UTF-16 units. U+1F600 is stored as
// a pair beginning with D83D and would come before U+FF21 there, but comes after it here. Neither
// case nor language rules play a part, so "B" stands before "a".
bool GeneralFilterDataSource::codePointLess(const QString& left, const QString& right) {
  const QList<uint> a = left.toUcs4();
  const QList<uint> b = right.toUcs4();
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// The controller is held weakly, so the source does not prolong its life; once it is gone, a tap
// on the place does nothing.
void GeneralFilterDataSource::openMap() const {
  if (const auto host = _vc.lock()) host->performSegue(mapSegueIdentifier);
}

// Uses the same arguments as the reset in FilterHeaderView, so both kinds of edit are marked
// alike.
void GeneralFilterDataSource::markFilterChanged() const {
  if (_filter) _filter->markChanged(false, true);
}
