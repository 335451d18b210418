/*
 * Turns Socket.IO packet text into a SocketPacket and back. Reading takes two steps: parseHeader
 * walks from the left to where the data begins, then readData parses the rest as JSON and fitsType
 * decides whether its shape suits the type. Input that breaks the rules gives an empty result or
 * false. Writing goes through encodeAfter, which encode calls with an empty prefix.
 */
#include "server/socketio/SocketPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Ack ids stay exact in a JSON number on the other side.
constexpr qsizetype maxIdDigits = 15;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

qsizetype skipDigits(QStringView text, qsizetype pos) {
  while (pos < text.size() && isAsciiDigit(text.at(pos))) ++pos;
  return pos;
}

bool isObjectOrNothing(const QJsonValue& data) { return data.isUndefined() || data.isObject(); }

bool fitsType(const SocketPacket& packet) {
  using Type = SocketPacket::Type;
  switch (packet.type) {
    case Type::connect:
    case Type::connectError:
      return isObjectOrNothing(packet.data);
    case Type::disconnect:
      return packet.data.isUndefined();
    case Type::event:
    case Type::binaryEvent:
      return packet.data.isArray() && !packet.data.toArray().isEmpty() && packet.data.toArray().at(0).isString();
    case Type::ack:
    case Type::binaryAck:
      return packet.id.has_value() && packet.data.isArray();
  }
  return false;
}

}  // namespace

std::optional<SocketPacket> SocketPacket::parse(const QString& text) {
  auto header = parseHeader(text);
  if (!header || !readData(header->packet, QStringView(text).mid(header->dataStart).toUtf8())) return std::nullopt;
  return std::move(header->packet);
}

std::optional<SocketPacket::Header> SocketPacket::parseHeader(QStringView text) {
  if (text.isEmpty()) return std::nullopt;
  // A character below '0' gives a negative number, so the range check refuses it just as it does
  // '7'.
  const int digit = text.at(0).unicode() - '0';
  if (digit < static_cast<int>(Type::connect) || digit > static_cast<int>(Type::binaryAck)) return std::nullopt;
  SocketPacket packet;
  packet.type = static_cast<Type>(digit);
  qsizetype pos = 1;
  if (packet.type == Type::binaryEvent || packet.type == Type::binaryAck) {
    const qsizetype end = skipDigits(text, pos);
    // The attachment count and its dash are required here, but the count is not kept. In
    // "51-[...]" end is 2 and reading goes on at 3.
    if (end == pos || end >= text.size() || text.at(end) != QLatin1Char('-')) return std::nullopt;
    pos = end + 1;
  }
  if (pos < text.size() && text.at(pos) == QLatin1Char('/')) {
    const qsizetype comma = text.indexOf(QLatin1Char(','), pos);
    // Without a comma the namespace runs to the end: "0/a" has neither id nor data.
    const qsizetype end = comma < 0 ? text.size() : comma;
    packet.nsp = text.mid(pos, end - pos).toString();
    pos = comma < 0 ? end : comma + 1;
  }
  const qsizetype idEnd = skipDigits(text, pos);
  if (idEnd > pos) {
    // The limit also keeps toLongLong from overflowing. "212[...]" has type 2, id 12 and data from
    // position 3.
    if (idEnd - pos > maxIdDigits) return std::nullopt;
    packet.id = text.mid(pos, idEnd - pos).toLongLong();
    pos = idEnd;
  }
  return Header{std::move(packet), pos};
}

bool SocketPacket::readData(SocketPacket& packet, const QByteArray& json) {
  // Empty JSON leaves the data undefined after parseHeader, which fitsType still refuses for
  // events and acknowledgements.
  if (!json.isEmpty()) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) return false;
    if (document.isArray()) {
      packet.data = document.array();
    } else if (document.isObject()) {
      packet.data = document.object();
    } else {
      return false;
    }
  }
  return fitsType(packet);
}

QString SocketPacket::encode() const { return encodeAfter({}).first; }

std::pair<QString, qint64> SocketPacket::encodeAfter(QStringView prefix) const {
  QString header = prefix.toString() + QString::number(static_cast<int>(type));
  if (nsp != defaultNamespace) header += nsp + QLatin1Char(',');
  if (id) header += QString::number(*id);
  QByteArray json;
  if (data.isArray()) json = QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact);
  if (data.isObject()) json = QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
  // No UTF-8 byte makes more than one UTF-16 unit.
  QString text(header.size() + json.size(), Qt::Uninitialized);
  std::copy(header.cbegin(), header.cend(), text.begin());
  QStringDecoder decoder(QStringDecoder::Utf8);
  // "é" is two bytes but one unit, so the text may end before the buffer does.
  const QChar* end = decoder.appendToBuffer(text.data() + header.size(), json);
  text.truncate(end - text.constData());
  // The JSON is UTF-8 already, so only the header is converted to be measured. Prefix "4", an
  // event with id 7 and ["a"] give 3 + 5 = 8 bytes.
  return {std::move(text), header.toUtf8().size() + json.size()};
}

QString SocketPacket::eventName() const { return data.toArray().at(0).toString(); }
