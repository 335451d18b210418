#include "model/UserServerData.h"

namespace {

const QString serverRevisionKey = QStringLiteral("serverRevision");

}  // namespace

void UserServerData::clear() {
  performChanges(false, true, [this] {
    UserData::clear();
    _serverRevision = 0;
  });
}

void UserServerData::decode(const QJsonObject& json, const CodingContext& context) {
  UserData::decode(json, context);
  if (!context.isServerMessage) _serverRevision = json.value(serverRevisionKey).toInteger(0);
}

void UserServerData::encode(QJsonObject& json, const CodingContext& context) const {
  UserData::encode(json, context);
  if (!context.isServerMessage) json.insert(serverRevisionKey, _serverRevision);
}
