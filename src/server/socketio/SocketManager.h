#pragma once

#include "server/socketio/EngineIOPacket.h"
#include "server/socketio/ReconnectBackoff.h"
#include "server/socketio/SocketPacket.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class OperationQueue;
class QTimer;
class SocketIOClient;
class WebSocketTransport;

// One Engine.IO connection over a WebSocket to a Socket.IO server, and its default socket (namespace "/").
// Lives on the main thread and is driven by its event loop. After a connection is lost it reconnects with
// growing delays until disconnect() is called; the delays start afresh once a connection has answered a ping.
// A message longer than the limit ends the connection unread. The WebSocket's frames are read and written on
// the transport thread (WebSocketTransport), outgoing packets are written there too, and the JSON of a long
// incoming packet is read on a worker thread, so that the connection's pings are answered meanwhile; packets
// still go out, and reach the socket, in their order.
class SocketManager : public std::enable_shared_from_this<SocketManager> {
 public:
  // An empty option list means the defaults below.
  struct Options {
    std::chrono::milliseconds reconnectionDelay{1000};
    std::chrono::milliseconds reconnectionDelayMax{5000};
    double randomizationFactor = 0.5;
    // An opening connection that has not received the server's open packet by then is given up.
    std::chrono::milliseconds connectTimeout{20000};
    // The longest message the server may send, in bytes.
    qint64 maxIncomingMessageSize = 32 * 1024 * 1024;
  };

  // Packets whose JSON data is longer than this are read away from the main thread.
  static constexpr qint64 offThreadDataLength = 256 * 1024;

  // Makes a packet on the transport thread, just before it is written and sent; it may use only what it holds.
  using PacketWriter = std::function<SocketPacket()>;

  // The url may use ws, wss, http (taken as ws) or https (taken as wss). An unusable url is logged; the
  // manager then never connects, and acknowledgements still complete by their time-outs.
  static std::shared_ptr<SocketManager> create(const QUrl& url);
  static std::shared_ptr<SocketManager> create(const QUrl& url, Options options);
  ~SocketManager();
  SocketManager(const SocketManager&) = delete;
  SocketManager& operator=(const SocketManager&) = delete;

  // The Engine.IO WebSocket endpoint for a server url: path "/socket.io/", query "EIO=4&transport=websocket".
  static std::optional<QUrl> engineUrl(const QUrl& url);

  std::shared_ptr<SocketIOClient> defaultSocket() const { return _defaultSocket; }
  // Closes the connection for good: its socket disconnects and no reconnection follows.
  void disconnect();
  bool isOpen() const { return _session.has_value(); }

 private:
  friend class SocketIOClient;

  SocketManager(std::optional<QUrl> engineUrl, Options options);

  // Used by the socket. A packet is handed to the connection, which sends what it was handed in order; false
  // when no session is open. One above the server's limit is not sent: refused then runs on the main thread.
  void open();
  bool send(PacketWriter write, std::function<void()> refused = {});
  void socketDidDisconnect();

  void startConnecting();
  // A packet on its way to the socket: read at once, or still being read on the worker.
  struct Incoming {
    enum class State { reading, read, malformed };
    State state = State::reading;
    SocketPacket packet;
    // What a malformed packet's log line shows of it.
    QString shown;
  };

  void handleText(const QString& text);
  void handleOpen(const QString& data);
  void handlePing();
  // The text is the whole Engine.IO message, type digit included: it is read where it lies.
  void handleMessage(const QString& text);
  void readOffThread(const std::shared_ptr<Incoming>& incoming, SocketPacket packet, const QString& text,
                     qsizetype dataStart);
  void deliverRead();
  void handleTransportClosed(const QString& reason);
  // graceful: say goodbye to the server instead of dropping the connection.
  void closeTransport(bool graceful);
  void scheduleReconnect();
  void restartPingTimer();
  void sendEngine(const EngineIOPacket& packet);

  std::optional<QUrl> _engineUrl;
  Options _options;
  ReconnectBackoff _backoff;
  std::shared_ptr<SocketIOClient> _defaultSocket;
  std::shared_ptr<WebSocketTransport> _transport;
  std::optional<EngineIOPacket::OpenInfo> _session;
  std::unique_ptr<QTimer> _pingTimer;
  std::unique_ptr<QTimer> _connectTimer;
  std::unique_ptr<QTimer> _reconnectTimer;
  bool _wantsConnection = false;
  // In the order received; emptied when the connection ends, so nothing of it arrives afterwards.
  std::deque<std::shared_ptr<Incoming>> _inbox;
  std::shared_ptr<OperationQueue> _reader;
};
