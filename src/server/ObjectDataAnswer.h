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
    // The server's words when it refused.
    std::optional<QString> message;
  };

  static Result apply(const QString& requestedId, const QJsonArray& items);
  // Whether a refusal's words say that the server holds no such object, as against a refusal in passing.
  static bool saysObjectDoesNotExist(const std::optional<QString>& message);

 private:
  static bool holdsRevision(const QString& objectId, qint64 revision);
  static std::shared_ptr<ObjectServerData> decodeObject(const QString& requestedId, const QJsonObject& record);
  static void logDecodingError(const QString& requestedId, const DecodingError& error);
  static void store(const std::shared_ptr<ObjectServerData>& object);
  static void linkLocalCopy(const std::shared_ptr<ObjectServerData>& object);
};
