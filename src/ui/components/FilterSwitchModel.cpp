#include "ui/components/FilterSwitchModel.h"

#include "model/FilterData.h"

FilterSwitchModel::FilterSwitchModel(std::shared_ptr<FilterData> filter, std::optional<QString> userId)
    : _filter(std::move(filter)), _userId(std::move(userId)) {}

bool FilterSwitchModel::isOn() const {
  if (!_userId || !_filter) return false;
  const auto& creators = _filter->creatorIds();
  return creators && creators->contains(*_userId);
}

void FilterSwitchModel::setOn(bool on) {
  if (!_filter) return;
  // Off drops the whole creator criterion, creators listed by hand included: the switch stands for it all.
  _filter->setCreatorIds(on && _userId ? std::optional(QSet<QString>{*_userId}) : std::nullopt);
}
