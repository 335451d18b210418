#pragma once

#include <QJsonObject>
#include <QString>

class CodableTextMessage;

// Readers shared by the server copies; each throws DecodingError.
namespace ServerDataDecoding {

// The key under which each server copy keeps the revision it was stored at.
inline const QString serverRevisionKey = QStringLiteral("serverRevision");

// The JSON object that a change message's text carries.
QJsonObject messageObject(const QString& messageText);
// The same, taken as it is from a message whose payload was given as the object.
QJsonObject messageObject(const CodableTextMessage& message);
// Revisions are integers; a number with a fraction is refused like any other type.
qint64 requiredInteger(const QJsonObject& json, const QString& key);

}  // namespace ServerDataDecoding
