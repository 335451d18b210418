#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class SocketManager;

// Another device of the same author on a stand-in (ContentServerProcess): a connection of its own that signs in
// by its handshake and sends change messages as any client would, each waiting for its answer. The guide under
// test learns of them only from the server.
class OtherDevice {
 public:
  // Connects and passes the handshake, as the user when one is given; isConnected() tells whether it got there.
  explicit OtherDevice(const QUrl& server, const std::optional<QString>& userId = std::nullopt);
  ~OtherDevice();
  OtherDevice(const OtherDevice&) = delete;
  OtherDevice& operator=(const OtherDevice&) = delete;

  bool isConnected() const { return _connected; }

  // One change message; answers the server's "response" ("Ok", "Pending", "Failed"), empty without an answer.
  QString sendChange(const QString& command, const QString& path, const QString& params,
                     const QString& data = QString());
  // The removals an author makes in the editor: of a whole object, of one media entry of an object.
  QString removeObject(const QString& objectId);
  QString removeMediaEntry(const QString& objectId, const QString& mediaId);

 private:
  std::shared_ptr<SocketManager> _manager;
  bool _connected = false;
};
