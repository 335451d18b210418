#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <utility>

// One Socket.IO (protocol 5) packet, the payload of an Engine.IO message:
// <type>[<attachments>-][<namespace>,][<ack id>][<JSON data>].
class SocketPacket {
 public:
  enum class Type { connect = 0, disconnect = 1, event = 2, ack = 3, connectError = 4, binaryEvent = 5, binaryAck = 6 };

  static inline const QString defaultNamespace = QStringLiteral("/");

  // A packet read up to its data, and where in the text its JSON data begins (the text's end when it has none).
  struct Header;

  Type type = Type::event;
  QString nsp = defaultNamespace;
  std::optional<qint64> id;
  // Undefined when the packet carries no data.
  QJsonValue data = QJsonValue(QJsonValue::Undefined);

  // Nothing for a packet that breaks the format or whose data does not fit its type: an event needs an
  // array starting with the event name, an acknowledgement an id and an array, a connect (answer) and a
  // connect error an object or nothing, a disconnect nothing.
  static std::optional<SocketPacket> parse(const QString& text);
  // The two steps of parse, so that a packet's kind and size can be judged before its data is read.
  static std::optional<Header> parseHeader(QStringView text);
  // Reads the JSON data (empty: none) into the packet; false when it is no JSON or does not fit the type.
  static bool readData(SocketPacket& packet, const QByteArray& json);
  QString encode() const;
  // The packet's text after the prefix, and its length in UTF-8 bytes. Written in one pass: a packet of many
  // megabytes would otherwise be copied and converted several times over.
  std::pair<QString, qint64> encodeAfter(QStringView prefix) const;

  // The event name of an event packet (item 0 of its data).
  QString eventName() const;
};

struct SocketPacket::Header {
  SocketPacket packet;
  qsizetype dataStart = 0;
};
