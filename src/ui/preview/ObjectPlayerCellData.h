#pragma once

#include "playback/AudioPlayingManagerDelegate.h"
#include "server/DownloadQueueKey.h"
#include "server/DownloadsManagerDelegate.h"
#include "ui/preview/ObjectPlayerProgressData.h"
#include "ui/preview/PreviewDataModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The player section of the home preview and the chain of spoken texts it plays: the main spoken text
// first, then the texts that follow it. It, not the player row, hears the audio manager and the downloads, so the
// chain goes on, and a file it waits for is heard of, while the row is scrolled away or reused. Main thread only; the
// reports hand their notices and the chain's next step to the main queue, so that nothing restarts inside the audio
// manager's own stop or the scheduler's own report.
class ObjectPlayerCellData : public PreviewDataModel::CellData,
                             public AudioPlayingManagerDelegate,
                             public DownloadsManagerDelegate {
 public:
  // Back from the start of a text only when it has played longer than this many seconds.
  static constexpr double restartPosition = 4.0;

  static std::shared_ptr<ObjectPlayerCellData> create(std::shared_ptr<ObjectLocalData> object,
                                                      const std::shared_ptr<PreviewDataModel>& common,
                                                      bool isMainSection) {
    return std::shared_ptr<ObjectPlayerCellData>(new ObjectPlayerCellData(std::move(object), common, isMainSection));
  }

  // A text that must not be overheard never goes to the loudspeaker: without a headset it plays only with
  // the phone held to the ear.
  static bool mustStaySilent();

  const std::shared_ptr<ObjectPlayerProgressData>& progressData() const { return _progressData; }
  const std::optional<QString>& playedMainSpeakId() const { return _playedMainSpeakId; }
  void setPlayedMainSpeakId(std::optional<QString> id) { _playedMainSpeakId = std::move(id); }
  std::optional<QString> isWaitingForFile() const;
  // The file of a text of the chain that cannot come now: refused for good, or nothing fetches it for a while (the
  // link down, its downloads waiting after failures). The player says so instead of waiting.
  std::optional<QString> unavailableFileId() const;
  bool isUnavailableForGood() const { return _unavailableFile && _unavailableFile->refused; }

  // The spoken text the player is on: the one to play, else the first of the chain.
  std::optional<QString> currentSpeakId() const;
  // How long the current spoken text takes, once its recording or text is on the device; 0 while unknown.
  double expectedSeconds() const;
  std::optional<QString> nextSpeakId() const;
  std::optional<QString> previousSpeakId() const;

  // Starts the spoken text to play. explicitly: the text is wanted now (the visitor asked for it, or its object was
  // presented to be heard), so a text that may not start by itself starts all the same. A file on its way is waited
  // for; a file that cannot come now is said so, and the chain goes on with the next text that is here.
  void playMainSpeak(bool explicitly);
  // The visitor asks to hear the object: the file of the text to play is asked for at once where it waits after failed
  // downloads. Asked before the text starts, so that a file at its longest wait is waited for instead of said not to
  // come.
  void askForFileToPlay();
  // Play pressed (or the phone raised to the ear) with nothing playing: the player starts where it stands, or on the
  // main spoken text where the chain is empty because the downloads gave that text's file up, and says so then.
  void playAtVisitorsRequest();
  // Previous and next of the player: a text played for a while restarts first; while playing, or waiting to play, the
  // target plays, otherwise the player stops there. Back from the first text, or on from the last, leads to no text:
  // the playback stops and nothing plays.
  void movePrevious(bool isPlaying);
  void moveNext(bool isPlaying);
  // The visitor leaves the text the player is on, for another text, another object or another screen: its wait and its
  // message end with it.
  void leaveText();

  void didStartPlaying(const QString& fileName, bool isUtterance, double duration) override;
  void didMeasureDuration(const QString& fileName, double duration) override;
  void didPausePlaying(const QString& fileName, double position) override;
  void didResumePlaying(const QString&) override {}
  void playingProgress(const QString& fileName, double position) override;
  void didFinishPlaying(const QString& fileName, bool successfully) override;
  void playingError(const QString& message, bool isError) override;

  void objectDownloaded(const QString&) override {}
  void avatarFileDownloaded(const QString&, const QString&, const QString&) override {}
  void sightFileDownloaded(const QString&, const QString&, const QString&) override {}
  void soundtrackFileDownloaded(const QString&, const QString&, const QString& fileId) override;
  void textFileDownloaded(const QString&, const QString&, const QString& textFileId) override;
  void userGroupDownloaded(const QString&) override {}
  void userDownloaded(const QString&) override {}
  void fileDownloadFailed(DownloadEntryType type, const QString& fileId) override;
  void linkLost() override;

 protected:
  ObjectPlayerCellData(std::shared_ptr<ObjectLocalData> object, const std::shared_ptr<PreviewDataModel>& common,
                       bool isMainSection);

 private:
  struct AwaitedFile {
    DownloadQueueKey file;
    bool explicitly;
  };
  struct UnavailableFile {
    DownloadQueueKey file;
    bool refused;
  };

  void moveTo(const std::optional<QString>& target, bool isPlaying);
  // The text the player is on cannot come now: the player says why and goes on with the next text that is here.
  void passOver(const QString& speakId, const DownloadQueueKey& file);
  void markUnavailable(const DownloadQueueKey& file);
  // The arrival and failure of the files it waits for or said not to come reach the player from the scheduler it
  // asked, wherever its row is.
  void listenToDownloads();
  void fileArrived(const QString& fileId);
  void fileFailed(const QString& fileId);
  void stopWaiting();
  // Runs on the main queue while the player exists.
  void later(std::function<void(ObjectPlayerCellData&)> body);
  bool isOwnReport(const QString& fileName) const { return _playingFile == fileName; }
  void notifyProgressLater();
  std::shared_ptr<ObjectPlayerCellData> self();

  const std::shared_ptr<ObjectPlayerProgressData> _progressData = ObjectPlayerProgressData::create();
  const QString _downloadsId;
  std::optional<QString> _playedMainSpeakId;
  std::optional<AwaitedFile> _awaitedFile;
  std::optional<UnavailableFile> _unavailableFile;
  // The file this player asked the audio manager to play: the reports of other players' files are not its own.
  std::optional<QString> _playingFile;
  // Counts the starts, so that a step of the chain posted before the latest start is known to be stale.
  quint64 _starts = 0;
  // The length last found, by the file it was found for: opening a file at every redraw would cost.
  mutable std::optional<std::pair<QString, double>> _expectedSeconds;
};
