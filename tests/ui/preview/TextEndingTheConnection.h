#pragma once

#include "core/CodingContext.h"
#include "model/MediaEntryData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/preview/PreviewObjects.h"

#include <QFile>

#include <chrono>
#include <memory>

// A server object "SERVED" with one spoken text, whose file is not on the device and whose request ends the
// connection each time it is asked; every other request is answered. The scheduler runs on a clock of the test's.
class TextEndingTheConnection {
  // Shared with the scheduler, which may outlive the test.
  struct Link {
    bool approved = true;
    std::chrono::steady_clock::time_point now;
  };
  const QString _textFileId;
  const std::shared_ptr<Link> _link = std::make_shared<Link>();

 public:
  static inline const QString objectId = QStringLiteral("SERVED");
  static inline const QString speakId = QStringLiteral("S");

  explicit TextEndingTheConnection(QString textFileId) : _textFileId(std::move(textFileId)) {
    QFile::remove(*MediaEntryData::textFileURL(_textFileId));
    SharedInstance<DownloadsManager>::replace(downloads);
    SettingsManager::shared()->setLanguages({{"en", "en"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    auto served = ObjectServerData::create();
    served->decode(PreviewObjects::objectJson(objectId, {{"UserGroupId", "G1"}},
                                              {{speakId, {{"MediaType", "speak"}, {"Language", "en"}}, _textFileId}},
                                              {}),
                   CodingContext::serverMessage());
    WorldServerData::shared()->addObject(served);
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G1"));
    downloads->setPriorityObject("KEY", objectId, DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
    drainMainQueue();
  }

  // Two minutes, second by second; the connection is back a second after it ended.
  void runTwoMinutes() {
    for (int second = 0; second < 120; ++second) {
      _link->now += std::chrono::seconds(1);
      _link->approved = true;
      downloads->tick();
      for (std::size_t index = 0; index < requests->calls.size(); ++index) {
        auto complete = std::exchange(requests->calls[index].complete, nullptr);
        if (!complete) continue;
        _link->approved = _link->approved && requests->calls[index].id != _textFileId;
        complete(_link->approved ? DataRequestStatus::nothingToDo : DataRequestStatus::failed);
      }
      drainMainQueue();
    }
  }

  qsizetype textAsked() const { return requests->calledIds("getTextData").count(_textFileId); }

  const std::shared_ptr<FakeDataRequest> requests = std::make_shared<FakeDataRequest>();
  const std::shared_ptr<DownloadsManager> downloads = DownloadsManager::create(
      requests, [link = _link] { return link->approved; }, false, [link = _link] { return link->now; });
};
