/*
 * Plays a second client over its own socket connection. The constructor connects, emits the
 * handshake and notes whether the answer was "Ok"; sendChange() then emits one message and waits
 * for its answer, and the two removals only build the path and params for it. Acknowledgements
 * arrive in callbacks that fill a local variable, while waitUntil() holds the function until it is
 * set.
 */
#include "support/OtherDevice.h"

#include "server/socketio/SocketIOClient.h"
#include "server/socketio/SocketManager.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

namespace {

using namespace std::chrono_literals;

// The callbacks write into a local of the function that emits, so this limit must stay below the
// 20 s waits that follow each emit.
constexpr double answerTimeout = 15.0;

// The first item of an acknowledgement, when it is a record.
QJsonObject answerRecord(const QJsonArray& items) {
  return items.isEmpty() ? QJsonObject() : items.first().toObject();
}

}  // namespace

OtherDevice::OtherDevice(const QUrl& server, const std::optional<QString>& userId)
    : _manager(SocketManager::create(server)) {
  const auto socket = _manager->defaultSocket();
  socket->connect();
  // Without a connection no handshake is sent and _connected stays false.
  if (!waitUntil([&socket] { return socket->isConnected(); }, 15s)) return;
  QJsonObject handshake{{QStringLiteral("appVersion"), QStringLiteral("1.0.1")},
                        {QStringLiteral("appPlatform"), QStringLiteral("other device")},
                        {QStringLiteral("deviceId"), QStringLiteral("OTHER-DEVICE")},
                        {QStringLiteral("languageIds"), QJsonArray{QStringLiteral("en")}}};
  // Without a user the key is left out altogether, not sent empty.
  if (userId) handshake.insert(QStringLiteral("userId"), *userId);
  std::optional<QString> response;
  socket->emitWithAck(QStringLiteral("appStarted"), QJsonArray{handshake}, answerTimeout,
                      [&response](const QJsonArray& items) {
                        // An answer without a response becomes an empty text: it ends the wait but
                        // does not count as "Ok".
                        response = answerRecord(items).value(QStringLiteral("response")).toString();
                      });
  _connected = waitUntil([&response] { return response.has_value(); }, 20s) && response == QStringLiteral("Ok");
}

// The manager is shared, so letting go of the pointer alone need not end the connection.
OtherDevice::~OtherDevice() { _manager->disconnect(); }

QString OtherDevice::sendChange(const QString& command, const QString& path, const QString& params,
                                const QString& data) {
  const QJsonObject message{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                            {QStringLiteral("path"), path},
                            {QStringLiteral("params"), params},
                            {QStringLiteral("comment"), QStringLiteral("Changed on another device")},
                            {QStringLiteral("data"), data}};
  std::optional<QString> response;
  _manager->defaultSocket()->emitWithAck(command, QJsonArray{message}, answerTimeout,
                                         [&response](const QJsonArray& items) {
                                           response = answerRecord(items).value(QStringLiteral("response")).toString();
                                         });
  waitUntil([&response] { return response.has_value(); }, 20s);
  return response.value_or(QString());
}

// Object "a1" goes as an empty path with params "object:a1"; its media entry "m1" goes as path
// "object:a1/media" with params "m1".
QString OtherDevice::removeObject(const QString& objectId) {
  return sendChange(QStringLiteral("remove"), QString(), QStringLiteral("object:") + objectId);
}

QString OtherDevice::removeMediaEntry(const QString& objectId, const QString& mediaId) {
  return sendChange(QStringLiteral("remove"), QStringLiteral("object:%1/media").arg(objectId), mediaId);
}
