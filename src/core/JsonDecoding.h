#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Readers of required JSON values; each throws DecodingError naming the key's place below codingPath.
namespace JsonDecoding {

double requiredDouble(const QJsonObject& json, const QString& key, const QStringList& codingPath);
QString requiredString(const QJsonObject& json, const QString& key, const QStringList& codingPath);
bool requiredBool(const QJsonObject& json, const QString& key, const QStringList& codingPath);

}  // namespace JsonDecoding
