#pragma once

#include "server/ServerDataRequest.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// One stand-in per test, serving the content of tests/fixtures/content-requests, with the server link of
// a fresh application home pointed at it. The stand-in logs every request's payload.
class DataRequestFixture : public ::testing::Test {
 public:
  // What a new process on the same home finds: the worlds and the server link made anew from their files, in the
  // order of a launch. The settings, the user among them, stay as they are.
  static void relaunchFromFiles();

 protected:
  static inline const QString userId = QStringLiteral("0123456789abcdef0123456789abcdef");
  static inline const QString passwordHash = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");

  void SetUp() override;
  void TearDown() override;
  // The user signs in and may do anything with objects outside groups.
  static void signInWithEveryRight();
  // The folder that the stand-in serves.
  virtual QString contentFolder() const { return fixturePath(QStringLiteral("content-requests")); }

  // The payload of the event's latest request, once the stand-in has received it.
  QJsonObject payloadOf(const QString& event);
  // Every payload of the event received so far, in order; the server link sends some requests itself.
  QList<QJsonObject> payloadsOf(const QString& event);
  // Waits until the stand-in has received the event with exactly this payload.
  bool receivedPayload(const QString& event, const QJsonObject& payload);
  bool received(const QString& event);
  // Answers the event with exactly these items from now on.
  void force(const QString& event, const QJsonArray& items);
  void dropAcks(const QJsonArray& events);
  // The stand-in swallowed the event's acknowledgement.
  bool waitForDroppedAck(const QString& event);
  // Completes every request still waiting for an acknowledgement, as a lost connection does.
  void disconnect();
  // The file in the data directory.
  QString dataFile(const QString& name) const;
  // The object as the stand-in holds it now; empty when it holds none.
  QJsonObject serverContent(const QString& objectId);
  static QByteArray contentOf(const QString& path);
  static void writeFile(const QString& path, const QByteArray& content);

  TemporaryHome home;
  LogCapture log;
  std::unique_ptr<ContentServerProcess> server;
  std::shared_ptr<DataRequestProtocol> request;
};
