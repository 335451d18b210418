#pragma once

#include <QJsonObject>
#include <QString>

// Readers shared by the server copies; each throws DecodingError.
namespace ServerDataDecoding {

// The key under which each server copy keeps the revision it was stored at.
inline const QString serverRevisionKey = QStringLiteral("serverRevision");

// The JSON object that a change message's text carries.
QJsonObject messageObject(const QString& messageText);
// Revisions are integers; a number with a fraction is refused like any other type.
qint64 requiredInteger(const QJsonObject& json, const QString& key);

}  // namespace ServerDataDecoding
