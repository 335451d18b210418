#pragma once

#include "core/AlertQueue.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "server/DataRequestFixture.h"
#include "server/DownloadsManager.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/OtherDevice.h"

#include <QFile>

#include <map>

// The author Ada on the stand-in with the content of tests/fixtures/content-authors: signed in as the settings
// screen signs in, showing her own objects, whose list has brought "WELL" (revision 3: the entries "M-STORY" and
// "M-LEGEND", the activator "ACT-WELL") and "BENCH" (revision 2: the entry "M-BENCH", the code activator
// "ACT-BENCH"), with their recordings and texts on the device. Her other device and a second user, Ben, work on the
// same stand-in.
class AuthorFixture : public DataRequestFixture {
 protected:
  static inline const QString adaEmail = QStringLiteral("ada@example.org");
  static inline const QString benId = QStringLiteral("fedcba9876543210fedcba9876543210");
  static inline const QString benEmail = QStringLiteral("ben@example.org");
  static inline const QString benPasswordHash = QStringLiteral("0d107d09f5bbe40cade3de5c71e9e9b7");

  QString contentFolder() const override { return fixturePath(QStringLiteral("content-authors")); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    SettingsManager::shared()->setShowMyObjectsEnabled(true);
    ASSERT_TRUE(signIn(adaEmail, passwordHash));
    WorldLocalData::shared()->linkObjectsToServerWorld();
    for (const QString name : {"STORY", "LEGEND", "BENCH"}) {
      writeFile(dataFile("REC-" + name + ".m4a"), "recording of " + name.toUtf8());
      writeFile(dataFile("TXT-" + name + ".txt"), "The text of " + name.toUtf8() + ".");
    }
    ASSERT_TRUE(refreshOwnData({{"WELL", 3}, {"BENCH", 2}}));
  }

  void TearDown() override {
    AlertQueue::sequenced().clear();
    DataRequestFixture::TearDown();
  }

  static std::shared_ptr<ServerCommunicationManager> link() { return ServerCommunicationManager::shared(); }

  // Signs out and in again as the settings screen does: the server's sign-in, then the user's status.
  bool signIn(const QString& email, const QString& hash) {
    MessageOutcome signedOut;
    request->userLogout(signedOut.handler());
    if (!signedOut.wait()) return false;
    RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>> signedIn;
    request->userLogin(std::nullopt, email, hash, signedIn.handler());
    return signedIn.wait() && signedIn.status() == DataRequestStatus::success;
  }

  // The scheduler runs its lists as at every periodic step; true once the server world holds each object at its
  // revision and no other object of the list.
  bool refreshOwnData(const std::map<QString, qint64>& revisions, const QStringList& gone = {}) {
    DownloadsManager::shared()->updateObjectLists();
    return waitUntil(
        [&] {
          const auto world = WorldServerData::shared();
          for (const auto& [objectId, revision] : revisions) {
            const auto held = std::dynamic_pointer_cast<ObjectServerData>(world->findObject(objectId));
            if (!held || held->serverRevision() != revision) return false;
          }
          return std::none_of(gone.begin(), gone.end(), [&world](const QString& id) { return world->findObject(id); });
        },
        std::chrono::seconds(30));
  }

  // What a new process on the same home finds after this one was quit: the settings and the user's objects were
  // written on the way out.
  void quitAndRelaunch() {
    WorldLocalData::shared()->save();
    relaunchFromFiles();
    ASSERT_TRUE(waitUntil([] { return link()->connectionApproved(); }, std::chrono::seconds(15)));
  }

  std::shared_ptr<ObjectLocalData> localObject(const QString& objectId) const {
    return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  }

  // Publishes as the editor does and waits for every answer.
  ServerCommunicationManager::CommitResult publish(const std::shared_ptr<ObjectLocalData>& object) {
    const auto result = link()->commitChanges({object}, QStringLiteral("Checked on site"));
    EXPECT_TRUE(waitUntil([] { return link()->committingMessages().empty(); }, std::chrono::seconds(15)));
    return result;
  }

  // "Change <command> path=<path> params=<params>: <answer>" lines of the stand-in, in the order received.
  QStringList changeLines() {
    QStringList lines = server->errorOutput().split('\n');
    lines.removeIf([](const QString& line) { return !line.startsWith("Change "); });
    return lines;
  }

  // Whether the alert of the id waits or shows, once the main queue has run.
  static bool isAlertQueued(const QString& alertId) {
    drainMainQueue();
    return AlertQueue::sequenced().isPending(alertId) || AlertQueue::sequenced().currentId() == alertId;
  }

  // How often the user was told the text.
  qsizetype toldCount(const QString& text) const { return log.lines().count("Told the user: " + text); }

  std::unique_ptr<OtherDevice> otherDevice() {
    auto device = std::make_unique<OtherDevice>(server->url(), userId);
    EXPECT_TRUE(device->isConnected());
    return device;
  }
};
