#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// An object as the server sends it, with no activators and no media entries.
inline QJsonObject serverObjectJson(const QString& objectId, const QJsonObject& tags = {}) {
  return QJsonObject{{"objectId", objectId}, {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                     {"tags", tags},         {"activators", QJsonObject{}},  {"mediaEntries", QJsonObject{}}};
}
