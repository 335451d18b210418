#pragma once

#include "core/CodingContext.h"
#include "core/ObservableObject.h"
#include "model/LocationArea.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>

class TaggableData;
class UserGroupData;

// The description of the wanted content: which items lists, the map and playback offer. The enabled-only
// and favourite-only flags, target types, languages, groups and content flags that a filter leaves unset
// are taken from its master filter; every other criterion belongs to the filter alone.
class FilterData : public ObservableObject {
 public:
  enum class FilterType {
    enabledOnlyFlag,
    favouriteOnlyFlag,
    activationTime,
    location,
    objectClass,
    activationRole,
    targetType,
    activationObject,
    relatedObject,
    parentObject,
    language,
    contentFlags,
    accessingTime,
    creationTime,
    recordingDuration,
    creators,
    groups,
    search,
    foreignCode,
    beaconId
  };

  // How a filter treats a content flag of a group; the texts are what files and messages carry.
  enum class FilterState { obligatory, prefer, irrelevant, avoid, exclude };
  static QString rawValue(FilterState state);
  static std::optional<FilterState> filterStateFromRawValue(const QString& text);
  static QString localizedText(FilterState state);

  enum class LanguageDefaultMode { disabled, enabled, known };
  static QString rawValue(LanguageDefaultMode mode);
  static std::optional<LanguageDefaultMode> languageDefaultModeFromRawValue(const QString& text);

  // Which groups count as enabled where the filter holds no entry of its own.
  enum class GroupDefaultMode { disabled, enabled, anyPublic };
  static QString rawValue(GroupDefaultMode mode);
  static std::optional<GroupDefaultMode> groupDefaultModeFromRawValue(const QString& text);

  // Told each flag id with its state; answers whether to go on.
  using FlagVisitor = std::function<bool(const QString& flagId, FilterState state)>;

  static std::shared_ptr<FilterData> create(std::optional<GroupDefaultMode> groupDefaultMode = std::nullopt,
                                            LanguageDefaultMode langDefaultMode = LanguageDefaultMode::known) {
    return std::shared_ptr<FilterData>(new FilterData(groupDefaultMode, langDefaultMode));
  }

  // Every criterion this filter leaves unset is answered by the master, which it does not keep alive.
  static std::shared_ptr<FilterData> create(const std::shared_ptr<FilterData>& masterData) {
    return std::shared_ptr<FilterData>(new FilterData(masterData));
  }
  // Enables exactly the given groups; the master is optional.
  static std::shared_ptr<FilterData> create(const QSet<QString>& groupIds,
                                            const std::shared_ptr<FilterData>& masterData) {
    return std::shared_ptr<FilterData>(new FilterData(groupIds, masterData));
  }
  // Restricted to objects of these activation roles (raw values); an empty set is kept as a restriction.
  static std::shared_ptr<FilterData> createWithActivationRoles(const QSet<QString>& activationRoles);
  // A filter without master that answers as this one does now; the location area comes without its name.
  std::shared_ptr<FilterData> makeFlattenedCopy() const;

  std::shared_ptr<FilterData> masterData() const { return _masterData.lock(); }
  void setMasterData(const std::shared_ptr<FilterData>& master) { _masterData = master; }

  bool enabledOnly() const;
  void setEnabledOnly(bool enabledOnly);
  bool favouriteOnly() const;
  void setFavouriteOnly(bool favouriteOnly);

  const std::optional<QDateTime>& minActivationTime() const { return _minActivationTime; }
  void setMinActivationTime(std::optional<QDateTime> time) { store(_minActivationTime, std::move(time)); }
  const std::optional<QDateTime>& maxActivationTime() const { return _maxActivationTime; }
  void setMaxActivationTime(std::optional<QDateTime> time) { store(_maxActivationTime, std::move(time)); }
  const std::optional<QSet<QString>>& objectClasses() const { return _objectClasses; }
  void setObjectClasses(std::optional<QSet<QString>> classes) { store(_objectClasses, std::move(classes)); }
  const std::optional<QSet<QString>>& activationRoles() const { return _activationRoles; }
  void setActivationRoles(std::optional<QSet<QString>> roles) { store(_activationRoles, std::move(roles)); }

  // The raw values of the target types this filter offers content on.
  QSet<QString> targetTypes() const;
  void setTargetTypes(const QSet<QString>& types);
  QSet<QString> languageIds() const;
  void setLanguageIds(const QSet<QString>& languageIds);

  const std::optional<QSet<QString>>& activationObjectIds() const { return _activationObjectIds; }
  void setActivationObjectIds(std::optional<QSet<QString>> ids) { store(_activationObjectIds, std::move(ids)); }
  const std::optional<QSet<QString>>& relatedObjectIds() const { return _relatedObjectIds; }
  void setRelatedObjectIds(std::optional<QSet<QString>> ids) { store(_relatedObjectIds, std::move(ids)); }
  const std::optional<QSet<QString>>& parentObjectIds() const { return _parentObjectIds; }
  void setParentObjectIds(std::optional<QSet<QString>> ids) { store(_parentObjectIds, std::move(ids)); }
  const std::optional<QDateTime>& minAccessingTime() const { return _minAccessingTime; }
  void setMinAccessingTime(std::optional<QDateTime> time) { store(_minAccessingTime, std::move(time)); }
  const std::optional<QDateTime>& maxAccessingTime() const { return _maxAccessingTime; }
  void setMaxAccessingTime(std::optional<QDateTime> time) { store(_maxAccessingTime, std::move(time)); }
  const std::optional<QDateTime>& minCreationTime() const { return _minCreationTime; }
  void setMinCreationTime(std::optional<QDateTime> time) { store(_minCreationTime, std::move(time)); }
  const std::optional<QDateTime>& maxCreationTime() const { return _maxCreationTime; }
  void setMaxCreationTime(std::optional<QDateTime> time) { store(_maxCreationTime, std::move(time)); }
  const std::optional<QSet<QString>>& creatorIds() const { return _creatorIds; }
  void setCreatorIds(std::optional<QSet<QString>> ids) { store(_creatorIds, std::move(ids)); }
  const std::optional<double>& minRecordingDuration() const { return _minRecordingDuration; }
  void setMinRecordingDuration(std::optional<double> duration) { store(_minRecordingDuration, duration); }
  const std::optional<double>& maxRecordingDuration() const { return _maxRecordingDuration; }
  void setMaxRecordingDuration(std::optional<double> duration) { store(_maxRecordingDuration, duration); }
  const std::optional<QString>& searchText() const { return _searchText; }
  void setSearchText(std::optional<QString> text) { store(_searchText, std::move(text)); }
  const std::optional<QString>& foreignCode() const { return _foreignCode; }
  void setForeignCode(std::optional<QString> code) { store(_foreignCode, std::move(code)); }
  const std::optional<LocationArea>& locationArea() const { return _locationArea; }
  void setLocationArea(std::optional<LocationArea> area);
  const std::optional<QString>& locationName() const { return _locationName; }
  // The reverse geocoder's answer for an area's centre: the place's "City", or an error that clears the name.
  // Answers for an area that is no longer the filter's are dropped. Observers are not told.
  // Assigning an area asks for it through LocationServices, one request at a time: areas assigned while
  // a request is out are not asked for, only the one in force when the answer comes.
  void applyGeocodedLocationName(const LocationArea& area, const std::optional<QVariantMap>& placeInfo,
                                 const std::optional<QString>& error);
  const std::optional<QSet<int>>& beaconIds() const { return _beaconIds; }
  void setBeaconIds(std::optional<QSet<int>> ids) { store(_beaconIds, std::move(ids)); }

  // The filter's own storage, without anything its master supplies.
  const std::optional<bool>& ownEnabledOnly() const { return _enabledOnly; }
  const std::optional<bool>& ownFavouriteOnly() const { return _favouriteOnly; }
  const std::map<QString, bool>& ownTargetTypes() const { return _targetTypes; }
  const std::map<QString, bool>& ownGroupIds() const { return _groupIds; }
  const std::map<QString, bool>& languageEnableMap() const { return _languageEnableMap; }
  const std::map<QString, QString>& flagPresetIds() const { return _flagPresetIds; }
  const std::map<QString, std::map<QString, FilterState>>& flagsFilter() const { return _flagsFilter; }
  LanguageDefaultMode languageDefaultMode() const { return _languageDefaultMode; }
  const std::optional<GroupDefaultMode>& ownGroupDefaultMode() const { return _groupDefaultMode; }

  // Activation roles, target types and beacons do not count; content flags do wherever they are supported.
  bool hasActiveCriteria() const;
  // Whether the criterion is in force in this filter or, where it leaves it unset, in its master.
  bool isFilterSet(FilterType kind) const;
  virtual bool supportsFilterType(FilterType kind) const;
  bool isFilterTypeSetLocally(FilterType kind) const;
  void clearFilterType(FilterType kind);
  void resetAll();

  bool isObjectClassSelected(const QString& value) const;
  void setObjectClassSelected(const QString& value, bool selected);
  void normalizeObjectClasses();
  bool isActivationRoleSelected(const QString& value) const;
  void setActivationRoleSelected(const QString& value, bool selected);
  void normalizeActivationRoles();
  bool isTargetTypeEnabled(const QString& rawValue) const;
  void setTargetTypeEnabled(const QString& rawValue, bool enabled);
  bool isLanguageEnabled(const QString& languageId) const;
  void setLanguageEnabled(const QString& languageId, bool enabled);

  std::optional<QString> flagPresetId(const QString& groupId) const;
  void setFlagPresetId(const QString& groupId, const std::optional<QString>& presetId);
  std::optional<FilterState> presetFlagState(const QString& groupId, const QString& flagId) const;
  FilterState flagState(const QString& groupId, const QString& flagId) const;
  void setFlagState(const QString& groupId, const QString& flagId, FilterState state);
  // Visits the flags the group lists, in its order; false when the group is unknown.
  bool forEachGroupFlag(const QString& groupId, const FlagVisitor& visit) const;
  void removeDefaultFlagStates();
  FilterState defaultFlagState(const QString& groupId, const QString& flagId) const;
  // Appends to the caller's lists; false, with the lists untouched, when the group is unknown.
  bool obligatoryAndExcludedFlagIds(const QString& groupId, QStringList& excluded, QStringList& obligatory) const;

  // Judges the item's "ContentFlag_" tags (own, else its master's own) by this filter's flag states of the
  // group. False when the group is unknown; otherwise true, with passes cleared when a flag that is obligatory
  // is missing or one that is excluded is present. Callers set passes to true first.
  bool matchContentFlags(const QString& groupId, const TaggableData& object, bool& passes) const;
  // For media entries a preferred flag that is missing or an avoided one that is present sets the score to 0.5.
  bool matchContentFlags(const QString& groupId, const TaggableData& entry, bool& passes,
                         std::optional<double>& score) const;

  GroupDefaultMode groupDefaultMode() const;
  bool isGroupEnabled(const QString& groupId) const;
  void setGroupEnabled(const QString& groupId, bool enabled);
  bool isGroupEnabledByDefault(const QString& groupId) const;

  // Throws DecodingError and then leaves the filter as it was. The master is not part of the form. A language
  // default mode or location area that is there but unreadable falls back, noted in the context's report.
  virtual void decode(const QJsonObject& json, const CodingContext& context);
  virtual void encode(QJsonObject& json, const CodingContext& context) const;

 protected:
  explicit FilterData(std::optional<GroupDefaultMode> groupDefaultMode = std::nullopt,
                      LanguageDefaultMode langDefaultMode = LanguageDefaultMode::known)
      : _languageDefaultMode(langDefaultMode), _groupDefaultMode(groupDefaultMode) {}
  explicit FilterData(const std::shared_ptr<FilterData>& masterData);
  FilterData(const QSet<QString>& groupIds, const std::shared_ptr<FilterData>& masterData);

 private:
  template <class T>
  void store(std::optional<T>& field, std::optional<T> value) {
    field = std::move(value);
    markChanged(false, true);
  }
  void setLocationArea();
  void geocodeLocationArea(const LocationArea& area);
  // Keeps only what differs from the inherited value, so that later changes of the master show through.
  void storeSwitch(std::map<QString, bool>& switches, const QString& key, bool enabled, bool inherited);
  bool inheritedTargetTypeEnabled(const QString& rawValue) const;
  bool inheritedLanguageEnabled(const QString& languageId) const;
  QSet<QString> inheritedLanguageIds() const;
  std::optional<GroupDefaultMode> ownOrMasterGroupDefaultMode() const;
  void setSelected(std::optional<QSet<QString>>& selection, const QStringList& allValues, const QString& value,
                   bool selected);
  void normalizeSelection(std::optional<QSet<QString>>& selection, const QStringList& allValues);
  FilterState groupFlagState(const QString& groupId, const QString& flagId,
                             const std::map<QString, FilterState>* presetStates) const;
  const std::map<QString, FilterState>* chosenPreset(const UserGroupData& group) const;
  bool matchItemContentFlags(const QString& groupId, const TaggableData& item, bool& passes,
                             std::optional<double>* score) const;
  std::map<QString, bool> flattenedTargetTypes() const;
  std::map<QString, bool> flattenedLanguageEnableMap() const;
  std::map<QString, std::map<QString, FilterState>> levelFlagStates() const;
  std::map<QString, std::map<QString, FilterState>> flattenedFlagsFilter() const;
  void flattenGroupsInto(FilterData& copy) const;
  void takeStoredFields(FilterData& other);

  std::weak_ptr<FilterData> _masterData;
  std::optional<QDateTime> _minActivationTime;
  std::optional<QDateTime> _maxActivationTime;
  std::optional<QSet<QString>> _objectClasses;
  std::optional<QSet<QString>> _activationRoles;
  std::optional<QSet<QString>> _activationObjectIds;
  std::optional<QSet<QString>> _relatedObjectIds;
  std::optional<QSet<QString>> _parentObjectIds;
  std::optional<QDateTime> _minAccessingTime;
  std::optional<QDateTime> _maxAccessingTime;
  std::optional<QDateTime> _minCreationTime;
  std::optional<QDateTime> _maxCreationTime;
  std::optional<QSet<QString>> _creatorIds;
  std::optional<double> _minRecordingDuration;
  std::optional<double> _maxRecordingDuration;
  std::optional<QString> _searchText;
  std::optional<QString> _foreignCode;
  std::optional<LocationArea> _locationArea;
  std::optional<QString> _locationName;
  bool _isGeocoding = false;
  std::optional<QSet<int>> _beaconIds;
  std::optional<bool> _enabledOnly;
  std::optional<bool> _favouriteOnly;
  std::map<QString, bool> _targetTypes;
  std::map<QString, bool> _groupIds;
  std::map<QString, bool> _languageEnableMap;
  std::map<QString, QString> _flagPresetIds;
  std::map<QString, std::map<QString, FilterState>> _flagsFilter;
  LanguageDefaultMode _languageDefaultMode;
  std::optional<GroupDefaultMode> _groupDefaultMode;
};
