/*
 * Answers what a filter lets through by looking at its own setting first and then at its master,
 * which may in turn ask a master of its own. The setters compare with the value in effect and keep
 * only deviations, so unset criteria follow the master. Without a living master, enabledOnly is
 * false and every target type is enabled.
 */
#include "settings/FilterData.h"

#include "core/TaggableData.h"

bool FilterData::enabledOnly() const {
  if (_enabledOnly) return *_enabledOnly;
  const auto master = masterData();
  return master ? master->enabledOnly() : false;
}

void FilterData::setEnabledOnly(bool enabledOnly) {
  if (enabledOnly == this->enabledOnly()) return;
  // Only what differs from the master is stored, so that the master's later changes show through.
  const auto master = masterData();
  // With a master at true, false is stored and true clears the entry. Without one, false is stored
  // as unset, so a master assigned later decides.
  if (master)
    _enabledOnly = enabledOnly == master->enabledOnly() ? std::nullopt : std::optional<bool>(enabledOnly);
  else
    _enabledOnly = enabledOnly ? std::optional<bool>(true) : std::nullopt;
  markChanged(false, true);
}

bool FilterData::inheritedTargetTypeEnabled(const QString& rawValue) const {
  const auto master = masterData();
  return master ? master->isTargetTypeEnabled(rawValue) : true;
}

bool FilterData::isTargetTypeEnabled(const QString& rawValue) const {
  const auto own = _targetTypes.find(rawValue);
  return own != _targetTypes.end() ? own->second : inheritedTargetTypeEnabled(rawValue);
}

void FilterData::setTargetTypeEnabled(const QString& rawValue, bool enabled) {
  if (isTargetTypeEnabled(rawValue) == enabled) return;
  performChanges(false, false, [&] {
    // An entry equal to the inherited value is erased, since keeping it would cut this type off
    // from later changes in the master.
    if (enabled != inheritedTargetTypeEnabled(rawValue))
      _targetTypes[rawValue] = enabled;
    else
      _targetTypes.erase(rawValue);
    markChanged(false, true);
  });
}

QSet<QString> FilterData::targetTypes() const {
  QSet<QString> enabled;
  for (const auto type : TaggableData::allTargetTypes) {
    const QString raw = TaggableData::rawValue(type);
    if (isTargetTypeEnabled(raw)) enabled.insert(raw);
  }
  return enabled;
}

void FilterData::setSearchText(std::optional<QString> text) {
  _searchText = std::move(text);
  markChanged(false, true);
}

bool FilterData::isFilterSet(FilterType kind) const {
  const auto master = masterData();
  switch (kind) {
    case FilterType::enabledOnlyFlag: return enabledOnly();
    // An own entry counts whether it enables or disables its type.
    case FilterType::targetType: return (master && master->isFilterSet(kind)) || !_targetTypes.empty();
    case FilterType::search: return _searchText.has_value();
    default: return false;  // criteria this filter does not hold yet
  }
}
