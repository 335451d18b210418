/*
 * Converts between Engine.IO text packets and their typed form. typeOf reads the leading digit,
 * parse adds a copy of the rest, and encode joins both again; OpenInfo::parse checks the JSON
 * carried by an open packet.
 */
#include "server/socketio/EngineIOPacket.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr double oneDayMs = 24.0 * 60 * 60 * 1000;

// The range test comes before the cast, since casting a double that qint64 cannot hold is
// undefined. A fraction fails the round trip: 1.5 becomes 1 and is refused.
std::optional<qint64> wholeNumber(const QJsonValue& value, double maximum) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number < 0 || number > maximum || number != static_cast<double>(static_cast<qint64>(number))) {
    return std::nullopt;
  }
  return static_cast<qint64>(number);
}

}  // namespace

std::optional<EngineIOPacket::OpenInfo> EngineIOPacket::OpenInfo::parse(const QString& data) {
  const auto document = QJsonDocument::fromJson(data.toUtf8());
  if (!document.isObject()) return std::nullopt;
  const auto object = document.object();
  const auto sid = object.value(QStringLiteral("sid"));
  const auto pingInterval = wholeNumber(object.value(QStringLiteral("pingInterval")), oneDayMs);
  const auto pingTimeout = wholeNumber(object.value(QStringLiteral("pingTimeout")), oneDayMs);
  if (!sid.isString() || sid.toString().isEmpty() || !pingInterval || !pingTimeout) return std::nullopt;
  OpenInfo info;
  info.sid = sid.toString();
  info.pingInterval = std::chrono::milliseconds(*pingInterval);
  info.pingTimeout = std::chrono::milliseconds(*pingTimeout);
  const auto maxPayload = object.value(QStringLiteral("maxPayload"));
  // An absent limit leaves 0, but a malformed one refuses the whole packet.
  if (!maxPayload.isUndefined()) {
    const auto bytes = wholeNumber(maxPayload, 9007199254740991.0);
    if (!bytes) return std::nullopt;
    info.maxPayload = *bytes;
  }
  return info;
}

std::optional<EngineIOPacket> EngineIOPacket::parse(const QString& text) {
  const auto type = typeOf(text);
  if (!type) return std::nullopt;
  return EngineIOPacket{*type, text.mid(1)};
}

std::optional<EngineIOPacket::Type> EngineIOPacket::typeOf(QStringView text) {
  if (text.isEmpty()) return std::nullopt;
  // '4' gives 4, a message; 'a' gives 49 and a character below '0' a negative number, both
  // refused.
  const int digit = text.at(0).unicode() - '0';
  if (digit < static_cast<int>(Type::open) || digit > static_cast<int>(Type::noop)) return std::nullopt;
  return static_cast<Type>(digit);
}

QString EngineIOPacket::encode() const { return QString::number(static_cast<int>(type)) + data; }
