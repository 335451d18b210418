/*
 * Maps rights to the server's ids and decides whether the current user holds one. A right granted
 * generally or in the object's own scope counts at once; failing that, administrator roles stand
 * in for certain rights.
 */
#include "model/AccessRightsProtocol.h"

#include "model/UserData.h"
#include "model/UserServerData.h"
#include "model/UserSettingsDelegate.h"

QString rawValue(AccessRight right) {
  switch (right) {
    case AccessRight::read: return QStringLiteral("read");
    case AccessRight::create: return QStringLiteral("create");
    case AccessRight::remove: return QStringLiteral("remove");
    case AccessRight::edit: return QStringLiteral("edit");
    case AccessRight::extend: return QStringLiteral("extend");
    case AccessRight::superAdmin: return QStringLiteral("superAdmin");
    case AccessRight::admin: return QStringLiteral("admin");
    case AccessRight::cooperative: return QStringLiteral("cooperative");
    case AccessRight::developer: return QStringLiteral("developer");
    case AccessRight::asOwn: return QStringLiteral("asOwn");
    case AccessRight::member: return QStringLiteral("member");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

bool AccessRightsProtocol::currentUserHasRight(AccessRight right) const {
  const auto& general = UserSettingsDelegate::registered()->userData()->generalRights();
  // A direct grant wins, so the switch only decides which roles imply a right not granted itself.
  if (general.hasRight(right) || hasRight(right)) return true;
  switch (right) {
    // An admin of the scope or a general admin does not become a developer.
    case AccessRight::developer: return general.hasRight(AccessRight::superAdmin);
    // Administrators of the content are not administrators of the system: superAdmin is held only
    // where the server grants it.
    case AccessRight::superAdmin:
    case AccessRight::admin:
    case AccessRight::cooperative: return false;
    default:
      // Reading, editing and the like follow from any of three roles, so a scope admin may edit
      // there without an edit right.
      return general.hasRight(AccessRight::admin) || general.hasRight(AccessRight::superAdmin) ||
             hasRight(AccessRight::admin);
  }
}
