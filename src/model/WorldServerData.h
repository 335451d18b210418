#pragma once

#include "core/HierarchicalObject.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class UserGroupData;

// The server's world: the known user groups (and, with the object stores, the server's objects).
class WorldServerData : public HierarchicalObject {
 public:
  // The known user groups by id; a change of a group bubbles up to here and stops.
  class Groups : public HierarchicalObject {
   public:
    static std::shared_ptr<Groups> create(std::map<QString, std::shared_ptr<UserGroupData>> data = {});

    std::shared_ptr<UserGroupData> operator[](const QString& groupId) const;
    // Stores the group under its id and makes this object its parent.
    void insert(const std::shared_ptr<UserGroupData>& group);
    void removeAll() { _data.clear(); }
    void forEach(const std::function<void(const std::shared_ptr<UserGroupData>&)>& body) const;
    const std::map<QString, std::shared_ptr<UserGroupData>>& data() const { return _data; }

   private:
    Groups() = default;
    std::map<QString, std::shared_ptr<UserGroupData>> _data;
  };

  static std::shared_ptr<WorldServerData> shared();

  std::shared_ptr<Groups> groups() const { return _groups; }
  void setGroups(std::shared_ptr<Groups> groups) { _groups = std::move(groups); }

 private:
  WorldServerData() : _groups(Groups::create()) {}

  std::shared_ptr<Groups> _groups;
};
