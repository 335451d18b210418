#include "model/WorldServerData.h"

#include "model/UserGroupData.h"
#include "platform/app/SharedInstance.h"

std::shared_ptr<WorldServerData::Groups> WorldServerData::Groups::create(
    std::map<QString, std::shared_ptr<UserGroupData>> data) {
  auto groups = std::shared_ptr<Groups>(new Groups());
  groups->_data = std::move(data);
  for (const auto& entry : groups->_data) entry.second->setParent(groups);
  return groups;
}

std::shared_ptr<UserGroupData> WorldServerData::Groups::operator[](const QString& groupId) const {
  const auto found = _data.find(groupId);
  return found != _data.end() ? found->second : nullptr;
}

void WorldServerData::Groups::insert(const std::shared_ptr<UserGroupData>& group) {
  _data[group->groupId()] = group;
  group->setParent(sharedHierarchical());
}

void WorldServerData::Groups::forEach(const std::function<void(const std::shared_ptr<UserGroupData>&)>& body) const {
  for (const auto& entry : _data) body(entry.second);
}

std::shared_ptr<WorldServerData> WorldServerData::shared() {
  return SharedInstance<WorldServerData>::get([] { return std::shared_ptr<WorldServerData>(new WorldServerData()); });
}
