#include "server/DataRequestFixture.h"

#include "core/FileSystemManager.h"
#include "model/UserData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/ServerCommunicationManager.h"
#include "server/socketio/SocketIOClient.h"
#include "settings/SettingsManager.h"

#include <QFile>
#include <QJsonDocument>

#include <limits>

using namespace std::chrono_literals;

void DataRequestFixture::SetUp() {
  // Each keep-alive starts the link's periodic run (object lists, revisions, the device's place asked for), every
  // 25 s by default: a test that a busy machine stretches past that would meet requests and alerts of its own
  // midway. An hour between them keeps the run out of every test.
  server = std::make_unique<ContentServerProcess>(
      QStringList{QStringLiteral("--content"), contentFolder(), QStringLiteral("--ping-interval-ms"),
                  QStringLiteral("3600000")});
  ASSERT_TRUE(server->isListening()) << server->errorOutput().toStdString();
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server->port()));
  server->send({{QStringLiteral("recordPayloads"), true}});
  SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
  request = ServerDataRequest::create();
  // The link asks for the signed-in user's status once approved; wait for that so the requests under test
  // are the only ones that follow.
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->connectionApproved(); }, 15s));
}

void DataRequestFixture::TearDown() {
  drainMainQueue();
  SharedInstance<ServerCommunicationManager>::reset();
  drainMainQueue();
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
  SharedInstance<SettingsManager>::reset();
  SharedInstance<FileSystemManager>::reset();
  pointServersAtClosedPort();
}

void DataRequestFixture::relaunchFromFiles() {
  SharedInstance<ServerCommunicationManager>::reset();
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
  WorldLocalData::shared()->load();
  WorldServerData::shared()->load();
  WorldLocalData::shared()->linkObjectsToServerWorld();
  ServerCommunicationManager::shared()->loadPersistentData();
}

bool DataRequestFixture::received(const QString& event) {
  return server->errorOutput().contains(QStringLiteral("Payload of %1: ").arg(event));
}

QJsonObject DataRequestFixture::payloadOf(const QString& event) {
  if (!waitUntil([&] { return received(event); }, 15s)) return {};
  return payloadsOf(event).last();
}

QList<QJsonObject> DataRequestFixture::payloadsOf(const QString& event) {
  const QString prefix = QStringLiteral("Payload of %1: ").arg(event);
  QList<QJsonObject> payloads;
  for (const QString& line : server->errorOutput().split(QLatin1Char('\n'))) {
    if (line.startsWith(prefix)) payloads.append(QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object());
  }
  return payloads;
}

bool DataRequestFixture::receivedPayload(const QString& event, const QJsonObject& payload) {
  return waitUntil([&] { return payloadsOf(event).contains(payload); }, 15s);
}

void DataRequestFixture::force(const QString& event, const QJsonArray& items) {
  server->send({{QStringLiteral("forceAnswer"), QJsonObject{{event, items}}}});
}

void DataRequestFixture::dropAcks(const QJsonArray& events) {
  server->send({{QStringLiteral("set"), QJsonObject{{QStringLiteral("dropAcks"), events}}}});
}

bool DataRequestFixture::waitForDroppedAck(const QString& event) {
  const QString line = QStringLiteral("Acknowledgement of %1 dropped").arg(event);
  return waitUntil([&] { return server->errorOutput().contains(line); }, 15s);
}

void DataRequestFixture::disconnect() { ServerCommunicationManager::shared()->socket()->disconnect(); }

QJsonObject DataRequestFixture::serverContent(const QString& objectId) { return server->content(objectId).first; }

QString DataRequestFixture::dataFile(const QString& name) const {
  return FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data) + QLatin1Char('/') + name;
}

QByteArray DataRequestFixture::contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void DataRequestFixture::writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

void DataRequestFixture::signInWithEveryRight() {
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(userId);
  user->setGroupRights({{"", UserData::RightData::initFromIdList("read;create;remove;edit;extend")}});
  // Newer than the stand-in's record of the user, whose rights are fewer: the downloads' next run would otherwise
  // ask for the user's status and take those rights instead, at a moment that depends on the machine's load.
  user->setServerRevision(std::numeric_limits<qint64>::max());
}
