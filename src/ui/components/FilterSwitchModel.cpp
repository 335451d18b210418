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
  if (!_filter || !_userId) return;
  if (on) {
    _filter->setCreatorIds(QSet<QString>{*_userId});
    return;
  }
  auto creators = _filter->creatorIds();
  if (!creators || !creators->contains(*_userId)) return;
  creators->remove(*_userId);
  _filter->setCreatorIds(creators->isEmpty() ? std::nullopt : std::move(creators));
}
