/*
 * Reads change message payloads and integer fields strictly, turning malformed input into a
 * DecodingError that names the expected type or the key.
 */
#include "model/ServerDataDecoding.h"

#include "core/DecodingError.h"
#include "model/CodableTextMessage.h"

#include <QJsonDocument>

#include <cmath>

namespace ServerDataDecoding {

QJsonObject messageObject(const QString& messageText) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(messageText.toUtf8(), &parseError);
  if (parseError.error != QJsonParseError::NoError)
    throw DecodingError::dataCorrupted({}, QStringLiteral("The given data was not valid JSON."));
  // Valid JSON can still be an array at the top level, which is refused here.
  if (!document.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {});
  return document.object();
}

QJsonObject messageObject(const CodableTextMessage& message) {
  if (const auto& json = message.messageJson()) return *json;
  return messageObject(message.messageText());
}

qint64 requiredInteger(const QJsonObject& json, const QString& key) {
  const auto found = json.constFind(key);
  if (found == json.constEnd()) throw DecodingError::keyNotFound(key, {});
  if (found->isNull()) throw DecodingError::valueNotFound(QStringLiteral("Int"), {key});
  // Beyond 2^53 a double no longer tells integers apart.
  constexpr double largest = 9007199254740992.0;
  const double number = found->toDouble();
  if (!found->isDouble() || number != std::trunc(number) || std::abs(number) > largest)
    throw DecodingError::typeMismatch(QStringLiteral("Int"), {key});
  return static_cast<qint64>(number);
}

}  // namespace ServerDataDecoding
