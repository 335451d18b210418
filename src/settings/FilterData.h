#pragma once

#include "core/ObservableObject.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>

// The description of the wanted content: which items lists, the map and playback offer. Criteria it
// leaves unset are taken from its master filter.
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

  static std::shared_ptr<FilterData> create() { return std::shared_ptr<FilterData>(new FilterData()); }

  std::shared_ptr<FilterData> masterData() const { return _masterData.lock(); }
  void setMasterData(const std::shared_ptr<FilterData>& master) { _masterData = master; }

  bool enabledOnly() const;
  void setEnabledOnly(bool enabledOnly);

  bool isTargetTypeEnabled(const QString& rawValue) const;
  void setTargetTypeEnabled(const QString& rawValue, bool enabled);
  // The raw values of the target types this filter offers content on.
  QSet<QString> targetTypes() const;

  const std::optional<QString>& searchText() const { return _searchText; }
  void setSearchText(std::optional<QString> text);

  // Whether the criterion is in force in this filter or, where it leaves it unset, in its master.
  bool isFilterSet(FilterType kind) const;

 protected:
  FilterData() = default;

 private:
  bool inheritedTargetTypeEnabled(const QString& rawValue) const;

  std::weak_ptr<FilterData> _masterData;
  std::optional<QString> _searchText;
  std::optional<bool> _enabledOnly;
  std::map<QString, bool> _targetTypes;
};
