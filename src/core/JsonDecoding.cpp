/*
 * Reads required values from a JSON object and reports each failure as a DecodingError with its
 * place. The typed readers share one helper, which checks presence, then null, then type, so the
 * conversion that follows cannot fall back to a default value. Dates start from a number already
 * read and are checked for range separately.
 */
#include "core/JsonDecoding.h"

#include "core/DecodingError.h"
#include "core/ReferenceDate.h"

#include <QJsonValue>

namespace {

QJsonValue requiredValue(const QJsonObject& json, const QString& key, const QStringList& codingPath,
                         const QString& type, bool (QJsonValue::*hasType)() const) {
  const auto found = json.constFind(key);
  if (found == json.constEnd()) throw DecodingError::keyNotFound(key, codingPath);
  // A missing key is reported at the enclosing path; a null or mistyped value at its own. With
  // path [a] and key b, that is [a] against [a, b].
  const QStringList valuePath = codingPath + QStringList{key};
  const QJsonValue value = *found;
  if (value.isNull()) throw DecodingError::valueNotFound(type, valuePath);
  if (!(value.*hasType)()) throw DecodingError::typeMismatch(type, valuePath);
  return value;
}

}  // namespace

namespace JsonDecoding {

double requiredDouble(const QJsonObject& json, const QString& key, const QStringList& codingPath) {
  return requiredValue(json, key, codingPath, QStringLiteral("Double"), &QJsonValue::isDouble).toDouble();
}

QString requiredString(const QJsonObject& json, const QString& key, const QStringList& codingPath) {
  return requiredValue(json, key, codingPath, QStringLiteral("String"), &QJsonValue::isString).toString();
}

bool requiredBool(const QJsonObject& json, const QString& key, const QStringList& codingPath) {
  return requiredValue(json, key, codingPath, QStringLiteral("Bool"), &QJsonValue::isBool).toBool();
}

QDateTime dateFromReferenceSeconds(double seconds, const QStringList& codingPath) {
  const auto date = ReferenceDate::dateFromSecondsSinceReferenceDate(seconds);
  // Seventeen significant digits tell every double from its neighbours, so the message identifies
  // the exact number refused.
  if (!date)
    throw DecodingError::dataCorrupted(
        codingPath, QStringLiteral("Date out of range: %1 seconds").arg(QString::number(seconds, 'g', 17)));
  return *date;
}

}  // namespace JsonDecoding
