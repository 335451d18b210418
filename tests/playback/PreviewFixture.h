/*
 * Gives preview tests a shared manager and a shared download scheduler that run on fake requests,
 * plus helpers that fill the shared server world. A test adds groups and objects, focuses one
 * through the manager and reads the outcome from the recording screen. Manager and scheduler have
 * separate fakes, so the calls in downloadRequests are the scheduler's alone. Tests that need
 * downloads replace the scheduler and then drive it by hand: drain the main queue, tick, complete
 * a recorded call, drain again.
 */
#pragma once

#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/MainPreviewManager.h"
#include "playback/MainPreviewManagerDelegate.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/preview/PreviewObjects.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// The preview screen as the manager sees it: every call recorded.
class RecordingPreviewDelegate : public MainPreviewManagerDelegate {
 public:
  struct Presentation {
    QString objectId;
    bool keepSheet;
    bool allowAutoPlay;
  };
  struct BrowserRequest {
    QUrl url;
    bool needConfirmation;
    BrowserFinalHandler finalHandler;
  };

  void presentObject(const std::shared_ptr<ObjectLocalData>& object, bool keepSheet, bool allowAutoPlay) override {
    // A null object is recorded with a null id rather than skipped, so the number of presentations
    // stays right.
    presentations.push_back({object ? object->objectId() : QString(), keepSheet, allowAutoPlay});
  }
  void closeCameraView() override { ++cameraClosings; }
  void openObjectEditor(const std::shared_ptr<ObjectLocalData>& object) override {
    editedObjectIds.append(object->objectId());
  }
  void openMediaEntry(const std::shared_ptr<ObjectLocalData>&, const QString&) override {}
  void exclusiveModeChanged() override { ++exclusiveModeChanges; }
  void openBrowser(const QUrl& url, bool needConfirmation, BrowserFinalHandler finalHandler) override {
    // The handler is stored and not run, so the test decides whether and when the browser request
    // ends.
    browserRequests.push_back({url, needConfirmation, std::move(finalHandler)});
  }
  void navigateTo(double latitude, double longitude) override { navigations.emplace_back(latitude, longitude); }

  QStringList presentedIds() const {
    QStringList ids;
    for (const auto& presentation : presentations) ids.append(presentation.objectId);
    return ids;
  }

  std::vector<Presentation> presentations;
  int cameraClosings = 0;
  QStringList editedObjectIds;
  int exclusiveModeChanges = 0;
  std::vector<BrowserRequest> browserRequests;
  std::vector<std::pair<double, double>> navigations;
};

// A preview manager with a recording screen, server requests of the test's making, a scheduler that never
// downloads, and the public groups "" and "G1" known, whose content is shown without asking.
class PreviewFixture : public ::testing::Test {
 protected:
  using Info = MainPreviewManager::SelectedObjectInfo;

  void SetUp() override {
    // The callback tells the scheduler whether the link is approved. With false, entries can still
    // be registered and read from priorityObjectsMap(), but no request goes out.
    SharedInstance<DownloadsManager>::replace(DownloadsManager::create(downloadRequests, [] { return false; }));
    SharedInstance<MainPreviewManager>::replace(MainPreviewManager::create(requests));
    // An object is presented only once its group is known. Tests that want a focus to stay pending
    // therefore name a group that is not added here, such as G2.
    addGroup(QString(), quietly);
    addGroup(QStringLiteral("G1"), quietly);
    manager()->setDelegate(screen);
  }

  // A group whose content the visitor sees without being asked.
  static inline const std::map<QString, QString> quietly{{UserGroupData::subscribeQuietKey, QStringLiteral("true")}};

  static std::shared_ptr<MainPreviewManager> manager() { return MainPreviewManager::shared(); }

  static Info selection(const QString& objectId, std::optional<QString> activatorId = std::nullopt,
                        bool isManualMode = false, bool allowAutoPlay = false, bool useForBack = true) {
    // The values are positional and must follow the member order of SelectedObjectInfo. isScan is
    // not among them; a test that needs a scan sets it on the result.
    return Info{objectId,   std::move(activatorId),         isManualMode, allowAutoPlay,
                useForBack, QDateTime::currentDateTimeUtc()};
  }

  static std::shared_ptr<UserGroupServerData> addGroup(const QString& groupId,
                                                       const std::map<QString, QString>& tags = {}) {
    const auto group = UserGroupServerData::initWithGroupId(groupId);
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    // Applied after the accessibility tag, so a caller can replace "public" by passing that key
    // itself.
    for (const auto& [key, value] : tags) group->setTagValue(key, value);
    WorldServerData::shared()->groups()->insert(group);
    return group;
  }

  // activators: id -> tags; media: id -> tags.
  static std::shared_ptr<ObjectServerData> addServerObject(const QString& objectId, const QJsonObject& tags = {},
                                                           const std::map<QString, QJsonObject>& activators = {},
                                                           const std::map<QString, QJsonObject>& media = {}) {
    QJsonObject activatorsJson;
    for (const auto& [id, activatorTags] : activators) {
      // The map key serves as JSON key and as activatorId, so the two cannot disagree.
      activatorsJson[id] =
          QJsonObject{{"activatorId", id}, {"creationTime", 1000}, {"rank", QJsonValue()}, {"tags", activatorTags}};
    }
    QJsonObject mediaJson;
    for (const auto& [id, entryTags] : media) {
      mediaJson[id] = QJsonObject{{"mediaId", id}, {"serverRevision", 1}, {"creationTime", 1000}, {"tags", entryTags}};
    }
    const QJsonObject json{{"objectId", objectId},     {"serverRevision", 1}, {"creationTime", 1000},
                           {"rank", QJsonValue()},     {"tags", tags},        {"activators", activatorsJson},
                           {"mediaEntries", mediaJson}};
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::file());
    WorldServerData::shared()->addObject(object);
    return object;
  }

  static std::shared_ptr<ObjectLocalData> localObject(const QString& objectId) {
    // Creates the local object when there is none, so this helper cannot show whether a focus made
    // one; findObject() can.
    return WorldLocalData::shared()->findOrCreateLocalObject(objectId);
  }

  // In place of the fixture's scheduler, one on an approved link whose clock stands still: a failed request waits
  // until the visitor cuts its wait short. What was asked before is forgotten.
  std::shared_ptr<DownloadsManager> useSchedulerOnAStoppedClock() {
    downloadRequests->calls.clear();
    const auto downloads = DownloadsManager::create(
        downloadRequests, [] { return true; }, false, [] { return std::chrono::steady_clock::time_point(); });
    SharedInstance<DownloadsManager>::replace(downloads);
    return downloads;
  }

  // One run of the scheduler, in which every request fails.
  void runFailingEveryRequest(DownloadsManager& downloads) {
    // Work that a focus left on the main queue has to be done before the tick, or this run would
    // miss it.
    drainMainQueue();
    downloads.tick();
    for (auto& call : downloadRequests->calls) {
      // An answered call stays in the list with a null handler: later runs skip it, while
      // calledIds() still counts it.
      if (const auto complete = std::exchange(call.complete, nullptr)) complete(DataRequestStatus::failed);
    }
    drainMainQueue();
  }

  // The server's answer to the request for that text file, which is on its way; a text that comes is stored first.
  void answerText(const QString& fileId, DataRequestStatus status) {
    const auto call = downloadRequests->pending(fileId, "getTextData");
    // A fatal assertion leaves this helper only; the calling test goes on after it.
    ASSERT_NE(call, nullptr) << fileId.toStdString() << " is not on its way";
    if (status == DataRequestStatus::success) PreviewObjects::writeText(fileId, "Words of " + fileId + ".\n");
    // The handler is taken out of the record before it runs, so the same request cannot be
    // answered twice.
    std::exchange(call->complete, nullptr)(status);
    drainMainQueue();
  }

  // These exist before SetUp() hands them out, and since the framework builds a new fixture for
  // each test, the recordings start empty.
  std::shared_ptr<FakeDataRequest> requests = std::make_shared<FakeDataRequest>();
  std::shared_ptr<FakeDataRequest> downloadRequests = std::make_shared<FakeDataRequest>();
  std::shared_ptr<RecordingPreviewDelegate> screen = std::make_shared<RecordingPreviewDelegate>();
};
