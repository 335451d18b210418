#pragma once

#include "server/DataRequestStatus.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class DecodingError;
class ObjectServerData;

// Applies the acknowledgement of "objectData": the received object replaces the server copy and becomes
// the master of the user's local copy.
class ObjectDataAnswer {
 public:
  struct Result {
    DataRequestStatus status;
    std::optional<QString> objectId;
  };

  static Result apply(const QString& requestedId, const QJsonArray& items);

 private:
  static bool holdsRevision(const QString& objectId, qint64 revision);
  static std::shared_ptr<ObjectServerData> decodeObject(const QString& requestedId, const QJsonObject& record);
  static void logDecodingError(const QString& requestedId, const DecodingError& error);
  static void store(const std::shared_ptr<ObjectServerData>& object);
  static void linkLocalCopy(const std::shared_ptr<ObjectServerData>& object);
};
