#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class CodableTextMessage;
class HierarchicalObject;

// A change message the server holds for approval, as far as its settling needs it: whose it is, which object it
// concerns, and what it asked for (without the files an "addNew" carries), so that once the server lets it go, what
// the server then holds tells whether it was accepted.
struct HeldChange {
  QString objectId;
  // The user who made it: only that user's sign-in asks the server about it.
  QString userId;
  QString command;
  QStringList path;
  QString params;
  // The tags a "setTags" set, name to text or null.
  QJsonObject tags;

  // Absent for a message that names no object.
  static std::optional<HeldChange> of(const CodableTextMessage& message, const QStringList& path,
                                      const QString& userId);
  // The form of the held changes' file; absent, for the file's report, when the record is not one.
  static std::optional<HeldChange> fromJson(const QJsonObject& record);
  // The form an earlier version kept, the object's id alone: what the change asked is not known.
  static std::optional<HeldChange> ofObject(const QString& objectId, const QString& userId);
  QJsonObject toJson() const;

  // Whether the server world, as fetched after the server let the change go, shows it: a new item there, a removed
  // one gone, the tags and file ids set. A change whose request is not known counts as shown: what the author holds
  // beyond the server's values stays to publish all the same.
  bool isShownBy(HierarchicalObject& serverWorld) const;
};
