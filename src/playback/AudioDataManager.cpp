#include "playback/AudioDataManager.h"

#include "core/AppUtilities.h"
#include "core/FileStore.h"
#include "core/Localization.h"
#include "core/PermissionRequests.h"
#include "core/SequencedAlert.h"
#include "model/MediaEntryData.h"
#include "platform/app/IdleTimer.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/MainThreadEnding.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/MeasuredLengths.h"
#include "platform/audio/SpeechSynthesizer.h"
#include "settings/SettingsManager.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace {

constexpr double speechVolume = 0.8;

// The text is mapped, neither read nor decoded: on the main thread a book-length text would cost the
// allocation of its copy alone. Files are replaced by renaming, never rewritten in place, so the mapped
// content stays as it is. A byte order mark is no part of the text.
std::optional<QByteArrayView> mappedUtf8Text(QFile& file) {
  if (file.size() == 0) return QByteArrayView();
  const uchar* data = file.map(0, file.size());
  if (!data) {
    Log::print(QStringLiteral("Could not map text file: ") + file.errorString());
    return std::nullopt;
  }
  QByteArrayView text(data, file.size());
  if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
  if (!text.isValidUtf8()) return std::nullopt;
  return text;
}

// The length in QString (UTF-16) units, in which the voice's places in the text are counted.
int utf16Length(QByteArrayView text) {
  qsizetype length = 0;
  for (const char byte : text) {
    const auto unit = static_cast<unsigned char>(byte);
    // A lead byte of four becomes a surrogate pair; continuation bytes add nothing.
    if ((unit & 0xC0) != 0x80) length += unit >= 0xF0 ? 2 : 1;
  }
  return int(length);
}

using RecordingEnd = AudioRecordingManagerDelegate::RecordingEnd;

RecordingEnd endOf(const AudioRecorder& recorder) {
  switch (recorder.ending()) {
    case AudioRecorder::Ending::inputEnded: return RecordingEnd::inputLost;
    case AudioRecorder::Ending::failed: return RecordingEnd::notWritten;
    case AudioRecorder::Ending::none:
    case AudioRecorder::Ending::stopped: break;
  }
  return RecordingEnd::finished;
}

}  // namespace

std::shared_ptr<AudioDataManager> AudioDataManager::shared() {
  // The capture queue asks whether a recording runs, which holds the manager a moment; its status timer and its
  // output's belong to the main thread.
  return SharedInstance<AudioDataManager>::get([] { return MainThreadEnding::share(new AudioDataManager()); });
}

AudioDataManager::AudioDataManager(std::shared_ptr<AudioSession> session, std::shared_ptr<AudioOutput> output)
    : _audioSession(session ? std::move(session) : AudioSession::shared()),
      _output(output ? std::move(output) : AudioOutput::createDefault()),
      _speechSynthesizer(std::make_unique<SpeechSynthesizer>(_output)) {
  QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
    if (_statusCheck) (this->*_statusCheck)();
  });
  setupAudioSession(false);
  buildVoiceTable();
  _speechSynthesizer->setDelegate({.didStart = {},
                                   .didPause = [this] { speechDidPause(); },
                                   .didContinue = [this] { speechDidContinue(); },
                                   .didFinish = [this](bool successfully) { speechDidFinish(successfully); },
                                   .willSpeakRange = [this](int location, int length) {
                                     speechWillSpeakRange(location, length);
                                   }});
}

AudioDataManager::~AudioDataManager() {
  *_alive = false;
  _audioRecorder.reset();
  // The player and the synthesiser hand their callbacks to the output, which may outlive the manager.
  _audioPlayer.reset();
  _speechSynthesizer.reset();
}

std::optional<QString> AudioDataManager::recordingFileUrl(const QString& name) {
  return MediaEntryData::recordingFileURL(name);
}

void AudioDataManager::buildVoiceTable() {
  for (const auto& language : SettingsManager::shared()->languages()) {
    if (language.id == independentLanguageId() || _speechVoices.contains(language.id)) continue;
    if (const auto voice = SpeechSynthesizer::voiceForLanguage(language.languageCode)) {
      _speechVoices.insert(language.id, *voice);
    } else {
      Log::print(QStringLiteral("No speech voice for language ") + Log::outside(language.id) + QStringLiteral(" (") +
                 Log::outside(language.languageCode) + QStringLiteral(")"));
    }
  }
}

bool AudioDataManager::isRecording() {
  const auto manager = SharedInstance<AudioDataManager>::existing();
  return manager && manager->state() == State::recording;
}

bool AudioDataManager::isHeadsetConnected() const {
  return !_audioSession->currentRouteOutputs().contains(AudioSession::PortType::builtInSpeaker);
}

void AudioDataManager::setupAudioSession(bool playingMode) {
  if (_currentPlayingMode == playingMode) return;
  if (const auto error = _audioSession->setCategory(!playingMode))
    Log::print(QStringLiteral("audioSession error: ") + *error);
  _currentPlayingMode = playingMode;
}

void AudioDataManager::requestMicrophonePermission() {
  if (_audioSession->recordPermission() != AudioSession::RecordPermission::undetermined) return;
  _audioSession->requestRecordPermission([](bool granted) {
    if (granted) return;
    const QString id = QStringLiteral("RequestMicorphone");
    enqueueSequencedAlert(id, [] {
      const QString localizable = QStringLiteral("Localizable");
      auto alert = SequencedAlert::alertControllerWithTitle(
          localizedString(QStringLiteral("attention"), localizable),
          localizedString(QStringLiteral("requestMicAccessAlertMessage"), QStringLiteral("HomeView")),
          SequencedAlert::Style::alert);
      alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("no"), localizable),
                                                      SequencedAlert::Action::Style::cancel, {}));
      alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), localizable),
                                                      SequencedAlert::Action::Style::defaultStyle,
                                                      [] { openAppSettings(); }));
      return alert;
    });
  });
}

QMap<QString, int> AudioDataManager::recordingSettings() {
  return {{AudioRecorder::formatIDKey, AudioRecorder::formatMPEG4AAC},
          {AudioRecorder::sampleRateKey, 12000},
          {AudioRecorder::numberOfChannelsKey, 2},
          {AudioRecorder::encoderAudioQualityKey, AudioRecorder::qualityMedium}};
}

bool AudioDataManager::startRecording(const QString& fileName, double maxDuration) {
  if (_audioSession->recordPermission() != AudioSession::RecordPermission::granted) return false;
  const auto path = recordingFileUrl(fileName);
  QString error = QStringLiteral("not a file name");
  std::shared_ptr<AudioRecorder> recorder;
  if (path) {
    Log::print(QStringLiteral("RecordingTo: ") + Log::url(QUrl::fromLocalFile(*path)));
    // The recorder writes the file itself, through whatever stands in its place.
    FileStore::setAsideIfLink(*path);
    recorder = AudioRecorder::create(*path, recordingSettings(), _audioSession->currentRouteInput(), error);
  }
  if (!recorder) {
    // The state is left alone: a recorder that was never made must not leave a "recording" behind.
    if (_audioRecorder && _audioRecorder->isRecording()) finishRecording();
    // A file that cannot even be begun is a take that cannot be written, and the author learns so.
    const auto delegate = path ? recordingDelegate() : nullptr;
    if (delegate) delegate->didFinishRecording(fileName, 0, RecordingEnd::notWritten);
    return false;
  }
  // A playback ending in the middle would end the recording's state with it, and the guide's own voice does
  // not belong in the user's recording.
  if (_state == State::playing || _state == State::paused) stop();
  if (_audioRecorder) _audioRecorder->stop();
  _audioRecorder = recorder;
  const std::weak_ptr<AudioRecorder> weakRecorder = recorder;
  // The recorder reports later, from the main queue, and may outlive the manager on its way out. Only one that
  // ended by itself (its input gone, its file failing) is still the manager's when its report comes.
  recorder->setFinishedHandler([this, alive = std::weak_ptr<bool>(_alive), weakRecorder](bool successfully) {
    const auto finished = weakRecorder.lock();
    if (!alive.lock() || !finished || finished != _audioRecorder) return;
    audioRecorderDidFinishRecording(successfully ? endOf(*finished) : RecordingEnd::notWritten);
  });
  recorder->setEncodeErrorHandler(
      [](const QString& encodeError) { Log::print(QStringLiteral("Audio Record Encode Error: ") + encodeError); });
  _currentFileName = fileName;
  setState(State::recording);
  _recordingDuration = 0;
  _maxRecordingDuration = maxDuration;
  MainQueue::asyncAfter(std::chrono::milliseconds(recordingStartDelayMilliseconds),
                        [this, alive = std::weak_ptr<bool>(_alive), weakRecorder] {
                          const auto waiting = weakRecorder.lock();
                          if (alive.lock() && waiting && waiting == _audioRecorder) beginRecording();
                        });
  return true;
}

// A stop in the meantime has cancelled the start.
void AudioDataManager::beginRecording() {
  if (_state != State::recording || !_audioRecorder) return;
  _recordingDuration = 0;
  if (!_audioRecorder->record()) {
    audioRecorderDidFinishRecording(RecordingEnd::noInput);
    return;
  }
  if (const auto delegate = recordingDelegate()) delegate->didStartRecording(_currentFileName, _maxRecordingDuration);
  startStatusTimerLater(&AudioDataManager::checkRecordingStatus);
}

void AudioDataManager::finishRecording() {
  if (!_audioRecorder) return;
  _audioRecorder->stop();
  audioRecorderDidFinishRecording(endOf(*_audioRecorder));
}

void AudioDataManager::checkRecordingStatus() {
  if (!_audioRecorder || !_audioRecorder->isRecording()) return;
  _recordingDuration = _audioRecorder->currentTime();
  if (const auto delegate = recordingDelegate()) delegate->recordingProgress(_currentFileName, _recordingDuration);
  if (_recordingDuration >= _maxRecordingDuration) finishRecording();
}

void AudioDataManager::audioRecorderDidFinishRecording(RecordingEnd end) {
  if (_state == State::recording) {
    setState(State::idle);
    // The take ends where its input ended; the clock ran on past it.
    if (end == RecordingEnd::inputLost) _recordingDuration = _audioRecorder->recordedSeconds();
    if (const auto delegate = recordingDelegate())
      delegate->didFinishRecording(_currentFileName, _recordingDuration, end);
    invalidateStatusTimer();
  }
  // The recorder may be the caller; it goes once its call is over.
  MainQueue::async([recorder = std::move(_audioRecorder)] {});
}

bool AudioDataManager::play(const QString& name, bool isUtterance, const QString& languageId, bool playingMode) {
  if (_audioRecorder && _audioRecorder->isRecording()) return false;
  stop();
  _currentFileName = name;
  setupAudioSession(playingMode);
  _isUtteranceMode = isUtterance;
  return isUtterance ? playUtterance(languageId) : playFile();
}

bool AudioDataManager::playFile() {
  const auto path = recordingFileUrl(_currentFileName);
  QString error = QStringLiteral("no such file");
  std::shared_ptr<AudioPlayer> player;
  if (path) {
    Log::print(QStringLiteral("playingFrom: ") + Log::url(QUrl::fromLocalFile(*path)));
    player = AudioPlayer::create(*path, _output, &error);
  }
  if (!player) {
    Log::print(QStringLiteral("Audio file cannot be played: ") + error);
    takeErrorPath();
    return false;
  }
  _audioPlayer = player;
  _audioPlayer->setFinishedHandler([this](bool successfully) { playerDidFinish(successfully); });
  _audioPlayer->setDurationHandler([this](double seconds) { playerDidMeasureDuration(seconds); });
  enterPlaying(_audioPlayer->duration());
  if (_state != State::playing) return false;
  _audioPlayer->play();
  startStatusTimerLater(&AudioDataManager::checkPlayingStatus);
  return true;
}

bool AudioDataManager::playUtterance(const QString& languageId) {
  const auto path = MediaEntryData::textFileURL(_currentFileName);
  const auto voice = _speechVoices.constFind(languageId);
  if (voice == _speechVoices.constEnd()) {
    Log::print(QStringLiteral("No speech voice for language ") + Log::outside(languageId));
    return false;
  }
  const std::shared_ptr<QFile> file = path ? FileStore::openForReading(*path) : nullptr;
  const auto text = file ? mappedUtf8Text(*file) : std::nullopt;
  if (!text) return false;
  _utteranceSeconds = expectedSpeakingSeconds(*text);
  enterPlaying(utf16Length(*text));
  if (_state != State::playing) return false;
  // The copy the voice reads is made on its own thread, from the mapping that the file keeps.
  const auto source = [file, text = *text] { return text.toByteArray(); };
  if (_audioSession->setActive(true, true) || !_speechSynthesizer->speak(source, *voice, speechVolume)) {
    takeErrorPath();
    return false;
  }
  return true;
}

void AudioDataManager::enterPlaying(double duration) {
  _audioSession->setActive(true, true);
  _currentUtterancePos = 0;
  _currentPlayingDuration = duration;
  if (_state == State::playing) return;
  setState(State::playing);
  if (const auto delegate = playingDelegate()) delegate->didStartPlaying(_currentFileName, _isUtteranceMode, duration);
}

void AudioDataManager::finishPlaying(bool successfully) {
  _audioSession->setActive(false, false);
  if (_state != State::idle) {
    setState(State::idle);
    if (const auto delegate = playingDelegate()) delegate->didFinishPlaying(_currentFileName, successfully);
  }
  invalidateStatusTimer();
}

void AudioDataManager::takeErrorPath() {
  stop();
  Log::print(QStringLiteral("Error while trying to play audio"));
  invalidateStatusTimer();
  if (const auto delegate = playingDelegate())
    delegate->playingError(localizedString(QStringLiteral("cannotPlayError"), QStringLiteral("Localizable")), true);
}

void AudioDataManager::pause() {
  if (_state != State::playing) {
    stop();
    return;
  }
  if (_isUtteranceMode) {
    // The state follows when the synthesiser confirms.
    _speechSynthesizer->pauseSpeaking();
    return;
  }
  if (!_audioPlayer) return;
  _audioPlayer->pause();
  // The end may have been heard on the way into the pause.
  if (_state != State::playing) return;
  invalidateStatusTimer();
  setState(State::paused);
  if (const auto delegate = playingDelegate()) delegate->didPausePlaying(_currentFileName, _audioPlayer->currentTime());
}

void AudioDataManager::resume() {
  if (_isUtteranceMode) {
    // Speech that is not paused has no utterance left to go on with.
    if (_state == State::paused) _speechSynthesizer->continueSpeaking();
    return;
  }
  if (!_audioPlayer) return;
  if (_state == State::paused) {
    setState(State::playing);
    if (const auto delegate = playingDelegate()) delegate->didResumePlaying(_currentFileName);
  } else {
    enterPlaying(_audioPlayer->duration());
  }
  if (_audioSession->setActive(true, false)) {
    takeErrorPath();
    return;
  }
  _audioPlayer->play();
  startStatusTimerLater(&AudioDataManager::checkPlayingStatus);
}

void AudioDataManager::stop() {
  finishRecording();
  if (_audioPlayer) _audioPlayer->stop();
  if (_speechSynthesizer->isSpeaking()) _speechSynthesizer->stopSpeaking();
  finishPlaying(false);
}

void AudioDataManager::checkPlayingStatus() {
  if (!_audioPlayer) return;
  const double currentTime = _audioPlayer->currentTime();
  if (!_audioPlayer->isPlaying() || _state != State::playing) return;
  if (const auto delegate = playingDelegate()) delegate->playingProgress(_currentFileName, currentTime);
}

// The voice's sound is made while it plays, so its length is known only at the end; the voice speaks
// about 175 words a minute, and that is near enough for a listener's clock. Words are counted in one pass
// over the text as it is stored: a book-length text must not hold the main thread when play is pressed.
double AudioDataManager::expectedSpeakingSeconds(QByteArrayView utf8) {
  constexpr double wordsPerSecond = 175.0 / 60.0;
  qsizetype words = 0;
  bool inWord = false;
  // White space is ASCII, and no byte of a longer character is ASCII.
  for (const char byte : utf8) {
    const bool space = byte == ' ' || (byte >= '\t' && byte <= '\r');
    if (!space && !inWord) ++words;
    inWord = !space;
  }
  return double(words) / wordsPerSecond;
}

QString AudioDataManager::positionText(double position) const { return timeText(positionSeconds(position)); }

double AudioDataManager::positionSeconds(double position) const {
  if (!_isUtteranceMode) return position;
  const double spoken = _currentPlayingDuration > 0 ? position / _currentPlayingDuration : 0.0;
  return spoken * _utteranceSeconds;
}

QString AudioDataManager::timeText(double seconds) {
  const auto whole = qint64(std::round(std::max(seconds, 0.0)));
  return QString::asprintf("%01lli:%02lli", whole / 60, whole % 60);
}

std::optional<double> AudioDataManager::expectedSeconds(const QString& name, bool isUtterance,
                                                       const std::function<void()>& measured) {
  if (isUtterance) {
    const auto path = MediaEntryData::textFileURL(name);
    const std::shared_ptr<QFile> file = path ? FileStore::openForReading(*path) : nullptr;
    const auto text = file ? mappedUtf8Text(*file) : std::nullopt;
    if (!text) return std::nullopt;
    return expectedSpeakingSeconds(*text);
  }
  const auto path = recordingFileUrl(name);
  if (!path || !QFileInfo::exists(*path)) return std::nullopt;
  QString error;
  const auto length = AudioFileDecoder::knownDuration(*path, &error);
  if (!length) return std::nullopt;
  if (!length->toMeasure) return length->seconds;
  MeasuredLengths::shared()->measure(*path, [measured](std::optional<double>) {
    if (measured) measured();
  });
  return std::nullopt;
}

// The screen stays on while something plays, and may dim while paused, idle or recording.
void AudioDataManager::setState(State state) {
  _state = state;
  IdleTimer::shared()->setIdleTimerDisabled(state == State::playing, QStringLiteral("Speaking or playing"));
}

void AudioDataManager::startStatusTimer(StatusCheck check) {
  _statusCheck = check;
  _timer.start(statusIntervalMilliseconds);
}

void AudioDataManager::invalidateStatusTimer() {
  _timer.stop();
  _statusCheck = nullptr;
}

// A stop that comes before the posted start must not leave a timer running behind it.
void AudioDataManager::startStatusTimerLater(StatusCheck check) {
  MainQueue::async([this, alive = std::weak_ptr<bool>(_alive), check, state = _state.load()] {
    if (alive.lock() && _state == state) startStatusTimer(check);
  });
}

void AudioDataManager::playerDidFinish(bool successfully) { finishPlaying(successfully); }

// The player plays from the press on; a length that had to be measured from its file's packets follows.
void AudioDataManager::playerDidMeasureDuration(double seconds) {
  if (_isUtteranceMode || (_state != State::playing && _state != State::paused)) return;
  _currentPlayingDuration = seconds;
  if (const auto delegate = playingDelegate()) delegate->didMeasureDuration(_currentFileName, seconds);
}

void AudioDataManager::speechDidPause() {
  if (_state != State::playing) return;
  setState(State::paused);
  if (const auto delegate = playingDelegate()) delegate->didPausePlaying(_currentFileName, _currentUtterancePos);
}

void AudioDataManager::speechDidContinue() {
  if (_state != State::paused) return;
  setState(State::playing);
  if (const auto delegate = playingDelegate()) delegate->didResumePlaying(_currentFileName);
}

void AudioDataManager::speechWillSpeakRange(int location, int length) {
  _currentUtterancePos = location + length;
  if (const auto delegate = playingDelegate())
    delegate->playingProgress(_currentFileName, location + length * 0.5);
}

// The synthesiser tells whether the text was heard to its end: the places in the text cannot, as the voice's last
// word ends before the punctuation, blanks and line breaks that close a text. A stop reports itself in stop(), as
// the synthesiser says nothing of it.
void AudioDataManager::speechDidFinish(bool successfully) { finishPlaying(successfully); }

// The player of a recording that has ended is kept, but is no longer what plays: speech may play by now.
void AudioDataManager::seek(double seconds) {
  if (!_audioPlayer || _isUtteranceMode || (_state != State::playing && _state != State::paused)) return;
  _audioPlayer->setCurrentTime(seconds);
  // Playing, the status timer reports the new place; paused, the delegate would go on showing the old one.
  if (_state != State::paused) return;
  if (const auto delegate = playingDelegate()) delegate->didPausePlaying(_currentFileName, _audioPlayer->currentTime());
}
