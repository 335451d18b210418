#pragma once

#include <QString>

#include <chrono>
#include <optional>

// One Engine.IO (protocol 4) packet as it travels in a WebSocket text frame: a type digit, then its data.
class EngineIOPacket {
 public:
  enum class Type { open = 0, close = 1, ping = 2, pong = 3, message = 4, upgrade = 5, noop = 6 };

  // What the server's open packet tells about the session.
  struct OpenInfo {
    QString sid;
    std::chrono::milliseconds pingInterval{0};
    std::chrono::milliseconds pingTimeout{0};
    qint64 maxPayload = 0;

    // Nothing when the data is not a JSON object with a non-empty string "sid" and whole numbers of
    // milliseconds "pingInterval" and "pingTimeout" (0 to one day). "maxPayload" (bytes) is optional;
    // 0 means no known limit.
    static std::optional<OpenInfo> parse(const QString& data);
  };

  Type type = Type::noop;
  QString data;

  // Nothing for an empty text or an unknown type digit.
  static std::optional<EngineIOPacket> parse(const QString& text);
  // The type alone, so that a large message can be read where it lies.
  static std::optional<Type> typeOf(QStringView text);
  QString encode() const;
};
