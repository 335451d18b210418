#include "server/ServerCommunicationManager.h"

#include "core/AlertQueue.h"
#include "core/AlertTextLabel.h"
#include "core/AutoSave.h"
#include "core/CustomAlert.h"
#include "core/DecodingReport.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/CodableTextMessage.h"
#include "model/ObjectLocalData.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "model/ServerChangeSenderProtocol.h"
#include "model/TaggableData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/RegisteredDelegate.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/AlertActionRowView.h"
#include "platform/ui/CustomAlertView.h"
#include "server/Acknowledgement.h"
#include "server/DataFileWriter.h"
#include "server/DownloadsManager.h"
#include "server/ObjectDataAnswer.h"
#include "server/PhysicalObjectsDelegate.h"
#include "server/PreviewFocusDelegate.h"
#include "server/ServerDataRequest.h"
#include "server/socketio/SocketIOClient.h"
#include "server/socketio/SocketManager.h"
#include "settings/SettingsManager.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace {

const QString licenseVersionTag = QStringLiteral("LicenseVersion");
const QString rootObjectIdTag = QStringLiteral("RootObjectId");
const QString publicCodeServersTag = QStringLiteral("PublicCodeServers");
const QString publicSbCodeServersTag = QStringLiteral("PublicSbCodeServers");
const QString defaultLicenseVersion = QStringLiteral("1.0");
const QString rejectedLine = QStringLiteral("Server rejected connection");
const QString userExperienceDataKey = QStringLiteral("userExperienceData");
const QString callCounterKey = QStringLiteral("callCounter");
const QString userFeedbackKey = QStringLiteral("userFeedback");
const QString rootObjectIdKey = QStringLiteral("rootObjectId");
constexpr qsizetype maxGlobalTagLength = 4096;

struct DeploymentSetting {
  const char* environment;
  QString key;
  QString fallback;
};

// The environment wins over the user defaults, so that tests and the run command can point at a stand-in.
QString configured(const DeploymentSetting& setting) {
  const QString fromEnvironment = qEnvironmentVariable(setting.environment);
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const auto stored = DefaultsStore::shared()->stringValue(setting.key);
  return stored && !stored->isEmpty() ? *stored : setting.fallback;
}

DeploymentSetting adminWebHostSetting(bool sandbox) {
  return sandbox ? DeploymentSetting{"GUIDE_SANDBOX_ADMIN_WEB_HOST", "server/sandboxAdminWebHost", "http://127.0.0.1"}
                 : DeploymentSetting{"GUIDE_ADMIN_WEB_HOST", "server/adminWebHost", "http://127.0.0.1"};
}

DeploymentSetting publicCodeHostSetting(bool sandbox) {
  return sandbox ? DeploymentSetting{"GUIDE_SANDBOX_PUBLIC_CODE_HOST", "server/sandboxPublicCodeHost",
                                     "http://127.0.0.1/sandbox/p"}
                 : DeploymentSetting{"GUIDE_PUBLIC_CODE_HOST", "server/publicCodeHost", "http://127.0.0.1/p"};
}

DeploymentSetting socketPortSetting(bool sandbox) {
  return sandbox ? DeploymentSetting{"GUIDE_SANDBOX_SOCKET_PORT", "server/sandboxSocketPort", "3000"}
                 : DeploymentSetting{"GUIDE_SOCKET_PORT", "server/socketPort", "36145"};
}

bool isLoopback(const QString& host) {
  return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// A configured address as it may appear in the log. The user part ("name:password@" before the host) is left
// out even where the text is no valid URL, since an unusable address is the one that gets logged.
QString loggedAddress(const QString& text) {
  const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
  const qsizetype hostStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
  qsizetype hostEnd = text.size();
  for (const QChar delimiter : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
    const qsizetype found = text.indexOf(delimiter, hostStart);
    if (found >= 0) hostEnd = std::min(hostEnd, found);
  }
  const qsizetype at = text.left(hostEnd).lastIndexOf(QLatin1Char('@'));
  if (at < hostStart) return Log::outside(text);
  return Log::outside(text.left(hostStart) + text.mid(at + 1));
}

// Scheme and host only; anything but loopback is reached over TLS. A configured address that is no web
// address is reported and the stand-in's is used, so the app still starts.
QUrl webHost(const DeploymentSetting& setting) {
  const QString text = configured(setting);
  QUrl url(text, QUrl::StrictMode);
  const bool usable = url.isValid() && !url.host().isEmpty() &&
                      (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
  if (!usable) {
    Log::print(QStringLiteral("Unusable server address in the configuration: ") + loggedAddress(text));
    url = QUrl(setting.fallback);
  }
  if (!isLoopback(url.host())) url.setScheme(QStringLiteral("https"));
  return url;
}

QString publicCodePrefixFor(bool sandbox) {
  QString host = configured(publicCodeHostSetting(sandbox));
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  return host + QLatin1Char('/');
}

std::optional<QString> globalTag(const QString& name) {
  const auto& tags = WorldServerData::shared()->globalTags();
  const auto found = tags.find(name);
  if (found == tags.end()) return std::nullopt;
  return found->second;
}

std::optional<QString> publicIdBehind(const QString& code, const QString& tag, bool sandbox) {
  QStringList prefixes;
  if (const auto servers = globalTag(tag)) {
    for (const QString& piece : servers->split(QLatin1Char(';'), Qt::SkipEmptyParts))
      prefixes.append(piece + QLatin1Char('/'));
  }
  prefixes.append(publicCodePrefixFor(sandbox));
  // The longest prefix first, so that a prefix which begins another one never takes its codes.
  std::stable_sort(prefixes.begin(), prefixes.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& prefix : prefixes) {
    if (code.startsWith(prefix)) return code.mid(prefix.size());
  }
  return std::nullopt;
}

QString kindName(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("boolean");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: break;
  }
  return QStringLiteral("undefined");
}

// Only the kinds of the items: a malformed push may still carry a user id or other credentials, which are
// never logged.
QString printedKinds(const QJsonArray& items) {
  QStringList kinds;
  for (const QJsonValue& item : items) kinds.append(kindName(item));
  return QLatin1Char('[') + kinds.join(QLatin1Char(',')) + QLatin1Char(']');
}

// A message concerns an object when its sender is the object, or lies below it with nothing but senders in
// between (an activator, the media container, a media entry).
bool involves(const std::shared_ptr<ServerChangeSenderProtocol>& sender, const ObjectLocalData& object) {
  if (sender.get() == static_cast<const ServerChangeSenderProtocol*>(&object)) return true;
  auto item = std::dynamic_pointer_cast<HierarchicalObject>(sender);
  while (item) {
    if (item.get() == static_cast<const HierarchicalObject*>(&object)) return true;
    item = item->parent();
    if (!dynamic_cast<const ServerChangeSenderProtocol*>(item.get())) return false;
  }
  return false;
}

// The object a message's sender is or lies below.
std::shared_ptr<ObjectLocalData> committedObject(const std::shared_ptr<ServerChangeSenderProtocol>& sender) {
  for (auto item = std::dynamic_pointer_cast<HierarchicalObject>(sender); item; item = item->parent()) {
    if (auto object = std::dynamic_pointer_cast<ObjectLocalData>(item)) return object;
  }
  return nullptr;
}

// An object the server never had is simply removed from the local world when it is published marked for
// deletion: there was nothing to send, and nothing failed.
bool wasRemovedLocally(const std::shared_ptr<ServerChangeSenderProtocol>& sender) {
  const auto object = std::dynamic_pointer_cast<ObjectLocalData>(sender);
  return object && WorldLocalData::shared()->findObject(object->objectId()) != object;
}

std::optional<QString> optionalString(const QJsonValue& value) {
  return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// Room for the longest answer the link asks for, a recording at its size limit; a longer message ends the
// connection before it is held in memory.
SocketManager::Options socketOptions() {
  SocketManager::Options options;
  constexpr qint64 packetHeaderRoom = 64;
  options.maxIncomingMessageSize =
      DataFileWriter::maxAnswerLength(DataFileWriter::Kind::recording) + packetHeaderRoom;
  return options;
}

// The socket's own reconnection delays: a server that cannot answer the handshake is not asked more often
// than one that cannot be reached.
ReconnectBackoff handshakeBackoff() {
  const SocketManager::Options options;
  return ReconnectBackoff(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor);
}

// The terms as a custom alert with one confirming button; until it is tapped the check asks again after
// every approval.
std::shared_ptr<CustomAlert> makeLicenseAlert(const QString& version) {
  const QString table = QStringLiteral("Settings");
  const QString title = localizedString(QStringLiteral("confirmLicenseAlertTitle"), table);
  const QString message = localizedString(QStringLiteral("confirmLicenseMessage"), table);
  auto* alert = new CustomAlertView(AlertStyle::alert, title, message);
  const auto confirm = [version] {
    SettingsManager::shared()->setConfirmedLicenseVersion(version);
    Log::print(QStringLiteral("License usage confirmed"));
  };
  auto* ok = new ActionableView(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                TextStyle::bold(14), true, confirm);
  alert->addActionRow(new AlertActionRowView({ok}));
  return CustomAlert::create(alert);
}

}  // namespace

QString ServerCommunicationManager::serverAddressFor(bool sandbox) {
  const QUrl host = webHost(adminWebHostSetting(sandbox));
  return host.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::StripTrailingSlash);
}

std::shared_ptr<ServerCommunicationManager> ServerCommunicationManager::shared() {
  return SharedInstance<ServerCommunicationManager>::get(
      [] { return create(SettingsManager::shared()->isSandboxModeEnabled()); });
}

std::shared_ptr<ServerCommunicationManager> ServerCommunicationManager::create(bool isTestServerMode, Clock clock) {
  auto manager =
      std::shared_ptr<ServerCommunicationManager>(new ServerCommunicationManager(isTestServerMode, std::move(clock)));
  manager->registerHandlersAndConnect();
  return manager;
}

ServerCommunicationManager::ServerCommunicationManager(bool isTestServerMode, Clock clock)
    : _isTestServerMode(isTestServerMode),
      _serverAddress(serverAddressFor(isTestServerMode)),
      _publicCodeServerPrefix(publicCodePrefixFor(isTestServerMode)),
      _defaultDataRequest(ServerDataRequest::create()),
      _socketManager(SocketManager::create(socketUrl(isTestServerMode), socketOptions())),
      _socket(_socketManager->defaultSocket()),
      _handshakeBackoff(handshakeBackoff()),
      _clock(std::move(clock)) {}

ServerCommunicationManager::~ServerCommunicationManager() = default;

void ServerCommunicationManager::registerHandlersAndConnect() {
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  const auto withSelf = [weakSelf](void (ServerCommunicationManager::*handler)()) {
    return [weakSelf, handler] {
      if (const auto self = weakSelf.lock()) (self.get()->*handler)();
    };
  };
  _socket->on(QStringLiteral("localMessage"),
              [](const QJsonArray& items, const SocketIOClient::AckEmitter&) { handleLocalMessage(items); });
  _socket->on(QStringLiteral("changedUserData"),
              [](const QJsonArray& items, const SocketIOClient::AckEmitter&) { handleChangedUserData(items); });
  _socket->on(SocketIOClient::ClientEvent::connect, withSelf(&ServerCommunicationManager::handleConnect));
  _socket->on(SocketIOClient::ClientEvent::disconnect, withSelf(&ServerCommunicationManager::handleDisconnect));
  _socket->on(SocketIOClient::ClientEvent::connectError, [weakSelf] {
    if (const auto self = weakSelf.lock()) self->setServerUnreachable(true);
  });
  _socket->on(SocketIOClient::ClientEvent::keepAlive, withSelf(&ServerCommunicationManager::handleKeepAlive));
  _socket->connect();
}

void ServerCommunicationManager::recreateShared() {
  if (const auto old = SharedInstance<ServerCommunicationManager>::get([] { return nullptr; })) {
    old->stop();
    old->savePersistentData();
  }
  const auto fresh = create(SettingsManager::shared()->isSandboxModeEnabled());
  SharedInstance<ServerCommunicationManager>::replace(fresh);
  fresh->loadPersistentData();
  DownloadsManager::shared()->forgetServer();
  // What was said of the old server's reach is not said of the new one.
  if (reachabilityHandler) reachabilityHandler();
}

void ServerCommunicationManager::stop() {
  _socket->removeAllHandlers();
  _socket->disconnect();
  _socketManager->disconnect();
  _connectionApproved = false;
}

void ServerCommunicationManager::handleConnect() {
  Log::print(QStringLiteral("Socket connected"));
  setServerUnreachable(false);
  sendHandshake();
}

void ServerCommunicationManager::sendHandshake() {
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  _socket->emitWithAck(QStringLiteral("appStarted"), QJsonArray{handshakeData()}, handshakeTimeout,
                       [weakSelf, attempt = ++_handshakeAttempt](const QJsonArray& items) {
                         const auto self = weakSelf.lock();
                         if (self && self->_handshakeAttempt == attempt) self->handleApproval(items);
                       });
}

// A lost, late or unreadable answer says nothing about the server's will, and the connection may stay up for
// hours: without a new handshake the link would stay unapproved all that time.
void ServerCommunicationManager::scheduleHandshakeRetry() {
  if (!_socket->isConnected()) return;
  const auto delay = _handshakeBackoff.nextDelay(QRandomGenerator::global()->generateDouble());
  Log::print(QStringLiteral("Handshake repeated in %1 ms").arg(delay.count()));
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  MainQueue::asyncAfter(delay, [weakSelf, attempt = _handshakeAttempt] {
    const auto self = weakSelf.lock();
    if (self && self->_handshakeAttempt == attempt && self->_socket->isConnected()) self->sendHandshake();
  });
}

QUrl ServerCommunicationManager::socketUrl(bool isTestServerMode) {
  QUrl url(serverAddressFor(isTestServerMode));
  const DeploymentSetting portSetting = socketPortSetting(isTestServerMode);
  bool isNumber = false;
  const QString portText = configured(portSetting);
  const int port = portText.toInt(&isNumber);
  constexpr int largestPort = 65535;
  if (isNumber && port > 0 && port <= largestPort) {
    url.setPort(port);
  } else {
    Log::print(QStringLiteral("Unusable socket port in the configuration: ") + Log::outside(portText));
    url.setPort(portSetting.fallback.toInt());
  }
  return url;
}

QJsonObject ServerCommunicationManager::handshakeData() {
  const auto settings = SettingsManager::shared();
  QJsonArray languageIds;
  for (const auto& language : settings->languages()) languageIds.append(language.id);
  QJsonObject data{{QStringLiteral("appVersion"), settings->appVersion()},
                   {QStringLiteral("appPlatform"), settings->appPlatform()},
                   {QStringLiteral("deviceId"), settings->deviceId()},
                   {QStringLiteral("languageIds"), languageIds}};
  if (const auto& userId = settings->userData()->userId()) data.insert(QStringLiteral("userId"), *userId);
  return data;
}

void ServerCommunicationManager::handleApproval(const QJsonArray& items) {
  const QJsonValue first = items.isEmpty() ? QJsonValue() : items.first();
  const QJsonObject answer = first.toObject();
  const auto response = optionalString(answer.value(QStringLiteral("response")));
  if (!first.isObject() || !response) {
    Log::print(rejectedLine);
    scheduleHandshakeRetry();
    return;
  }
  showResponseMessage(optionalString(answer.value(QStringLiteral("message"))));
  // A clear refusal stands until the next connect.
  if (*response != QStringLiteral("Ok")) {
    Log::print(rejectedLine);
    return;
  }
  Log::print(QStringLiteral("Server accepted connection"));
  // Only an answered handshake starts the delays afresh; a server that drops every connection before it
  // answers is not asked more often for it.
  _handshakeBackoff.reset();
  _connectionApproved = true;
  _serverVersion = optionalString(answer.value(QStringLiteral("version")));
  applyGlobalTags(answer.value(QStringLiteral("tags")));
  checkLicenseVersion();
  applyRootObjectTag();
  if (const auto userId = SettingsManager::shared()->userData()->userId()) {
    _defaultDataRequest->requestUserStatus(*userId, [](DataRequestStatus, std::optional<QString>,
                                                       std::optional<QString>, std::optional<QString>) {});
  }
  DownloadsManager::shared()->updateObjectLists();
}

// A value no tag can sensibly hold (a version, an id, a few link prefixes) is dropped before it is kept or
// sent on; the root object's id must be one that can name an object.
void ServerCommunicationManager::applyGlobalTags(const QJsonValue& tags) {
  if (tags.isUndefined()) return;
  const auto ignore = [] {
    Log::print(QStringLiteral("Global tags of the server ignored: not all of them are texts"));
  };
  if (!tags.isObject()) return ignore();
  const QJsonObject values = tags.toObject();
  if (!Acknowledgement::fitsListLimit(values.size(), QStringLiteral("Global tags of the server"))) return;
  std::map<QString, QString> globalTags;
  for (auto entry = values.begin(); entry != values.end(); ++entry) {
    if (!entry.value().isString()) return ignore();
    QString value = entry.value().toString();
    const bool usable = entry.key() == rootObjectIdTag ? FileSystemManager::isSafeFileName(value)
                                                       : value.size() <= maxGlobalTagLength;
    if (!usable) {
      Log::print(QStringLiteral("Global tag %1 of the server ignored: %2 characters that cannot be a value of it")
                     .arg(Log::outside(entry.key()))
                     .arg(value.size()));
      continue;
    }
    globalTags[entry.key()] = std::move(value);
  }
  WorldServerData::shared()->setGlobalTags(std::move(globalTags));
  // The user defaults keep them.
  SettingsManager::shared()->noteChange();
}

void ServerCommunicationManager::checkLicenseVersion() {
  const QString version = globalTag(licenseVersionTag).value_or(defaultLicenseVersion);
  if (SettingsManager::shared()->confirmedLicenseVersion() == version) return;
  MainQueue::async([version] {
    enqueueCustomAlert(QStringLiteral("LicenseConfirm"), [version] { return makeLicenseAlert(version); });
  });
}

void ServerCommunicationManager::applyRootObjectTag() {
  const auto rootObjectId = globalTag(rootObjectIdTag);
  if (!rootObjectId) return;
  if (_persistentData.rootObjectId != rootObjectId) {
    _persistentData.rootObjectId = *rootObjectId;
    AutoSave::noteChange(autoSaveKey);
  }
  // Every reconnect is approved anew: what the visitor has on screen or on its way there stays.
  if (const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get()) preview->focusRootObject(*rootObjectId);
}

void ServerCommunicationManager::handleDisconnect() {
  Log::print(QStringLiteral("Socket disconnected"));
  _connectionApproved = false;
  ++_handshakeAttempt;
  _lastLocationSent.reset();
}

void ServerCommunicationManager::setServerUnreachable(bool unreachable) {
  if (std::exchange(_isServerUnreachable, unreachable) == unreachable) return;
  if (unreachable) Log::print(QStringLiteral("Server cannot be reached; the link keeps trying"));
  if (reachabilityHandler) reachabilityHandler();
}

void ServerCommunicationManager::handleKeepAlive() {
  if (!_connectionApproved) return;
  const QDateTime now = _clock();
  // A last run in the future means the clock was set back; waiting for it to catch up would stall the step.
  if (_lastLocationSent) {
    const qint64 elapsed = _lastLocationSent->msecsTo(now);
    if (elapsed >= 0 && elapsed < periodicIntervalMs) return;
  }
  _lastLocationSent = now;
  DownloadsManager::shared()->updateObjectLists();
  const auto user = SettingsManager::shared()->userData();
  if (hasHeldChangesOf(user->userId())) getPendingMessageIds(*user);
  if (_someSightChanged || _someObjectChanged || _someGroupChanged) {
    if (const auto sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get()) sensing->refreshActivators();
  }
  _someSightChanged = false;
  _someObjectChanged = false;
  _someGroupChanged = false;
  setFavourites();
  setExperience();
}

void ServerCommunicationManager::noteDiskFull() {
  if (std::exchange(_isDiskFullTold, true)) return;
  const QString table = QStringLiteral("Localizable");
  enqueueSequencedAlert(diskFullAlertId, [table] {
    return makeAlert(localizedString(QStringLiteral("diskFullTitle"), table),
                     localizedString(QStringLiteral("diskFullMessage"), table));
  });
}

void ServerCommunicationManager::handleLocalMessage(const QJsonArray& items) {
  if (items.isEmpty() || !items.first().isString()) {
    Log::print(QStringLiteral("Got wrong local message data: ") + printedKinds(items));
    return;
  }
  const QString text = items.first().toString();
  Log::print(QStringLiteral("Got local message ") + Log::outside(text));
  enqueueServerText(QStringLiteral("Message") + text, QStringLiteral("serverMessage"), text);
}

void ServerCommunicationManager::handleChangedUserData(const QJsonArray& items) {
  if (items.isEmpty() || !items.first().isObject()) {
    Log::print(QStringLiteral("Got wrong user ID data: ") + printedKinds(items));
    return;
  }
  const QJsonValue received = items.first().toObject().value(QStringLiteral("userId"));
  if (!received.isString() || !Acknowledgement::isUserId(received.toString())) {
    Log::print(QStringLiteral("Got wrong user ID data: {userId:%1}").arg(kindName(received)));
    return;
  }
  const QString userId = received.toString();
  const auto user = SettingsManager::shared()->userData();
  if (user->userId() != userId) {
    user->performChanges(false, true, [&user, &userId] {
      user->clear();
      user->setServerRevision(0);
      user->setUserId(userId);
    });
  }
  Log::print(QStringLiteral("User ID received"));
}

void ServerCommunicationManager::showResponseMessage(const std::optional<QString>& message) {
  if (!message) return;
  MainQueue::async([text = *message] { enqueueServerAlert(text); });
  Log::print(QStringLiteral("Got response message ") + Log::outside(*message));
}

void ServerCommunicationManager::enqueueServerAlert(const QString& message) {
  enqueueServerText(QStringLiteral("ServerMessage") + message, QStringLiteral("serverResponse"), message);
}

// A server can send texts faster than anyone reads them, and each would stand between the visitor and every
// other alert: beyond a few waiting, the rest are only counted in one alert that says so.
void ServerCommunicationManager::enqueueServerText(const QString& alertId, const QString& titleKey,
                                                   const QString& text) {
  static std::vector<QString> waitingIds;
  AlertQueue& queue = AlertQueue::sequenced();
  std::erase_if(waitingIds, [&queue](const QString& id) { return !queue.isPending(id); });
  if (queue.isPending(alertId)) return;
  if (waitingIds.size() >= maxWaitingServerTexts) {
    Log::print(QStringLiteral("Server text not shown: %1 wait already").arg(waitingIds.size()));
    enqueueSequencedAlert(moreServerTextsAlertId, [] {
      const QString table = QStringLiteral("SyncFlagState");
      return makeAlert(localizedString(QStringLiteral("serverMessage"), table),
                       localizedString(QStringLiteral("moreServerMessages"), table));
    });
    return;
  }
  waitingIds.push_back(alertId);
  enqueueSequencedAlert(alertId, [titleKey, shown = AlertTextLabel::shownText(text)] {
    return makeServerAlert(shown, titleKey);
  });
}

void ServerCommunicationManager::enqueueNotice(const QString& alertId, const QString& titleKey, const QString& text) {
  Log::print(QStringLiteral("Told the user: ") + Log::outside(text));
  MainQueue::async([alertId, titleKey, text] {
    enqueueSequencedAlert(alertId, [titleKey, text] { return makeServerAlert(text, titleKey); });
  });
}

std::shared_ptr<SequencedAlert> ServerCommunicationManager::makeServerAlert(const QString& text, const QString& key) {
  return makeAlert(localizedString(key, QStringLiteral("SyncFlagState")), text);
}

std::shared_ptr<SequencedAlert> ServerCommunicationManager::makeAlert(const QString& title, const QString& text) {
  auto alert = SequencedAlert::alertControllerWithTitle(title, text, SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                  SequencedAlert::Action::Style::defaultStyle, nullptr));
  return alert;
}

std::optional<QString> ServerCommunicationManager::publicCodeServers(const QString& code) {
  return publicIdBehind(code, publicCodeServersTag, false);
}

std::optional<QString> ServerCommunicationManager::publicSbCodeServers(const QString& code) {
  return publicIdBehind(code, publicSbCodeServersTag, true);
}

void ServerCommunicationManager::sendAppStopped() { _socket->emitEvent(QStringLiteral("appStopped")); }

ServerCommunicationManager::UserFeedbackInfo& ServerCommunicationManager::userFeedbackInfo(const QStringList& path) {
  AutoSave::noteChange(autoSaveKey);
  return _persistentData.userExperienceData[path.join(QLatin1Char('/'))];
}

std::optional<bool> ServerCommunicationManager::userFeedback(const QStringList& path) {
  const auto& entries = _persistentData.userExperienceData;
  const auto entry = entries.find(path.join(QLatin1Char('/')));
  return entry != entries.end() ? entry->second.userFeedback : std::nullopt;
}

void ServerCommunicationManager::setUserFeedback(bool feedback, const QStringList& path) {
  userFeedbackInfo(path).userFeedback = feedback;
}

void ServerCommunicationManager::incrementCallCounter(const QStringList& path) {
  userFeedbackInfo(path).callCounter += 1;
}

bool ServerCommunicationManager::recordUserFeedback(const HierarchicalObject& item, bool like) {
  const auto path = item.path(*WorldLocalData::shared());
  if (!path || path->isEmpty()) {
    Log::print(QStringLiteral("No feedback recorded: the item is not in the local world"));
    return false;
  }
  setUserFeedback(like, *path);
  return true;
}

std::optional<QString> ServerCommunicationManager::userExperienceFileUrl() const {
  return FileSystemManager::shared()->filePath(
      FileSystemManager::FileType::temp,
      _isTestServerMode ? QStringLiteral("UserExperienceTest") : QStringLiteral("UserExperience"),
      QStringLiteral("json"));
}

std::optional<QString> ServerCommunicationManager::serverGroupsFileUrl() const {
  // The sandbox's groups are kept apart, so that switching modes never mixes them.
  return FileSystemManager::shared()->filePath(
      FileSystemManager::FileType::temp,
      _isTestServerMode ? QStringLiteral("ServerGroupsTest") : QStringLiteral("ServerGroups"), QStringLiteral("json"));
}

std::optional<QString> ServerCommunicationManager::pendingMessagesFileUrl(bool isTestServerMode) {
  return FileSystemManager::shared()->filePath(
      FileSystemManager::FileType::settings,
      isTestServerMode ? QStringLiteral("PendingMessagesTest") : QStringLiteral("PendingMessages"),
      QStringLiteral("json"));
}

namespace {
// An earlier version kept a held change as the id of its object alone, and asked the server only while its author was
// signed in: the user signed in now is its author.
std::optional<HeldChange> heldChangeOf(const QJsonValue& value) {
  if (!value.isString()) return HeldChange::fromJson(value.toObject());
  const auto userId = SettingsManager::shared()->userData()->userId();
  return userId ? HeldChange::ofObject(value.toString(), *userId) : std::nullopt;
}

// The held-back changes of one server, each with the local object and the user it concerns. An entry whose object is
// no longer in the local world has nothing left to keep.
std::map<QString, HeldChange> readPendingMessageSenders(bool isTestServerMode) {
  const auto path = ServerCommunicationManager::pendingMessagesFileUrl(isTestServerMode);
  const auto bytes = path ? FileStore::read(*path) : std::nullopt;
  if (!bytes) return {};
  const QJsonDocument document = QJsonDocument::fromJson(*bytes);
  if (!document.isObject()) {
    FileStore::setAsideDamaged(*path, QStringLiteral("no held-back changes"));
    return {};
  }
  DecodingReport report;
  std::map<QString, HeldChange> changes;
  const QJsonObject entries = document.object();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    const auto change = heldChangeOf(entry.value());
    if (!change) {
      report.noteLeftOut({entry.key()}, QStringLiteral("not a held change"));
      continue;
    }
    if (!WorldLocalData::shared()->findObject(change->objectId)) {
      Log::print(QStringLiteral("Held-back change of object %1 forgotten: the object is gone").arg(change->objectId));
      continue;
    }
    changes[entry.key()] = *change;
  }
  if (!report.isEmpty()) FileStore::keepDamagedCopy(*path, *bytes, report.summary());
  return changes;
}

std::optional<ServerCommunicationManager::UserFeedbackInfo> readUsageRecord(const QJsonObject& record,
                                                                          const QString& itemPath,
                                                                          DecodingReport& report) {
  // toInt() answers 0 for any number that is no int, and the next save would store that 0.
  const QJsonValue counter = record.value(callCounterKey);
  if (!counter.isDouble() || counter.toInt() != counter.toDouble()) {
    report.noteLeftOut({itemPath, callCounterKey}, QStringLiteral("no usable counter"));
    return std::nullopt;
  }
  ServerCommunicationManager::UserFeedbackInfo info;
  info.callCounter = counter.toInt();
  const QJsonValue feedback = record.value(userFeedbackKey);
  if (feedback.isBool())
    info.userFeedback = feedback.toBool();
  else if (!feedback.isUndefined() && !feedback.isNull())
    report.noteLeftOut({itemPath, userFeedbackKey}, QStringLiteral("not a like"));
  return info;
}
}  // namespace

void ServerCommunicationManager::loadPersistentData() {
  _pendingMessageSenders.merge(readPendingMessageSenders(_isTestServerMode));
  _otherServerPendingSenders = readPendingMessageSenders(!_isTestServerMode);
  const auto path = userExperienceFileUrl();
  const auto bytes = path ? FileStore::read(*path) : std::nullopt;
  if (!bytes) return;
  const QJsonObject root = QJsonDocument::fromJson(*bytes).object();
  const QJsonValue entries = root.value(userExperienceDataKey);
  if (!entries.isObject()) {
    FileStore::setAsideDamaged(*path, QStringLiteral("no usage records"));
    return;
  }
  // A record that cannot be read costs only itself; the file's original bytes are kept aside before the next
  // save writes what was read.
  DecodingReport report;
  PersistentData loaded;
  const QJsonObject records = entries.toObject();
  for (auto entry = records.begin(); entry != records.end(); ++entry) {
    if (auto info = readUsageRecord(entry.value().toObject(), entry.key(), report))
      loaded.userExperienceData[entry.key()] = *info;
  }
  const QJsonValue rootObjectId = root.value(rootObjectIdKey);
  if (!rootObjectId.isUndefined() && !rootObjectId.isNull() && !rootObjectId.isString())
    report.noteLeftOut({rootObjectIdKey}, QStringLiteral("not a text"));
  if (rootObjectId.isString() && !FileSystemManager::isSafeFileName(rootObjectId.toString()))
    report.noteLeftOut({rootObjectIdKey}, QStringLiteral("not an object id"));
  else
    loaded.rootObjectId = optionalString(rootObjectId);
  if (!report.isEmpty()) FileStore::keepDamagedCopy(*path, *bytes, report.summary());
  _persistentData = std::move(loaded);
}

void ServerCommunicationManager::savePersistentData(FileStore::Writing writing) {
  savePendingMessageSenders();
  const auto path = userExperienceFileUrl();
  if (!path) return;
  QJsonObject records;
  for (const auto& [itemPath, info] : _persistentData.userExperienceData) {
    QJsonObject record{{callCounterKey, info.callCounter}};
    if (info.userFeedback) record.insert(userFeedbackKey, *info.userFeedback);
    records.insert(itemPath, record);
  }
  QJsonObject root{{userExperienceDataKey, records}};
  if (_persistentData.rootObjectId) root.insert(rootObjectIdKey, *_persistentData.rootObjectId);
  FileStore::write(*path, QJsonDocument(root).toJson(QJsonDocument::Compact), writing,
                   [] { AutoSave::noteChange(autoSaveKey); });
}

// Publishing

ServerCommunicationManager::CommitResult ServerCommunicationManager::commitChanges(
    const std::vector<std::shared_ptr<ServerChangeSenderProtocol>>& senders, const QString& comment) {
  const auto sessionInfo = std::make_shared<SessionInfo>(
      SessionInfo{comment, SettingsManager::shared()->userData()->userId().value_or(QString()), false});
  bool anySent = false;
  bool anyFailed = false;
  for (const auto& sender : senders) {
    // Asked first, so that one unchanged item in a selection does not stop the others from going out.
    if (!sender || !sender->hasChangesToCommit(ChangeScope::all, false)) continue;
    // Sent as the signed-in user, another user's changes would go out under the wrong name.
    if (const auto item = std::dynamic_pointer_cast<TaggableData>(sender); item && item->holdsAnotherUsersWork()) {
      Log::print(QStringLiteral("Not published: the changes are another user's"));
      anyFailed = true;
      continue;
    }
    const auto emitMessage = [this, sender, sessionInfo](const QStringList& path,
                                                         const std::shared_ptr<OutgoingMessageProtocol>& message) {
      return emitChangeMessage(sender, sessionInfo, path, message);
    };
    if (sender->commitChanges(ChangeScope::all, false, emitMessage))
      anySent = true;
    else if (!wasRemovedLocally(sender))
      anyFailed = true;
  }
  if (anyFailed) return CommitResult::failed;
  return anySent ? CommitResult::sent : CommitResult::nothingToSend;
}

bool ServerCommunicationManager::emitChangeMessage(const std::shared_ptr<ServerChangeSenderProtocol>& sender,
                                                   const std::shared_ptr<SessionInfo>& sessionInfo,
                                                   const QStringList& path,
                                                   const std::shared_ptr<OutgoingMessageProtocol>& message) {
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  if (!textMessage) return true;
  const QString messageId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // Stored before the emit, so that the item shows as being sent at once.
  _committingMessages[messageId] = MessageInfo{sender, path, message, sessionInfo};
  // A new object's message carries its files: its text and the packet around it are written on the transport
  // thread.
  auto item = [messageId, path = path.join(QLatin1Char('/')), params = textMessage->commandParams,
               comment = sessionInfo->comment, writeText = textMessage->textWriter()] {
    return QJsonArray{QJsonObject{{QStringLiteral("id"), messageId},
                                  {QStringLiteral("path"), path},
                                  {QStringLiteral("params"), params},
                                  {QStringLiteral("comment"), comment},
                                  {QStringLiteral("data"), writeText()}}};
  };
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  _socket->emitLargeWithAck(textMessage->command, std::move(item), changeMessageTimeout,
                            [weakSelf, messageId](const QJsonArray& items) {
                              const auto self = weakSelf.lock();
                              if (!self) return;
                              self->handleCommitResponse(items, messageId);
                              self->runActionsAfterAnswers();
                            },
                            Acknowledgement::maxRecordAnswerLength);
  return true;
}

void ServerCommunicationManager::handleCommitResponse(const QJsonArray& items, const QString& messageId) {
  const auto found = _committingMessages.find(messageId);
  // Cancelled meanwhile: the sender has already been told.
  if (found == _committingMessages.end()) return;
  const MessageInfo info = found->second;
  _committingMessages.erase(found);
  settleCommit(items, messageId, info);
  // Whatever the answer, the object no longer shows as being sent, also where the answer changed nothing of it (held
  // back, refused, lost): whoever shows it hears of its new state.
  if (const auto object = committedObject(info.sender)) object->markChanged(false, false);
}

void ServerCommunicationManager::settleCommit(const QJsonArray& items, const QString& messageId,
                                              const MessageInfo& info) {
  const auto textMessage = std::static_pointer_cast<CodableTextMessage>(info.message);
  const auto failWith = [&info](const QString& line) {
    info.message->setCommitState(ServerCommitState::failed);
    Log::print(line);
  };
  const auto fail = [&failWith] { failWith(QStringLiteral("Time out")); };
  const auto answer = Acknowledgement(items).record();
  const auto response = answer ? Acknowledgement::string(*answer, Acknowledgement::responseKey) : std::nullopt;
  if (!response) {
    tellNotReached(*info.sessionInfo);
    return fail();
  }
  showResponseMessage(Acknowledgement::string(*answer, Acknowledgement::messageKey));
  Log::print(QStringLiteral("Got response for command ") + textMessage->command + QStringLiteral(": ") +
             Log::outside(*response));
  if (*response == QStringLiteral("Failed")) {
    info.message->setCommitState(ServerCommitState::conflicted);
    return;
  }
  if (*response == QStringLiteral("Pending")) return holdBack(messageId, info);
  if (*response != QStringLiteral("Ok")) return fail();
  // The server copy must show the change before the sender re-aligns with it; a change it cannot take
  // counts as failed, so the local edit stays.
  const auto receiver =
      std::dynamic_pointer_cast<ServerChangeReceiverProtocol>(WorldServerData::shared()->resolve(info.path));
  if (!receiver) return fail();
  try {
    receiver->applyMessage(textMessage);
  } catch (const std::exception&) {
    return fail();
  }
  // The sender drops what its server copy now holds, so the server copy reaches its file first: a kill
  // before the next save must not leave the published values nowhere on disk.
  if (!WorldServerData::shared()->saveObjects())
    return failWith(QStringLiteral("Server copy of the change could not be saved; the local change stays"));
  info.message->setCommitState(ServerCommitState::commited);
}

// The editor said the changes were on their way; a run none of whose answers came back says otherwise, once.
void ServerCommunicationManager::tellNotReached(SessionInfo& sessionInfo) {
  if (sessionInfo.toldNotReached) return;
  sessionInfo.toldNotReached = true;
  enqueueNotice(QStringLiteral("NotReached") + QUuid::createUuid().toString(), QStringLiteral("notReachedTitle"),
                localizedString(QStringLiteral("notReachedMessage"), QStringLiteral("SyncFlagState")));
}

// The server copy does not take a change the server holds back: the server may still refuse it, so the user's values
// stay where they are until the server lets the change go. The change is recorded on disk first: without the record
// a kill would leave it nowhere the guide looks, and clearing would take the object meanwhile. Unrecorded, it counts
// as failed, which leaves the same values to publish again.
void ServerCommunicationManager::holdBack(const QString& messageId, const MessageInfo& info) {
  const auto change =
      HeldChange::of(*std::static_pointer_cast<CodableTextMessage>(info.message), info.path, info.sessionInfo->userId);
  if (!change || !markPending(messageId, *change)) {
    info.message->setCommitState(ServerCommitState::failed);
    Log::print(QStringLiteral("Mark of the change held back for approval could not be saved; the local change stays"));
    return;
  }
  info.message->setCommitState(ServerCommitState::pending);
}

void ServerCommunicationManager::whenChangesAnswered(std::function<void()> action) {
  _actionsAfterAnswers.push_back(std::move(action));
  runActionsAfterAnswers();
}

// An action may replace this link; the caller holds it until the actions are done.
void ServerCommunicationManager::runActionsAfterAnswers() {
  if (!_committingMessages.empty()) return;
  const auto actions = std::exchange(_actionsAfterAnswers, {});
  for (const auto& action : actions) action();
}

void ServerCommunicationManager::cancelCommits(
    const std::vector<std::shared_ptr<ServerChangeSenderProtocol>>& senders) {
  for (const auto& sender : senders) {
    std::erase_if(_committingMessages, [&sender](const auto& entry) { return entry.second.sender == sender; });
    sender->revertChanges(ChangeScope::all);
  }
  WorldLocalData::shared()->markChanged(false, true);
  runActionsAfterAnswers();
}

void ServerCommunicationManager::removeLocalObjects(const std::vector<std::shared_ptr<ObjectLocalData>>& objects) {
  const auto world = WorldLocalData::shared();
  world->performChanges(false, true, [&world, &objects] {
    for (const auto& object : objects) {
      if (world->findObject(object->objectId())) world->removeObject(object->objectId());
    }
  });
}

void ServerCommunicationManager::getPendingMessageIds(const UserData& user) {
  if (!user.userId()) return;
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  _defaultDataRequest->getPendingMessageIds(
      user, [weakSelf, userId = *user.userId()](DataRequestStatus status, std::optional<QString>,
                                                QStringList messageIds) {
        if (const auto self = weakSelf.lock()) self->dropConfirmedPendingSenders(status, userId, messageIds);
      });
}

bool ServerCommunicationManager::hasHeldChangesOf(const std::optional<QString>& userId) const {
  return userId && std::any_of(_pendingMessageSenders.begin(), _pendingMessageSenders.end(),
                               [&userId](const auto& entry) { return entry.second.userId == *userId; });
}

// Only the asking user's changes: the answer says nothing of the changes of other users.
void ServerCommunicationManager::dropConfirmedPendingSenders(DataRequestStatus status, const QString& userId,
                                                             const QStringList& messageIds) {
  if (status != DataRequestStatus::success) return;
  std::map<QString, QStringList> letGo;
  for (const auto& [messageId, change] : _pendingMessageSenders) {
    if (change.userId == userId && !messageIds.contains(messageId)) letGo[change.objectId].append(messageId);
  }
  for (const auto& [objectId, ids] : letGo) fetchToSettle(objectId, ids);
}

void ServerCommunicationManager::fetchToSettle(const QString& objectId, const QStringList& messageIds) {
  if (_settlingObjectIds.contains(objectId)) return;
  _settlingObjectIds.insert(objectId);
  Log::print(QStringLiteral("Held-back change of object %1 let go by the server; fetching the object").arg(objectId));
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  _defaultDataRequest->objectData(
      objectId, [weakSelf, objectId, messageIds](DataRequestStatus status, std::optional<QString>,
                                                 std::optional<QString> message) {
        if (const auto self = weakSelf.lock()) self->settleHeldChanges(objectId, messageIds, status, message);
      });
}

// A fetch without an answer settles nothing: the next query finds the changes let go again. Neither does a refusal in
// passing (a busy server) or an object that cannot be read: taken as gone, the object would leave the device with the
// author's work. Only a server that says it holds no such object (any more) lets it leave, as any object the server no
// longer has.
void ServerCommunicationManager::settleHeldChanges(const QString& objectId, const QStringList& messageIds,
                                                   DataRequestStatus status, const std::optional<QString>& message) {
  _settlingObjectIds.remove(objectId);
  if (status == DataRequestStatus::failed || status == DataRequestStatus::ignored) return;
  if (status == DataRequestStatus::damaged && !ObjectDataAnswer::saysObjectDoesNotExist(message)) {
    Log::print(QStringLiteral("Held-back change of object %1 not settled yet: the server did not give the object (%2)")
                   .arg(objectId, Log::outside(message.value_or(QStringLiteral("unreadable")))));
    return;
  }
  if (status == DataRequestStatus::damaged) ServerDataRequest::removeObjects({objectId});
  bool refused = false;
  for (const QString& messageId : messageIds) {
    const auto held = _pendingMessageSenders.find(messageId);
    if (held == _pendingMessageSenders.end()) continue;
    refused = refused || !held->second.isShownBy(*WorldServerData::shared());
    _pendingMessageSenders.erase(held);
  }
  savePendingMessageSenders();
  Log::print(QStringLiteral("Held-back change of object %1 %2")
                 .arg(objectId, refused ? QStringLiteral("not accepted") : QStringLiteral("accepted")));
  const auto local = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  if (!local) return;
  // Settled as on "Ok": the values the server copy now holds, and the removals it made, are no longer the user's.
  if (const auto master = std::dynamic_pointer_cast<ObjectData>(local->master()))
    local->performChanges(false, true, [&] { local->dropSyncedValues(ChangeScope::all, master); });
  local->markChanged(false, true);
  // An object no longer on the server has been told of as such; its changes go out with it whole.
  if (!refused || local->isNoLongerOnServer()) return;
  const QString name = local->displayText(TaggableData::DisplayType::overview, std::nullopt);
  enqueueNotice(QStringLiteral("NotAccepted") + objectId + messageIds.join(QString()), QStringLiteral("notAcceptedTitle"),
                localizedString(QStringLiteral("notAcceptedFormat"), QStringLiteral("SyncFlagState")).arg(name));
}

bool ServerCommunicationManager::markPending(const QString& messageId, const HeldChange& change) {
  _pendingMessageSenders[messageId] = change;
  if (savePendingMessageSenders()) return true;
  _pendingMessageSenders.erase(messageId);
  return false;
}

// A failed write is logged by the store; the next change, a switch of the server or quitting writes the file again.
bool ServerCommunicationManager::savePendingMessageSenders() const {
  const auto path = pendingMessagesFileUrl(_isTestServerMode);
  if (!path) return false;
  QJsonObject entries;
  for (const auto& [messageId, change] : _pendingMessageSenders) entries.insert(messageId, change.toJson());
  return FileStore::writeAtomically(*path, QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

// Usage feedback and favourites

void ServerCommunicationManager::setFavourites() {
  if (_favouritesReportWaiting) return;
  const auto world = WorldServerData::shared();
  QJsonObject report;
  std::map<QString, bool> sent;
  // Only the changes of the user signed in now: the server files them under that user.
  const auto userId = SettingsManager::shared()->userData()->userId();
  // The server cannot take a favourite it does not know; such changes wait until it does.
  for (const auto& [objectId, isFavourite] : SettingsManager::shared()->pendingFavObjectIds(userId)) {
    if (!world->findObject(objectId)) continue;
    report.insert(objectId, isFavourite);
    sent[objectId] = isFavourite;
  }
  if (sent.empty()) return;
  _favouritesReportWaiting = true;
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  _socket->emitWithAck(QStringLiteral("setFavourites"), QJsonArray{report}, reportTimeout,
                       [weakSelf, userId, sent](const QJsonArray& items) {
                         if (const auto self = weakSelf.lock()) self->handleFavouritesResponse(items, userId, sent);
                       },
                       Acknowledgement::maxRecordAnswerLength);
}

void ServerCommunicationManager::handleFavouritesResponse(const QJsonArray& items,
                                                          const std::optional<QString>& userId,
                                                          const std::map<QString, bool>& sent) {
  _favouritesReportWaiting = false;
  const auto answer = Acknowledgement(items).record();
  const auto response = answer ? Acknowledgement::string(*answer, Acknowledgement::responseKey) : std::nullopt;
  if (!response) return;
  Log::print(QStringLiteral("Got response for set favourites: ") + Log::outside(*response));
  if (!Acknowledgement::isOk(response)) return;
  const auto settings = SettingsManager::shared();
  auto& pending = settings->pendingFavObjectIds(userId);
  const auto user = settings->userData();
  // The user who made them may have signed out meanwhile: that user's favourites come with the next sign-in.
  const bool isSameUser = user->userId() == userId;
  QSet<QString> favourites = isSameUser ? user->favouriteObjectIds() : QSet<QString>();
  for (const auto& [objectId, isFavourite] : sent) {
    // What the user wants now: a change made since the report, else (a change taken back) the accepted state.
    const auto change = pending.find(objectId);
    const bool wanted = change != pending.end() ? change->second : favourites.contains(objectId);
    if (isFavourite)
      favourites.insert(objectId);
    else
      favourites.remove(objectId);
    if (wanted == isFavourite)
      pending.erase(objectId);
    else
      pending[objectId] = wanted;
  }
  if (isSameUser) user->setFavouriteObjectIds(std::move(favourites));
  settings->noteChange();
}

void ServerCommunicationManager::setExperience() {
  if (_experienceReportWaiting) return;
  auto& entries = _persistentData.userExperienceData;
  QJsonObject report;
  std::map<QString, UserFeedbackInfo> sent;
  for (auto entry = entries.begin(); entry != entries.end();) {
    const auto& [itemPath, info] = *entry;
    QJsonObject member;
    if (info.callCounter > 0) member.insert(QStringLiteral("counter"), info.callCounter);
    if (info.userFeedback) member.insert(QStringLiteral("like"), *info.userFeedback);
    if (member.isEmpty()) {
      entry = entries.erase(entry);
      continue;
    }
    report.insert(itemPath, member);
    sent[itemPath] = info;
    ++entry;
  }
  if (sent.empty()) return;
  _experienceReportWaiting = true;
  const std::weak_ptr<ServerCommunicationManager> weakSelf = weak_from_this();
  _socket->emitWithAck(QStringLiteral("setExperience"), QJsonArray{report}, reportTimeout,
                       [weakSelf, sent](const QJsonArray& items) {
                         if (const auto self = weakSelf.lock()) self->handleExperienceResponse(items, sent);
                       },
                       Acknowledgement::maxRecordAnswerLength);
}

// Only what the server took is taken off: uses counted and likes changed while the report waited stay.
void ServerCommunicationManager::handleExperienceResponse(const QJsonArray& items,
                                                          const std::map<QString, UserFeedbackInfo>& sent) {
  _experienceReportWaiting = false;
  const auto answer = Acknowledgement(items).record();
  const auto response = answer ? Acknowledgement::string(*answer, Acknowledgement::responseKey) : std::nullopt;
  if (!response) return;
  Log::print(QStringLiteral("Got response for set experiance: ") + Log::outside(*response));
  if (!Acknowledgement::isOk(response)) return;
  auto& entries = _persistentData.userExperienceData;
  for (const auto& [itemPath, reported] : sent) {
    const auto entry = entries.find(itemPath);
    if (entry == entries.end()) continue;
    auto& info = entry->second;
    info.callCounter = std::max(0, info.callCounter - reported.callCounter);
    if (info.userFeedback == reported.userFeedback) info.userFeedback.reset();
    if (info.callCounter == 0 && !info.userFeedback) entries.erase(entry);
  }
  AutoSave::noteChange(autoSaveKey);
}

// Sync state of local objects

bool ServerCommunicationManager::isCommitting(const ObjectLocalData& object) const {
  return std::any_of(_committingMessages.begin(), _committingMessages.end(),
                     [&object](const auto& entry) { return involves(entry.second.sender, object); });
}

bool ServerCommunicationManager::isPending(const ObjectLocalData& object) const {
  const auto concernsObject = [&object](const auto& entry) { return entry.second.objectId == object.objectId(); };
  return std::any_of(_pendingMessageSenders.begin(), _pendingMessageSenders.end(), concernsObject) ||
         std::any_of(_otherServerPendingSenders.begin(), _otherServerPendingSenders.end(), concernsObject);
}

bool ServerCommunicationManager::keepsOnClearing(const ObjectLocalData& object) const {
  return object.hasChangesToCommit(ChangeScope::all, false) || awaitsAcceptance(object);
}

// A change held back for approval already shows in the server copy, yet the server may still refuse it; one whose
// answer is on its way may be refused as well. Either way the object is the user's work, with its files.
void ServerCommunicationManager::clearObjects() const {
  const auto localWorld = WorldLocalData::shared();
  const auto serverWorld = WorldServerData::shared();
  QSet<QString> kept;
  QStringList dropped;
  localWorld->forEachObject(true, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(object);
    if (local && keepsOnClearing(*local))
      kept.insert(object->objectId());
    else
      dropped.append(object->objectId());
  });
  QStringList serverIds;
  serverWorld->forEachObject(true, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    if (!kept.contains(object->objectId())) serverIds.append(object->objectId());
  });
  serverWorld->removeObjects(serverIds);
  for (const QString& objectId : dropped) localWorld->removeObject(objectId);
  serverWorld->markChanged(false, true);
  localWorld->markChanged(false, true);
  Log::print(QStringLiteral("Cleared the objects; kept %1 of the user's own").arg(kept.size()));
  DownloadsManager::shared()->forgetDownloaded();
}

int ServerCommunicationManager::syncState(const std::shared_ptr<ObjectLocalData>& object) const {
  if (isCommitting(*object)) return 2;
  if (isPending(*object)) return 0;
  return object->hasChangesToCommit(ChangeScope::all, false) ? 1 : 0;
}

ServerCommunicationManager::SyncFlag ServerCommunicationManager::syncFlag(
    const std::shared_ptr<ObjectLocalData>& object) const {
  if (isCommitting(*object)) return {QStringLiteral("send_to_server_icon"), QStringLiteral("isCommiting")};
  const ConsistencyState problems = object->checkConsistency(ChangeScope::all, nullptr);
  if (problems == ConsistencyState::error) return {QStringLiteral("error_icon"), QStringLiteral("hasProblems")};
  if (problems != ConsistencyState::ok) return {QStringLiteral("alert_icon"), QStringLiteral("hasProblems")};
  // The values of a held change stay until it is settled; they are not changes still to send.
  if (isPending(*object)) return {QStringLiteral("pending_changes_icon"), QStringLiteral("hasPendingChanges")};
  if (object->hasChangesToCommit(ChangeScope::all, false)) {
    return {object->isToBeDeleted() ? QStringLiteral("deleted_icon") : QStringLiteral("to_commit_icon"),
            QStringLiteral("hasLocalChanges")};
  }
  return {QStringLiteral("synced_icon"), QStringLiteral("noLocalChanges")};
}

QString ServerCommunicationManager::syncStateIcon(const std::shared_ptr<ObjectLocalData>& object) const {
  return syncFlag(object).icon;
}

QString ServerCommunicationManager::syncStateText(const std::shared_ptr<ObjectLocalData>& object) const {
  return localizedString(syncFlag(object).textKey, QStringLiteral("SyncFlagState"));
}
