#pragma once

#include "server/socketio/ReconnectBackoff.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DataRequestProtocol;
class SequencedAlert;
class SocketIOClient;
class SocketManager;

// The single link to the content server: one Socket.IO connection, the "appStarted" handshake on every
// connect (repeated with growing delays while its answer is lost or unreadable; a refusal stands until the next
// connect), the approval and the global tags it carries, the periodic step while approved, and the texts
// the server pushes or returns. Main thread only: the socket delivers every event and acknowledgement there.
//
// Deployment settings, each read from the environment first, then from the user defaults, else the stand-in
// on loopback:
//   GUIDE_ADMIN_WEB_HOST          "server/adminWebHost"          admin web host (scheme and host), production
//   GUIDE_SANDBOX_ADMIN_WEB_HOST  "server/sandboxAdminWebHost"   admin web host of the sandbox
//   GUIDE_PUBLIC_CODE_HOST        "server/publicCodeHost"        public short-link host, production
//   GUIDE_SANDBOX_PUBLIC_CODE_HOST "server/sandboxPublicCodeHost" public short-link host of the sandbox
//   GUIDE_SOCKET_PORT             "server/socketPort"            socket port, production (36145)
//   GUIDE_SANDBOX_SOCKET_PORT     "server/sandboxSocketPort"     socket port of the sandbox (3000)
// The socket URL is the mode's admin web host followed by its port; a host other than loopback is always
// reached over TLS, whatever scheme was configured.
class ServerCommunicationManager : public std::enable_shared_from_this<ServerCommunicationManager> {
 public:
  // How often the user used one item.
  struct UserFeedbackInfo {
    int callCounter = 0;
  };

  struct PersistentData {
    // By item path.
    std::map<QString, UserFeedbackInfo> userExperienceData;
    std::optional<QString> rootObjectId;
  };

  using Clock = std::function<QDateTime()>;

  // The handshake's acknowledgement time-out in seconds; tests lower it.
  static inline double handshakeTimeout = 10.0;
  // The periodic step runs at most this often while approved.
  static constexpr qint64 periodicIntervalMs = 10000;

  // Made on first use for the current server mode; making it connects.
  static std::shared_ptr<ServerCommunicationManager> shared();
  // Builds the link for the mode and connects at once.
  static std::shared_ptr<ServerCommunicationManager> create(bool isTestServerMode,
                                                            Clock clock = &QDateTime::currentDateTimeUtc);
  // Replaces the shared link after the server mode changed: the old one stops and saves its data, the new
  // one connects and loads the data of its mode.
  static void recreateShared();
  virtual ~ServerCommunicationManager();

  bool isTestServerMode() const { return _isTestServerMode; }
  // Other parts build web links from it.
  const QString& serverAddress() const { return _serverAddress; }
  const QString& publicCodeServerPrefix() const { return _publicCodeServerPrefix; }
  // As the last approval reported it.
  const std::optional<QString>& serverVersion() const { return _serverVersion; }
  std::shared_ptr<SocketIOClient> socket() const { return _socket; }
  std::shared_ptr<DataRequestProtocol> defaultDataRequest() const { return _defaultDataRequest; }
  // Downloads wait for it.
  bool connectionApproved() const { return _connectionApproved; }

  // Fetches set these; the periodic step refreshes the activators and clears them.
  bool someSightChanged() const { return _someSightChanged; }
  void setSomeSightChanged(bool changed) { _someSightChanged = changed; }
  bool someObjectChanged() const { return _someObjectChanged; }
  void setSomeObjectChanged(bool changed) { _someObjectChanged = changed; }
  bool someGroupChanged() const { return _someGroupChanged; }
  void setSomeGroupChanged(bool changed) { _someGroupChanged = changed; }

  PersistentData& persistentData() { return _persistentData; }
  // The record of the item at the path, created when missing.
  UserFeedbackInfo& userFeedbackInfo(const QStringList& path);

  // Files in "temp", kept apart per server mode.
  virtual std::optional<QString> userExperienceFileUrl() const;
  virtual std::optional<QString> serverGroupsFileUrl() const;
  // A missing or unusable file leaves the data as they are.
  virtual void loadPersistentData();
  virtual void savePersistentData();

  // Termination: tells the server without waiting for an answer.
  void sendAppStopped();

  // The object "appStarted" carries.
  static QJsonObject handshakeData();
  // The mode's admin web host with the mode's socket port.
  static QUrl socketUrl(bool isTestServerMode);

  // Texts from the server for the user, each shown at most once while its alert waits.
  static void showResponseMessage(const std::optional<QString>& message);
  static void enqueueServerAlert(const QString& message);
  static std::shared_ptr<SequencedAlert> makeServerAlert(const QString& text, const QString& key);

  // The public id behind a production (sandbox) public short-link prefix of a scanned code.
  static std::optional<QString> publicCodeServers(const QString& code);
  static std::optional<QString> publicSbCodeServers(const QString& code);

 protected:
  ServerCommunicationManager(bool isTestServerMode, Clock clock);

 private:
  void registerHandlersAndConnect();
  void stop();
  void handleConnect();
  void sendHandshake();
  void scheduleHandshakeRetry();
  void handleApproval(const QJsonArray& items);
  void applyGlobalTags(const QJsonValue& tags);
  void handleDisconnect();
  void handleKeepAlive();
  void checkLicenseVersion();
  void applyRootObjectTag();
  static void handleLocalMessage(const QJsonArray& items);
  static void handleChangedUserData(const QJsonArray& items);

  bool _isTestServerMode;
  QString _serverAddress;
  QString _publicCodeServerPrefix;
  std::optional<QString> _serverVersion;
  std::shared_ptr<DataRequestProtocol> _defaultDataRequest;
  std::shared_ptr<SocketManager> _socketManager;
  std::shared_ptr<SocketIOClient> _socket;
  std::optional<QDateTime> _lastLocationSent;
  bool _connectionApproved = false;
  // Counts the handshakes sent; a disconnect counts too, so that answers and retries of an older handshake
  // or connection are known as such.
  quint64 _handshakeAttempt = 0;
  ReconnectBackoff _handshakeBackoff;
  bool _someSightChanged = false;
  bool _someObjectChanged = false;
  bool _someGroupChanged = false;
  PersistentData _persistentData;
  Clock _clock;
};
