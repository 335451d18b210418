#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Readers of required JSON values; each throws DecodingError naming the key's place below codingPath.
namespace JsonDecoding {

double requiredDouble(const QJsonObject& json, const QString& key, const QStringList& codingPath);
QString requiredString(const QJsonObject& json, const QString& key, const QStringList& codingPath);
bool requiredBool(const QJsonObject& json, const QString& key, const QStringList& codingPath);
// The date of a number of seconds since the reference date; throws DecodingError at codingPath for a number
// that is no date which could be written back unchanged.
QDateTime dateFromReferenceSeconds(double seconds, const QStringList& codingPath);

}  // namespace JsonDecoding
