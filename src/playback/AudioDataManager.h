#pragma once

#include "playback/AudioPlayingManagerDelegate.h"
#include "playback/AudioRecordingManagerDelegate.h"

#include <QMap>
#include <QString>
#include <QByteArrayView>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AudioOutput;
class AudioPlayer;
class AudioRecorder;
class AudioSession;
class SpeechSynthesizer;

// The one place that makes sound: plays the recordings of media entries, speaks their texts in the entry's
// language and reports every change to one playing delegate. Main thread only, but for its state, which
// the camera screens ask for on the capture queue.
class AudioDataManager {
 public:
  enum class State { idle, playing, paused, recording };

  static constexpr int statusIntervalMilliseconds = 50;
  // In place of the phone's vibration before a recording starts: a short moment in which stop() still cancels.
  static constexpr int recordingStartDelayMilliseconds = 100;

  // The recorder's settings: AAC at 12000 Hz, two channels, medium quality.
  static QMap<QString, int> recordingSettings();

  static std::shared_ptr<AudioDataManager> shared();
  // With the shared session and the default output when none is given.
  explicit AudioDataManager(std::shared_ptr<AudioSession> session = nullptr,
                            std::shared_ptr<AudioOutput> output = nullptr);
  virtual ~AudioDataManager();
  AudioDataManager(const AudioDataManager&) = delete;
  AudioDataManager& operator=(const AudioDataManager&) = delete;

  // data/<name>.m4a; absent for a name that may not become a file name.
  static std::optional<QString> recordingFileUrl(const QString& name);

  virtual State state() const { return _state; }
  // Whether a recording runs; on any thread. A manager not made yet records nothing, and none is made here.
  static bool isRecording();
  bool isUtteranceMode() const { return _isUtteranceMode; }
  bool isHeadsetConnected() const;

  // Plays the recording of that name, or with isUtterance speaks its text file in the language; answers
  // whether it started. With playingMode the sound keeps off the loudspeaker unless nothing else is there.
  virtual bool play(const QString& name, bool isUtterance, const QString& languageId, bool playingMode);
  void pause();
  void resume();
  // Moves the recording being played or paused to that time; speech cannot be moved. To or past its end the
  // recording finishes as one played to its end does.
  void seek(double seconds);
  // Ends recording, playback and speech.
  virtual void stop();

  // Prepares a recording into recordingFileUrl(fileName) that ends by itself after maxDuration seconds; true
  // when the recorder was made. The recording starts a moment later. A playback still running ends first.
  bool startRecording(const QString& fileName, double maxDuration);
  // Ends a recording (also one that has not started yet).
  void finishRecording();
  void checkRecordingStatus();

  void setupAudioSession(bool playingMode);
  void checkPlayingStatus();
  // The position as minutes and seconds: a file's seconds, also before anything played, and for speech, whose
  // positions are places in the text, the time the voice takes to come there. A listener counts in time,
  // whatever is spoken, and a bare number says nothing.
  QString positionText(double position) const;
  // The same position in seconds.
  double positionSeconds(double position) const;
  // Seconds as minutes and seconds, "1:05".
  static QString timeText(double seconds);
  // How long playing a recording (or speaking a text) of that name will take, once it is on the device. A recording
  // whose length must first be measured answers nothing now, and `measured` is told on the main queue once the length
  // is known here.
  static std::optional<double> expectedSeconds(const QString& name, bool isUtterance,
                                               const std::function<void()>& measured);

  void setPlayingDelegate(const std::shared_ptr<AudioPlayingManagerDelegate>& delegate) { _playingDelegate = delegate; }
  std::shared_ptr<AudioPlayingManagerDelegate> playingDelegate() const { return _playingDelegate.lock(); }

  void setRecordingDelegate(const std::shared_ptr<AudioRecordingManagerDelegate>& delegate) {
    _recordingDelegate = delegate;
  }
  std::shared_ptr<AudioRecordingManagerDelegate> recordingDelegate() const { return _recordingDelegate.lock(); }

  // Asks once for the microphone; a refusal is answered with an alert that leads to the settings.
  void requestMicrophonePermission();

  // The voice of each language id; a language without a voice has no entry.
  const QMap<QString, QString>& speechVoices() const { return _speechVoices; }

  // About how long the voice takes to read the text (UTF-8).
  static double expectedSpeakingSeconds(QByteArrayView utf8);

 private:
  using StatusCheck = void (AudioDataManager::*)();

  void buildVoiceTable();
  bool playFile();
  bool playUtterance(const QString& languageId);
  void enterPlaying(double duration);
  void finishPlaying(bool successfully);
  void takeErrorPath();
  void setState(State state);
  void startStatusTimer(StatusCheck check);
  void invalidateStatusTimer();
  void startStatusTimerLater(StatusCheck check);

  void beginRecording();
  void audioRecorderDidFinishRecording(AudioRecordingManagerDelegate::RecordingEnd end);

  // Player and synthesiser callbacks.
  void playerDidFinish(bool successfully);
  void playerDidMeasureDuration(double seconds);
  void speechDidPause();
  void speechDidContinue();
  void speechDidFinish(bool successfully);
  void speechWillSpeakRange(int location, int length);

  std::weak_ptr<AudioRecordingManagerDelegate> _recordingDelegate;
  std::weak_ptr<AudioPlayingManagerDelegate> _playingDelegate;
  std::atomic<State> _state = State::idle;
  bool _isUtteranceMode = false;
  std::shared_ptr<AudioSession> _audioSession;
  std::shared_ptr<AudioOutput> _output;
  std::shared_ptr<AudioRecorder> _audioRecorder;
  std::shared_ptr<AudioPlayer> _audioPlayer;
  std::unique_ptr<SpeechSynthesizer> _speechSynthesizer;
  QTimer _timer;
  StatusCheck _statusCheck = nullptr;
  double _recordingDuration = 0;
  double _maxRecordingDuration = 0;
  QString _currentFileName;
  std::optional<bool> _currentPlayingMode;
  double _currentPlayingDuration = 0;
  double _currentUtterancePos = 0;
  double _utteranceSeconds = 0;
  QMap<QString, QString> _speechVoices;
  // Posted work finds out through it whether the manager still exists.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
