#include "core/JsonDecoding.h"

#include "core/DecodingError.h"

namespace JsonDecoding {

double requiredDouble(const QJsonObject& json, const QString& key, const QStringList& codingPath) {
  const auto found = json.constFind(key);
  if (found == json.constEnd()) throw DecodingError::keyNotFound(key, codingPath);
  const QStringList valuePath = codingPath + QStringList{key};
  if (found->isNull()) throw DecodingError::valueNotFound(QStringLiteral("Double"), valuePath);
  if (!found->isDouble()) throw DecodingError::typeMismatch(QStringLiteral("Double"), valuePath);
  return found->toDouble();
}

}  // namespace JsonDecoding
