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
#include <optional>

// A server object "SERVED" with one spoken text, whose file is not on the device and whose request fails each time it
// is asked: the server refuses it, or it ends the connection, or it fails while the link stays up. Every other request
// is answered. The scheduler runs on a clock of the test's.
class FailingText {
  // Shared with the scheduler, which may outlive the test.
  struct Link {
    bool approved = true;
    std::chrono::steady_clock::time_point now;
  };
  const QString _textFileId;
  const std::shared_ptr<Link> _link = std::make_shared<Link>();

 public:
  enum class Failure { refused, endsTheConnection, failsWithTheLinkUp };

  static inline const QString objectId = QStringLiteral("SERVED");
  static inline const QString speakId = QStringLiteral("S");

  FailingText(QString textFileId, Failure failure) : _textFileId(std::move(textFileId)), _failure(failure) {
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

  // Two minutes, second by second; a connection that ended is back a second later.
  void runTwoMinutes() { run(std::chrono::seconds(120)); }

  void run(std::chrono::seconds duration) {
    for (int second = 0; second < duration.count(); ++second) {
      _link->now += std::chrono::seconds(1);
      _link->approved = true;
      downloads->tick();
      for (std::size_t index = 0; index < requests->calls.size(); ++index) {
        auto complete = std::exchange(requests->calls[index].complete, nullptr);
        if (complete) complete(answer(requests->calls[index].id));
      }
      drainMainQueue();
    }
  }

  // From now on the server sends the text when it is asked.
  void letItCome() { _comes = true; }
  // From now on the server answers the text's requests so.
  void answerFromNow(DataRequestStatus status) { _laterAnswer = status; }

  qsizetype textAsked() const { return requests->calledIds("getTextData").count(_textFileId); }

  const std::shared_ptr<FakeDataRequest> requests = std::make_shared<FakeDataRequest>();
  const std::shared_ptr<DownloadsManager> downloads = DownloadsManager::create(
      requests, [link = _link] { return link->approved; }, false, [link = _link] { return link->now; });

 private:
  DataRequestStatus answer(const QString& id) {
    // What a connection that ended carried besides is lost with it.
    if (id != _textFileId) return _link->approved ? DataRequestStatus::nothingToDo : DataRequestStatus::failed;
    if (_comes) {
      PreviewObjects::writeText(_textFileId, "It came after all.");
      return DataRequestStatus::success;
    }
    if (_laterAnswer) return *_laterAnswer;
    if (_failure == Failure::refused) return DataRequestStatus::damaged;
    if (_failure == Failure::endsTheConnection) _link->approved = false;
    return DataRequestStatus::failed;
  }

  const Failure _failure;
  bool _comes = false;
  std::optional<DataRequestStatus> _laterAnswer;
};
