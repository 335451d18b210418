/*
 * Checks JSON values and text against the expected types, sizes and formats before the rest of the
 * program uses them. The readers answer an empty optional on a mismatch instead of a default, so a
 * caller can tell a refused value from an empty one. Whole-value readers start from _first, while
 * the static ones take a record and a key. Only the two size checks log a refusal.
 */
#include "server/Acknowledgement.h"

#include "platform/app/Log.h"

#include <algorithm>
#include <cmath>

std::optional<QJsonObject> Acknowledgement::record() const {
  if (!_first.isObject()) return std::nullopt;
  return _first.toObject();
}

// One value of another type refuses the whole record; an empty object passes.
std::optional<QJsonObject> Acknowledgement::stringRecord() const {
  auto object = record();
  if (!object) return std::nullopt;
  for (const QJsonValue value : *object) {
    if (!value.isString()) return std::nullopt;
  }
  return object;
}

std::optional<QStringList> Acknowledgement::stringList() const { return strings(_first); }

// A missing key reads as undefined and so fails the type test, just as a JSON null does.
std::optional<QString> Acknowledgement::string(const QJsonObject& record, const QString& key) {
  const QJsonValue value = record.value(key);
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

std::optional<bool> Acknowledgement::boolean(const QJsonObject& record, const QString& key) {
  const QJsonValue value = record.value(key);
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

std::optional<qint64> Acknowledgement::integer(const QJsonObject& record, const QString& key) {
  const QJsonValue value = record.value(key);
  // Beyond 2^53 a double no longer tells integers apart.
  constexpr double largest = 9007199254740992.0;
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // 3.0 passes and 3.5 does not; the range test must precede the cast, which is undefined for
  // doubles that qint64 cannot hold.
  if (std::trunc(number) != number || std::fabs(number) > largest) return std::nullopt;
  return static_cast<qint64>(number);
}

bool Acknowledgement::fitsListLimit(qsizetype length, const QString& what) {
  if (length <= maxListLength) return true;
  Log::print(QStringLiteral("%1 refused: %2 entries exceed the limit of %3").arg(what).arg(length).arg(maxListLength));
  return false;
}

// The size counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
// as two.
bool Acknowledgement::fitsTextLimit(const QString& text, const QString& what) {
  if (text.size() <= maxTextLength) return true;
  Log::print(QStringLiteral("%1 refused: %2 characters exceed the limit of %3")
                 .arg(what)
                 .arg(text.size())
                 .arg(maxTextLength));
  return false;
}

std::optional<QStringList> Acknowledgement::strings(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray list = value.toArray();
  // Checked before the copy, so an oversized list costs no further work.
  if (!fitsListLimit(list.size(), QStringLiteral("List of the server"))) return std::nullopt;
  QStringList texts;
  for (const QJsonValue element : list) {
    if (!element.isString()) return std::nullopt;
    texts.append(element.toString());
  }
  return texts;
}

// Upper-case hex digits are refused.
bool Acknowledgement::isUserId(const QString& text) {
  constexpr qsizetype userIdLength = 32;
  return text.size() == userIdLength && std::all_of(text.begin(), text.end(), [](QChar c) {
           return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
         });
}

// A character beyond Latin-1 becomes "?", which the alphabet refuses.
std::optional<QByteArray> Acknowledgement::decodeBase64(const QString& text) { return decodeBase64(text.toLatin1()); }

std::optional<QByteArray> Acknowledgement::decodeBase64(const QByteArray& text) {
  // Qt's decoder also accepts text without its padding; this refuses it: "QQ==" gives one byte,
  // "QQ" none.
  if (text.size() % 4 != 0) return std::nullopt;
  for (const char c : text) {
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!alphabet) return std::nullopt;
  }
  auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return *result;
}
