#include "model/UserServerData.h"

#include "core/DecodingError.h"
#include "model/ServerDataDecoding.h"

void UserServerData::clear() {
  performChanges(false, true, [this] {
    UserData::clear();
    _serverRevision = 0;
  });
}

void UserServerData::decode(const QJsonObject& json, const CodingContext& context) {
  UserData::decode(json, context);
  if (context.isServerMessage) return;
  _serverRevision = 0;
  try {
    _serverRevision = ServerDataDecoding::requiredInteger(json, ServerDataDecoding::serverRevisionKey);
  } catch (const DecodingError& error) {
    // Without a revision the user status is fetched again; a value that was there is noted all the same.
    if (error.kind() == DecodingError::Kind::typeMismatch) context.noteLeftOut(error);
  }
}

void UserServerData::encode(QJsonObject& json, const CodingContext& context) const {
  UserData::encode(json, context);
  if (!context.isServerMessage) json.insert(ServerDataDecoding::serverRevisionKey, _serverRevision);
}
