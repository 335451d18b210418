#pragma once

#include "model/AccessRight.h"

#include <memory>

// Answers whether a right is held in one scope (a group, an own item, the user's general rights).
class AccessRightsProtocol {
 public:
  virtual ~AccessRightsProtocol() = default;
  virtual bool hasRight(AccessRight right) const = 0;

  // The test callers use: the current user's general rights and administrator roles decide as well.
  bool currentUserHasRight(AccessRight right) const;
  bool canCooperate() const { return currentUserHasRight(AccessRight::cooperative); }
  bool canEdit() const { return currentUserHasRight(AccessRight::edit); }
  bool canExtend() const { return currentUserHasRight(AccessRight::extend); }
  bool canRemove() const { return currentUserHasRight(AccessRight::remove); }
  bool isAdmin() const { return currentUserHasRight(AccessRight::admin); }
};

class NoRights : public AccessRightsProtocol {
 public:
  bool hasRight(AccessRight) const override { return false; }
};

// An item's rights for the current user.
class CurrentUserRightsProtocol {
 public:
  virtual ~CurrentUserRightsProtocol() = default;
  virtual std::shared_ptr<const AccessRightsProtocol> currentUserRights() const = 0;
  // Whether the current user holds the right here; no rights at all grant nothing.
  bool currentUserHolds(bool (AccessRightsProtocol::*right)() const) const {
    const auto rights = currentUserRights();
    return rights && ((*rights).*right)();
  }
};
