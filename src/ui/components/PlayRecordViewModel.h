#pragma once

#include "model/MediaEntryData.h"
#include "playback/AudioPlayingManagerDelegate.h"
#include "playback/AudioRecordingManagerDelegate.h"
#include "ui/components/PlayRecordDelegate.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AudioDataManager;
class MediaContainerLocalData;
class MediaEntryLocalData;

// What the recording panel shows and does: it records a spoken text (press and hold), saves a typed text (a
// tap), plays back an entry, and writes the results into the media entries of the container being edited.
// The panel widget only draws this state and forwards the user's input.
class PlayRecordViewModel : public AudioPlayingManagerDelegate,
                            public AudioRecordingManagerDelegate,
                            public std::enable_shared_from_this<PlayRecordViewModel> {
 public:
  using MediaType = MediaEntryData::MediaType;

  static constexpr int textLimit = 900;
  static constexpr double mainEntryMaxDuration = 60;
  static constexpr double subEntryMaxDuration = 200;
  // A press this short is taken for a slip, not a recording.
  static constexpr double shortestRecording = 1.0;

  // Which controls show, for the audio manager's state.
  struct Controls {
    bool createButton = false;
    bool stopButton = false;
    bool recordingHint = false;
    bool progressInfo = false;
    bool textView = false;
    bool stopButtonAtSide = false;
    bool talkNotice = false;
    bool operator==(const Controls&) const = default;
  };

  static std::shared_ptr<PlayRecordViewModel> create();

  void setDelegate(const std::shared_ptr<PlayRecordDelegate>& delegate) { _delegate = delegate; }
  // Called whenever anything shown changed.
  void setChangeHandler(std::function<void()> handler) { _changed = std::move(handler); }

  void setup(const std::shared_ptr<MediaContainerLocalData>& container, MediaType mediaType,
             std::optional<QString> speekId, std::optional<QString> parentSpeekId);
  void playMediaEntry(const std::shared_ptr<MediaContainerLocalData>& container, MediaType mediaType,
                      const QString& entryId, bool allowText, bool allowAudio);
  void reloadText();
  Controls controls() const;

  // User input.
  void createButtonIsPressed();
  void stopButtonIsPressed();
  void recordPressBegan();
  void recordPressEnded();
  // Whether the text may change so; a change that shortens the text is always allowed.
  bool shouldChangeText(qsizetype rangeLength, const QString& replacement) const;
  void setText(const QString& text) { _text = text; }

  const QString& text() const { return _text; }
  // The entry names a text file that is not on this device (yet): nothing can be edited in its place.
  bool isTextMissing() const { return _isTextMissing; }
  bool isTextEditable() const { return _textEditable && !_isTextMissing; }
  const QString& startLabel() const { return _startLabel; }
  const QString& endLabel() const { return _endLabel; }
  double progress() const { return _progress; }
  bool isRecordingProgress() const { return _recordingTint; }

  // AudioPlayingManagerDelegate
  void didStartPlaying(const QString& fileName, bool isUtterance, double duration) override;
  void didMeasureDuration(const QString& fileName, double duration) override;
  void didPausePlaying(const QString& /*fileName*/, double /*position*/) override {}
  void didResumePlaying(const QString& /*fileName*/) override {}
  void playingProgress(const QString& fileName, double position) override;
  void didFinishPlaying(const QString& fileName, bool successfully) override;
  void playingError(const QString& message, bool isError) override;
  // AudioRecordingManagerDelegate
  void didStartRecording(const QString& fileName, double maxDuration) override;
  void recordingProgress(const QString& fileName, double time) override;
  void didFinishRecording(const QString& fileName, double duration, RecordingEnd end) override;

 private:
  PlayRecordViewModel();

  void becomeAudioDelegates();
  void clearAudioDelegates();
  void endPlayback();
  void endRecording(QString fileName, double duration, const std::shared_ptr<MediaContainerLocalData>& container);
  std::shared_ptr<MediaEntryLocalData> currentEntry() const;
  std::shared_ptr<MediaEntryLocalData> addNewEntry(const std::shared_ptr<MediaContainerLocalData>& container,
                                                   MediaType mediaType, const QString& fileName,
                                                   const QString& textFileId);
  // Puts the panel's text into the entry; false when it could not be stored.
  bool storeText(MediaEntryLocalData& entry) const;
  void resetProgress();
  void showProgress(double position, const QString& label);
  void changed();

  std::weak_ptr<PlayRecordDelegate> _delegate;
  std::function<void()> _changed;
  std::shared_ptr<AudioDataManager> _audioManager;
  double _maxProgressBarValue = 1.0;
  std::shared_ptr<MediaContainerLocalData> _mediaContainer;
  std::optional<MediaType> _mediaType;
  std::optional<QString> _currentSpeekId;
  std::optional<QString> _currentParentSpeekId;

  QString _text;
  bool _textEditable = false;
  bool _isTextMissing = false;
  QString _startLabel;
  QString _endLabel;
  double _progress = 0;
  bool _recordingTint = false;
};
