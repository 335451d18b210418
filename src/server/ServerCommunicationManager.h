#pragma once

#include "core/FileStore.h"
#include "server/DataRequestStatus.h"
#include "server/HeldChange.h"
#include "server/UserExperienceProtocol.h"
#include "server/socketio/ReconnectBackoff.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DataRequestProtocol;
class HierarchicalObject;
class ObjectLocalData;
class OutgoingMessageProtocol;
class SequencedAlert;
class ServerChangeSenderProtocol;
class SocketIOClient;
class SocketManager;
class UserData;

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
class ServerCommunicationManager : public std::enable_shared_from_this<ServerCommunicationManager>,
                                   public UserExperienceProtocol {
 public:
  // How often the user was shown one item since the server last accepted the counts, and their like.
  struct UserFeedbackInfo {
    int callCounter = 0;
    std::optional<bool> userFeedback;
  };

  struct PersistentData {
    // By item path.
    std::map<QString, UserFeedbackInfo> userExperienceData;
    std::optional<QString> rootObjectId;
  };

  // One publishing run, shared by all of its messages: the comment the user gave, the user who published, and whether
  // the user has been told that the run did not reach the server.
  struct SessionInfo {
    QString comment;
    QString userId;
    bool toldNotReached = false;
  };

  // A change message waiting for its acknowledgement.
  struct MessageInfo {
    std::shared_ptr<ServerChangeSenderProtocol> sender;
    QStringList path;
    std::shared_ptr<OutgoingMessageProtocol> message;
    std::shared_ptr<SessionInfo> sessionInfo;
  };

  // What a publishing run did. The screens tell "nothing to send" apart from a failure.
  enum class CommitResult { sent, nothingToSend, failed };

  using Clock = std::function<QDateTime()>;

  // The handshake's acknowledgement time-out in seconds; tests lower it.
  static inline double handshakeTimeout = 10.0;
  // How long a change message waits for its answer, in seconds; tests lower it.
  static inline double changeMessageTimeout = 60.0;
  // The same for the usage report and the favourites.
  static inline double reportTimeout = 60.0;
  // The periodic step runs at most this often while approved.
  static constexpr qint64 periodicIntervalMs = 10000;

  // The automatic save's key of the usage data, the root object's id and the changes held back for approval.
  static inline const QString autoSaveKey = QStringLiteral("server link");

  // Made on first use for the current server mode; making it connects.
  static std::shared_ptr<ServerCommunicationManager> shared();
  // Builds the link for the mode and connects at once.
  static std::shared_ptr<ServerCommunicationManager> create(bool isTestServerMode,
                                                            Clock clock = &QDateTime::currentDateTimeUtc);
  // Replaces the shared link after the server mode changed: the old one stops and saves its data, the new
  // one connects and loads the data of its mode.
  static void recreateShared();
  virtual ~ServerCommunicationManager();

  // The configured admin web host of the mode as links name it: scheme, host and port, without a trailing "/".
  static QString serverAddressFor(bool sandbox);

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
  // From a failed attempt to connect until a connection comes. The home says so meanwhile: it hears of each change
  // through the handler, whichever link is in use.
  bool isServerUnreachable() const { return _isServerUnreachable; }
  static void setReachabilityHandler(std::function<void()> handler) { reachabilityHandler = std::move(handler); }

  // Fetches set these; the periodic step refreshes the activators and clears them.
  bool someSightChanged() const { return _someSightChanged; }
  void setSomeSightChanged(bool changed) { _someSightChanged = changed; }
  bool someObjectChanged() const { return _someObjectChanged; }
  void setSomeObjectChanged(bool changed) { _someObjectChanged = changed; }
  bool someGroupChanged() const { return _someGroupChanged; }
  void setSomeGroupChanged(bool changed) { _someGroupChanged = changed; }

  PersistentData& persistentData() { return _persistentData; }

  // A download found the disk full: the user is told once, until a download is stored again.
  void noteDiskFull();
  void noteDownloadStored() { _isDiskFullTold = false; }
  static inline const QString diskFullAlertId = QStringLiteral("DiskFull");
  // Server texts that may wait as alerts of their own at once; what comes beyond waits as one alert.
  static constexpr size_t maxWaitingServerTexts = 3;
  static inline const QString moreServerTextsAlertId = QStringLiteral("MoreServerMessages");
  // The record of the item at the path, created when missing, for a caller that changes it.
  UserFeedbackInfo& userFeedbackInfo(const QStringList& path);
  std::optional<bool> userFeedback(const QStringList& path) override;
  void setUserFeedback(bool feedback, const QStringList& path) override;
  void incrementCallCounter(const QStringList& path) override;
  // The camera screen and the preview keep every like and dislike under the item's path in the local world:
  // for a published object the same path as its server copy's, and the visitor's unpublished objects have
  // one too. Answers false, with a log line, for an item outside the local world.
  bool recordUserFeedback(const HierarchicalObject& item, bool like);

  // The periodic step reports the favourite changes of objects the server holds, then the usage counts and
  // likes. What changes while a report waits for its answer is kept for the next one.
  void setFavourites();
  void setExperience();

  // Files in "temp", kept apart per server mode.
  virtual std::optional<QString> userExperienceFileUrl() const;
  virtual std::optional<QString> serverGroupsFileUrl() const;
  // In "settings", one per server mode: the changes that server holds back for approval, by message id with the
  // object and the user each concerns. The user's work must outlive the process, the switches between the servers
  // and other users' sign-ins.
  static std::optional<QString> pendingMessagesFileUrl(bool isTestServerMode);
  // A missing or unusable file leaves the data as they are. Loading also brings back the held-back changes of
  // both servers, once the local world is loaded.
  virtual void loadPersistentData();
  // The usage file goes to the background writer with Writing::inBackground; the held-back changes are written at
  // once, as each of their changes is.
  virtual void savePersistentData(FileStore::Writing writing = FileStore::Writing::now);

  // Publishes the changes of the senders as one run. A sender with nothing to publish is skipped; the run
  // fails when a sender could not build one of its messages, the others' messages still go out.
  CommitResult commitChanges(const std::vector<std::shared_ptr<ServerChangeSenderProtocol>>& senders,
                             const QString& comment);
  // Runs the action once no change message waits for its answer any more, at once when none does: by then each
  // answer, time-out or cancellation has reached its objects.
  void whenChangesAnswered(std::function<void()> action);
  // Forgets the messages of these senders that still wait for an answer and drops their local changes.
  void cancelCommits(const std::vector<std::shared_ptr<ServerChangeSenderProtocol>>& senders);
  // Takes the objects out of the local world, with their files, and tells the world's observers once. The
  // server hears nothing of it.
  static void removeLocalObjects(const std::vector<std::shared_ptr<ObjectLocalData>>& objects);
  // Asks which of the user's messages the server still holds back. An object whose held change the server no longer
  // lists is fetched anew at once, and what the server then holds settles the change: taken, it is settled as on
  // "Ok"; not taken, the user's values, which stayed all along, are to publish again and the user is told once.
  void getPendingMessageIds(const UserData& user);
  // By message id: the messages waiting for their answers, and the changes the server holds back, of any user.
  const std::map<QString, MessageInfo>& committingMessages() const { return _committingMessages; }
  const std::map<QString, HeldChange>& pendingMessageSenders() const { return _pendingMessageSenders; }

  // Whether the server has not yet accepted the object's changes for good: one of its messages waits for its
  // answer, or a server holds one back (this one, or the other one until the user switches back to it), for
  // whichever user made it.
  bool awaitsAcceptance(const ObjectLocalData& object) const { return isCommitting(object) || isPending(object); }
  // What clearing the objects and a switch of the server keep: the user's work the server has not accepted for good,
  // that is changes still to send (new objects among them) and changes awaiting acceptance.
  bool keepsOnClearing(const ObjectLocalData& object) const;
  // Takes every object that is not kept out of both worlds, with its files; the server copies of the kept ones stay,
  // as the kept objects read through them. The next downloads bring the server's copies anew.
  void clearObjects() const;

  // Whether a local object is in step with the server: 2 while one of its messages is being sent, else 0 while the
  // server holds one of its changes back (the user's values stay until it is settled, and are not sent again
  // meanwhile), else 1 while it has changes to send, else 0. Problems show only in the icon and text.
  int syncState(const std::shared_ptr<ObjectLocalData>& object) const;
  // The name of the image that shows the state.
  QString syncStateIcon(const std::shared_ptr<ObjectLocalData>& object) const;
  QString syncStateText(const std::shared_ptr<ObjectLocalData>& object) const;

  // Termination: tells the server without waiting for an answer.
  void sendAppStopped();

  // The object "appStarted" carries.
  static QJsonObject handshakeData();
  // The mode's admin web host with the mode's socket port.
  static QUrl socketUrl(bool isTestServerMode);

  // Texts from the server for the user, each shown at most once while its alert waits.
  static void showResponseMessage(const std::optional<QString>& message);
  static void enqueueServerAlert(const QString& message);
  // What the link has to tell the user about the user's work, under the alert's id, with the title of the key of
  // the table "SyncFlagState".
  static void enqueueNotice(const QString& alertId, const QString& titleKey, const QString& text);
  static std::shared_ptr<SequencedAlert> makeServerAlert(const QString& text, const QString& key);
  // An alert with its OK button.
  static std::shared_ptr<SequencedAlert> makeAlert(const QString& title, const QString& text);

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
  void setServerUnreachable(bool unreachable);
  void handleKeepAlive();
  void checkLicenseVersion();
  void applyRootObjectTag();
  static void handleLocalMessage(const QJsonArray& items);
  static void enqueueServerText(const QString& alertId, const QString& titleKey, const QString& text);
  static void handleChangedUserData(const QJsonArray& items);
  bool emitChangeMessage(const std::shared_ptr<ServerChangeSenderProtocol>& sender,
                         const std::shared_ptr<SessionInfo>& sessionInfo, const QStringList& path,
                         const std::shared_ptr<OutgoingMessageProtocol>& message);
  void handleCommitResponse(const QJsonArray& items, const QString& messageId);
  // Tells the sender what became of its message.
  void settleCommit(const QJsonArray& items, const QString& messageId, const MessageInfo& info);
  void runActionsAfterAnswers();
  void tellNotReached(SessionInfo& sessionInfo);
  void holdBack(const QString& messageId, const MessageInfo& info);
  void dropConfirmedPendingSenders(DataRequestStatus status, const QString& userId, const QStringList& messageIds);
  void fetchToSettle(const QString& objectId, const QStringList& messageIds);
  void settleHeldChanges(const QString& objectId, const QStringList& messageIds, DataRequestStatus status,
                         const std::optional<QString>& message);
  bool hasHeldChangesOf(const std::optional<QString>& userId) const;
  // Records a change the server holds back and writes the records; false, with nothing recorded, when the file
  // cannot be written.
  bool markPending(const QString& messageId, const HeldChange& change);
  bool savePendingMessageSenders() const;
  void handleFavouritesResponse(const QJsonArray& items, const std::optional<QString>& userId,
                                const std::map<QString, bool>& sent);
  void handleExperienceResponse(const QJsonArray& items, const std::map<QString, UserFeedbackInfo>& sent);
  struct SyncFlag {
    QString icon;
    QString textKey;
  };
  SyncFlag syncFlag(const std::shared_ptr<ObjectLocalData>& object) const;
  bool isCommitting(const ObjectLocalData& object) const;
  bool isPending(const ObjectLocalData& object) const;

  bool _isTestServerMode;
  QString _serverAddress;
  QString _publicCodeServerPrefix;
  std::optional<QString> _serverVersion;
  std::shared_ptr<DataRequestProtocol> _defaultDataRequest;
  std::shared_ptr<SocketManager> _socketManager;
  std::shared_ptr<SocketIOClient> _socket;
  std::optional<QDateTime> _lastLocationSent;
  bool _connectionApproved = false;
  bool _isServerUnreachable = false;
  static inline std::function<void()> reachabilityHandler;
  // Counts the handshakes sent; a disconnect counts too, so that answers and retries of an older handshake
  // or connection are known as such.
  quint64 _handshakeAttempt = 0;
  ReconnectBackoff _handshakeBackoff;
  bool _someSightChanged = false;
  bool _someObjectChanged = false;
  bool _someGroupChanged = false;
  bool _isDiskFullTold = false;
  PersistentData _persistentData;
  std::map<QString, MessageInfo> _committingMessages;
  std::map<QString, HeldChange> _pendingMessageSenders;
  // Those the other server holds back: not asked about here, yet their objects stay the user's work.
  std::map<QString, HeldChange> _otherServerPendingSenders;
  // Objects fetched anew to settle their held changes; one fetch at a time each.
  QSet<QString> _settlingObjectIds;
  std::vector<std::function<void()>> _actionsAfterAnswers;
  // A second report while one waits would have the server count the same uses twice.
  bool _favouritesReportWaiting = false;
  bool _experienceReportWaiting = false;
  Clock _clock;
};
