/*
 * Runs one namespace's side of a Socket.IO conversation over the manager's connection. connect
 * marks the socket active and has the manager open; engineDidOpen then asks for the namespace, and
 * the server's reply in handleConnected makes the socket connected and flushes the events buffered
 * until then. Incoming packets pass admits before their data is read and handlePacket afterwards.
 * An emit that wants an answer has an entry in _pendingAcks, which is taken out when an answer, a
 * refusal, the time-out or a lost connection settles it. A lost connection leaves the socket
 * active for the next one, while leave ends its part.
 */
#include "server/socketio/SocketIOClient.h"

#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "server/socketio/SocketManager.h"

#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Kept between 0 and the largest int: 2.5 seconds give 2500 ms, a negative time-out gives 0, a
// huge one about 24.8 days.
std::chrono::milliseconds timeoutDelay(double seconds) {
  constexpr double maximum = std::numeric_limits<int>::max();
  return std::chrono::milliseconds(std::llround(std::clamp(seconds * 1000.0, 0.0, maximum)));
}

QJsonArray eventData(const QString& event, const QJsonArray& items) {
  // The event name travels as the first element, and handleEvent takes it off again on the way in.
  // Items are appended one by one, so "say" with [1, 2] becomes ["say", 1, 2] and not a nested
  // array.
  QJsonArray data{event};
  for (const auto& item : items) data.append(item);
  return data;
}

SocketPacket makePacket(SocketPacket::Type type, const QString& nsp, std::optional<qint64> id = std::nullopt,
                        QJsonValue data = QJsonValue(QJsonValue::Undefined)) {
  SocketPacket packet;
  packet.type = type;
  packet.nsp = nsp;
  packet.id = id;
  packet.data = std::move(data);
  return packet;
}

SocketManager::PacketWriter written(SocketPacket packet) {
  return [packet = std::move(packet)] { return packet; };
}

}  // namespace

// Shared between the socket and the time-out, so that whichever comes first completes it and the time-out
// still fires when the socket is gone.
struct SocketIOClient::PendingAck {
  AckCallback callback;
  QString event;
  qint64 maxAnswerLength = 0;
  // Set once the manager has taken the event for sending. engineDidClose fails only such entries;
  // the others still wait in the buffer.
  bool sent = false;

  void complete(const QJsonArray& items) {
    // The callback is emptied before it runs, so a second completion, even one from inside the
    // callback, does nothing.
    if (auto done = std::exchange(callback, nullptr)) done(items);
  }
};

std::shared_ptr<SocketIOClient> SocketIOClient::create(std::weak_ptr<SocketManager> manager, QString nsp) {
  return std::shared_ptr<SocketIOClient>(new SocketIOClient(std::move(manager), std::move(nsp)));
}

SocketIOClient::SocketIOClient(std::weak_ptr<SocketManager> manager, QString nsp)
    : _manager(std::move(manager)), _nsp(std::move(nsp)) {}

// Nobody will answer for a client that is gone; its callers hear so now rather than at each time-out, when
// they may have moved on to another server.
SocketIOClient::~SocketIOClient() { failAcks(false); }

void SocketIOClient::on(const QString& event, EventHandler handler) {
  _eventHandlers[event].push_back(std::move(handler));
}

void SocketIOClient::on(ClientEvent event, ClientHandler handler) {
  _clientHandlers[event].push_back(std::move(handler));
}

void SocketIOClient::removeAllHandlers() {
  _eventHandlers.clear();
  _clientHandlers.clear();
}

void SocketIOClient::connect() {
  _active = true;
  if (auto manager = _manager.lock()) manager->open();
}

void SocketIOClient::disconnect() {
  auto self = shared_from_this();
  if (auto manager = _manager.lock(); manager && _connected) {
    manager->send(written(makePacket(SocketPacket::Type::disconnect, _nsp)));
  }
  leave();
}

void SocketIOClient::emitEvent(const QString& event, const QJsonArray& items) {
  sendOrBuffer(
      {std::nullopt, written(makePacket(SocketPacket::Type::event, _nsp, std::nullopt, eventData(event, items)))});
}

void SocketIOClient::emitWithAck(const QString& event, const QJsonArray& items, double timeoutSeconds,
                                 AckCallback callback, qint64 maxAnswerLength) {
  emitLargeWithAck(event, [items] { return items; }, timeoutSeconds, std::move(callback), maxAnswerLength);
}

void SocketIOClient::emitLargeWithAck(const QString& event, ItemsBuilder items, double timeoutSeconds,
                                      AckCallback callback, qint64 maxAnswerLength) {
  // Ids go on counting across reconnections, so a late answer to an earlier emit cannot match a
  // newer one.
  const qint64 id = _nextAckId++;
  auto pending = std::make_shared<PendingAck>(PendingAck{std::move(callback), event, maxAnswerLength});
  _pendingAcks[id] = pending;
  // Nothing cancels this timer: after an answer it finds the callback already used. Before one,
  // forgetAck also takes the event out of the buffer.
  MainQueue::asyncAfter(timeoutDelay(timeoutSeconds), [weakSelf = weak_from_this(), pending, id] {
    if (auto self = weakSelf.lock()) self->forgetAck(id);
    pending->complete(noAckItems());
  });
  // The entry is registered before the packet is sent, because markSent and refuse look the id up.
  // The writer holds copies and no pointer to the socket, as it runs on the transport thread.
  sendOrBuffer({id, [nsp = _nsp, id, event, items = std::move(items)] {
                  return makePacket(SocketPacket::Type::event, nsp, id, eventData(event, items()));
                }});
}

void SocketIOClient::engineDidOpen() {
  if (!_active) return;
  if (auto manager = _manager.lock()) manager->send(written(makePacket(SocketPacket::Type::connect, _nsp)));
}

// Leaves _active and the buffer alone, so unsent events go out after a reconnection; those already
// sent are failed and not repeated.
void SocketIOClient::engineDidClose() {
  const bool wasConnected = _connected;
  _connected = false;
  // The server keeps no acknowledgement of a connection that has gone.
  failAcks(true);
  if (wasConnected) {
    raise(ClientEvent::disconnect);
  } else if (_active) {
    raise(ClientEvent::connectError);
  }
}

void SocketIOClient::didKeepAlive() {
  if (_connected) raise(ClientEvent::keepAlive);
}

bool SocketIOClient::admits(const SocketPacket& header, qint64 dataLength) {
  if (header.type != SocketPacket::Type::ack || !header.id) {
    if (dataLength <= maxServerPacketLength) return true;
    Log::print(QStringLiteral("Socket.IO packet refused: %1 characters exceed the limit of %2")
                   .arg(dataLength)
                   .arg(maxServerPacketLength));
    return false;
  }
  const auto found = _pendingAcks.find(*header.id);
  if (found == _pendingAcks.end()) {
    Log::print(QStringLiteral("Socket.IO acknowledgement %1 dropped: nobody waits for it").arg(*header.id));
    return false;
  }
  const auto pending = found->second;
  // An admitted answer keeps its entry while its data is read, possibly on another thread; if the
  // time-out passes meanwhile, handleAck drops the answer.
  if (dataLength <= pending->maxAnswerLength) return true;
  Log::print(QStringLiteral("Socket.IO acknowledgement of %1 refused: %2 characters exceed its limit of %3")
                 .arg(pending->event)
                 .arg(dataLength)
                 .arg(pending->maxAnswerLength));
  _pendingAcks.erase(found);
  auto self = shared_from_this();
  pending->complete(tooLargeItems());
  return false;
}

void SocketIOClient::handlePacket(const SocketPacket& packet) {
  switch (packet.type) {
    case SocketPacket::Type::connect:
      handleConnected();
      break;
    case SocketPacket::Type::connectError:
      handleConnectError(packet);
      break;
    case SocketPacket::Type::disconnect:
      handleServerDisconnect();
      break;
    case SocketPacket::Type::event:
      handleEvent(packet);
      break;
    case SocketPacket::Type::ack:
      handleAck(packet);
      break;
    case SocketPacket::Type::binaryEvent:
    case SocketPacket::Type::binaryAck:
      break;
  }
}

void SocketIOClient::handleConnected() {
  // A repeated connect packet, or one that arrives after leave, changes nothing.
  if (_connected || !_active) return;
  // Set before the handlers run, so that what they emit is sent at once instead of joining the
  // buffer.
  _connected = true;
  // The connect handlers speak first (the server expects its handshake before anything else).
  raise(ClientEvent::connect);
  // Tested again, as a connect handler may have called disconnect.
  if (_connected) flushBuffer();
}

void SocketIOClient::handleConnectError(const SocketPacket& packet) {
  Log::print(QStringLiteral("Socket.IO connection refused by the server: ") +
             Log::outside(packet.data.toObject().value(QStringLiteral("message")).toString()));
  leave();
}

void SocketIOClient::handleServerDisconnect() {
  Log::print(QStringLiteral("Socket.IO disconnected by the server"));
  leave();
}

void SocketIOClient::leave() {
  // The state is cleared before the handlers are called, so they see a socket that is no longer
  // connected; the old value decides whether there is a disconnect to report.
  const bool wasConnected = _connected;
  _active = false;
  _connected = false;
  _sendBuffer.clear();
  failAcks(false);
  if (auto manager = _manager.lock()) manager->socketDidDisconnect();
  if (wasConnected) raise(ClientEvent::disconnect);
}

void SocketIOClient::handleEvent(const SocketPacket& packet) {
  const auto found = _eventHandlers.find(packet.eventName());
  if (found == _eventHandlers.end()) return;
  // Copied, so that a handler may add or remove handlers while the loop runs; such changes count
  // from the next event on. All handlers of the event share one ack.
  const auto handlers = found->second;
  QJsonArray items = packet.data.toArray();
  items.removeFirst();
  const AckEmitter ack = packet.id ? makeAckEmitter(*packet.id) : AckEmitter();
  auto self = shared_from_this();
  for (const auto& handler : handlers) handler(items, ack);
}

void SocketIOClient::handleAck(const SocketPacket& packet) {
  const auto found = _pendingAcks.find(*packet.id);
  if (found == _pendingAcks.end()) {
    Log::print(QStringLiteral("Socket.IO acknowledgement %1 dropped: nobody waits for it").arg(*packet.id));
    return;
  }
  const auto pending = found->second;
  _pendingAcks.erase(found);
  auto self = shared_from_this();
  pending->complete(packet.data.toArray());
}

void SocketIOClient::sendOrBuffer(Outgoing packet) {
  if (!_connected) {
    _sendBuffer.push_back(std::move(packet));
    return;
  }
  const auto id = packet.id;
  // Run from the main queue whether the manager turns the packet down now or its size is found too
  // large later, so the callback does not run inside the emit.
  const auto refused = [weakSelf = weak_from_this(), id] {
    const auto self = weakSelf.lock();
    if (self && id) self->refuse(*id);
  };
  auto manager = _manager.lock();
  if (manager && manager->send(std::move(packet.write), refused)) {
    if (id) markSent(*id);
  } else if (id) {
    // Nothing will carry it: no point in waiting for the time-out.
    MainQueue::async(refused);
  }
}

void SocketIOClient::flushBuffer() {
  auto buffered = std::exchange(_sendBuffer, {});
  for (auto& packet : buffered) sendOrBuffer(std::move(packet));
}

void SocketIOClient::markSent(qint64 id) {
  if (const auto found = _pendingAcks.find(id); found != _pendingAcks.end()) found->second->sent = true;
}

void SocketIOClient::refuse(qint64 id) {
  // There is nothing to extract when the time-out or a closed connection settled the emit first.
  // The extracted node keeps the entry alive through the callback.
  const auto pending = _pendingAcks.extract(id);
  if (pending.empty()) return;
  auto self = shared_from_this();
  pending.mapped()->complete(noAckItems());
}

// With sentOnly, events still in the buffer keep waiting. The entries leave the map here but
// complete later, from a list the queued block owns; that works from the destructor too, where
// shared_from_this must not be called.
void SocketIOClient::failAcks(bool sentOnly) {
  std::vector<std::shared_ptr<PendingAck>> failed;
  for (auto it = _pendingAcks.begin(); it != _pendingAcks.end();) {
    if (sentOnly && !it->second->sent) {
      ++it;
      continue;
    }
    failed.push_back(it->second);
    it = _pendingAcks.erase(it);
  }
  // Completed after the current handler, like any answer.
  if (!failed.empty()) {
    MainQueue::async([failed] {
      for (const auto& pending : failed) pending->complete(noAckItems());
    });
  }
}

void SocketIOClient::forgetAck(qint64 id) {
  _pendingAcks.erase(id);
  // Events emitted without an acknowledgement have an empty id, which equals no number, so they
  // stay buffered.
  std::erase_if(_sendBuffer, [id](const Outgoing& packet) { return packet.id == id; });
}

void SocketIOClient::raise(ClientEvent event) {
  const auto found = _clientHandlers.find(event);
  if (found == _clientHandlers.end()) return;
  const auto handlers = found->second;
  auto self = shared_from_this();
  for (const auto& handler : handlers) handler();
}

SocketIOClient::AckEmitter SocketIOClient::makeAckEmitter(qint64 id) {
  // Copies of the emitter share the flag, so a second handler's answer is not sent. An answer
  // given while disconnected is dropped, not buffered.
  return [weakSelf = weak_from_this(), id, answered = std::make_shared<bool>(false)](const QJsonArray& items) {
    if (std::exchange(*answered, true)) return;
    auto self = weakSelf.lock();
    if (!self || !self->_connected) return;
    if (auto manager = self->_manager.lock())
      manager->send(written(makePacket(SocketPacket::Type::ack, self->_nsp, id, items)));
  };
}
