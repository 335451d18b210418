#pragma once

#include "server/socketio/SocketPacket.h"

#include <QJsonArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class SocketManager;

// A Socket.IO socket on one namespace of a SocketManager's connection: named events in both directions,
// acknowledgements with time-outs, and the client events connect, connect error, disconnect and keep-alive.
// Main thread only; every handler and callback runs there.
//
// Completion contract: the callback of emitWithAck runs exactly once, with the server's acknowledgement items,
// with tooLargeItems() (["TOO LARGE"]) when the acknowledgement is longer than the emit allowed (it is then
// not read at all), or with noAckItems() (["NO ACK"]) when none can arrive any more: its time-out has passed,
// or the connection that carried the event is gone. While the socket is not connected, events wait in a buffer
// and go out on the next connect; one whose time-out passes first is not sent. An acknowledgement that arrives
// too late is dropped. The time-out runs even when the socket and its manager have been released.
class SocketIOClient : public std::enable_shared_from_this<SocketIOClient> {
 public:
  enum class ClientEvent { connect, connectError, disconnect, keepAlive };

  // Answers the server's event; empty when the server asked for no acknowledgement. Only the first call
  // sends anything.
  using AckEmitter = std::function<void(const QJsonArray& items)>;
  using EventHandler = std::function<void(const QJsonArray& items, const AckEmitter& ack)>;
  using ClientHandler = std::function<void()>;
  using AckCallback = std::function<void(const QJsonArray& items)>;

  static inline const QString noAck = QStringLiteral("NO ACK");
  static QJsonArray noAckItems() { return QJsonArray{noAck}; }
  static inline const QString tooLarge = QStringLiteral("TOO LARGE");
  static QJsonArray tooLargeItems() { return QJsonArray{tooLarge}; }

  // The longest acknowledgement (its JSON data, in characters) an emit takes unless it says otherwise, and the
  // longest packet of any other kind the server may send.
  static constexpr qint64 defaultMaxAnswerLength = 16 * 1024 * 1024;
  static constexpr qint64 maxServerPacketLength = 1024 * 1024;

  ~SocketIOClient();
  SocketIOClient(const SocketIOClient&) = delete;
  SocketIOClient& operator=(const SocketIOClient&) = delete;

  QString nsp() const { return _nsp; }
  bool isConnected() const { return _connected; }

  // Handlers of one event run in the order of registration.
  void on(const QString& event, EventHandler handler);
  // keepAlive is raised on every ping/pong exchange of the connection while the socket is connected; connectError
  // each time an attempt to connect ends before the socket got connected (the server could not be reached).
  void on(ClientEvent event, ClientHandler handler);
  void removeAllHandlers();

  void connect();
  // Leaves the namespace and closes the manager's connection; no reconnection follows. Events still in the
  // buffer are dropped and every waiting acknowledgement completes with the time-out marker at once. The same
  // happens when the server refuses the namespace or disconnects the socket.
  void disconnect();

  // (Qt reserves the word "emit".)
  void emitEvent(const QString& event, const QJsonArray& items = {});
  void emitWithAck(const QString& event, const QJsonArray& items, double timeoutSeconds, AckCallback callback,
                   qint64 maxAnswerLength = defaultMaxAnswerLength);
  // Builds the items of an event on the transport thread, just before the event is sent there: items of many
  // megabytes (a new object with its files) would hold the main thread for long. It may use only what it holds.
  using ItemsBuilder = std::function<QJsonArray()>;
  void emitLargeWithAck(const QString& event, ItemsBuilder items, double timeoutSeconds, AckCallback callback,
                        qint64 maxAnswerLength = defaultMaxAnswerLength);

 private:
  friend class SocketManager;
  struct PendingAck;
  // A packet on its way out; it is written on the transport thread.
  struct Outgoing {
    std::optional<qint64> id;
    std::function<SocketPacket()> write;
  };

  SocketIOClient(std::weak_ptr<SocketManager> manager, QString nsp);
  static std::shared_ptr<SocketIOClient> create(std::weak_ptr<SocketManager> manager, QString nsp);

  // Called by the manager.
  void engineDidOpen();
  void engineDidClose();
  void didKeepAlive();
  // Whether a packet whose data is this long is worth reading: an acknowledgement nobody waits for, or one
  // longer than its emit allowed, is not (the latter completes its emit at once); nor is any other packet
  // longer than the server should ever send.
  bool admits(const SocketPacket& header, qint64 dataLength);
  void handlePacket(const SocketPacket& packet);

  void handleConnected();
  void handleConnectError(const SocketPacket& packet);
  void handleServerDisconnect();
  // Ends the socket's part in the connection for good.
  void leave();
  void handleEvent(const SocketPacket& packet);
  void handleAck(const SocketPacket& packet);
  void sendOrBuffer(Outgoing packet);
  void flushBuffer();
  void markSent(qint64 id);
  // A packet the server would not take: its emit completes at once.
  void refuse(qint64 id);
  void failAcks(bool sentOnly);
  void forgetAck(qint64 id);
  void raise(ClientEvent event);
  AckEmitter makeAckEmitter(qint64 id);

  std::weak_ptr<SocketManager> _manager;
  QString _nsp;
  bool _active = false;
  bool _connected = false;
  qint64 _nextAckId = 0;
  std::map<QString, std::vector<EventHandler>> _eventHandlers;
  std::map<ClientEvent, std::vector<ClientHandler>> _clientHandlers;
  std::vector<Outgoing> _sendBuffer;
  std::map<qint64, std::shared_ptr<PendingAck>> _pendingAcks;
};
