/*
 * Turns the panel's presses and the audio manager's callbacks into a media entry, and into the
 * labels, progress and button states the panel reads back. A session opens with setup or
 * playMediaEntry and closes through endPlayback, endRecording or, for typed text,
 * createButtonIsPressed, which tell the editor through the delegate. Callbacks hand their screen
 * work to the main queue with a weak pointer, and changed() then has the panel redraw. _mediaType
 * also marks an open session: endPlayback and endRecording clear it and do nothing when it is
 * already empty.
 */
#include "ui/components/PlayRecordViewModel.h"

#include "core/AlertQueue.h"
#include "core/AppUtilities.h"
#include "core/FileStore.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"

namespace {

// Callers here write a missing file as an empty string, while a new entry takes none for it.
std::optional<QString> nonEmpty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Answers the new text's id, or none when it could not be stored.
std::optional<QString> writeText(const QString& text) {
  // A new text gets a new file, so the file an entry names at that moment stays whole even if this
  // write fails.
  const QString textId = newIdentifier();
  const auto path = MediaEntryData::textFileURL(textId);
  if (!path || !FileStore::writeAtomically(*path, text.toUtf8())) return std::nullopt;
  return textId;
}

// Said once while it waits, in the recording panel's words.
void tellAuthor(const QString& messageKey) {
  // The key serves both as the alert's name in the queue and as the key of its message.
  enqueueSequencedAlert(messageKey, [messageKey] {
    const QString localizable = QStringLiteral("Localizable");
    auto alert = SequencedAlert::alertControllerWithTitle(localizedString(QStringLiteral("attention"), localizable),
                                                          localizedString(messageKey, QStringLiteral("HomeView")),
                                                          SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), localizable),
                                                    SequencedAlert::Action::Style::defaultStyle, {}));
    return alert;
  });
  scheduleNextSequencedAlert();
}

}  // namespace

// weak_from_this and shared_from_this work only once a shared pointer owns the object. The
// constructor therefore cannot register for audio callbacks; setup and playMediaEntry do that.
std::shared_ptr<PlayRecordViewModel> PlayRecordViewModel::create() {
  return std::shared_ptr<PlayRecordViewModel>(new PlayRecordViewModel());
}

PlayRecordViewModel::PlayRecordViewModel() : _audioManager(AudioDataManager::shared()) {}

void PlayRecordViewModel::becomeAudioDelegates() {
  _audioManager->setPlayingDelegate(shared_from_this());
  _audioManager->setRecordingDelegate(shared_from_this());
}

void PlayRecordViewModel::clearAudioDelegates() {
  _audioManager->setPlayingDelegate(nullptr);
  _audioManager->setRecordingDelegate(nullptr);
}

void PlayRecordViewModel::changed() {
  // The panel's destructor empties the handler, and a model that lives on then changes without
  // drawing.
  if (_changed) _changed();
}

// Opens an editing session. No speekId means that a new entry will be made, and a parent id places
// it under that entry. The fields must be set before reloadText, which finds the text through
// them, and the editor is told last, when the text is loaded.
void PlayRecordViewModel::setup(const std::shared_ptr<MediaContainerLocalData>& container, MediaType mediaType,
                                std::optional<QString> speekId, std::optional<QString> parentSpeekId) {
  becomeAudioDelegates();
  _mediaContainer = container;
  _mediaType = mediaType;
  _currentSpeekId = std::move(speekId);
  _currentParentSpeekId = std::move(parentSpeekId);
  _textEditable = true;
  reloadText();
  if (const auto delegate = _delegate.lock()) delegate->playRecordViewDidBeginEditing();
}

void PlayRecordViewModel::playMediaEntry(const std::shared_ptr<MediaContainerLocalData>& container,
                                         MediaType mediaType, const QString& entryId, bool allowText,
                                         bool allowAudio) {
  const bool playable = mediaType == MediaType::speak || mediaType == MediaType::textDoc;
  // A take in progress is not interrupted by playback.
  if (playable && _audioManager->state() != AudioDataManager::State::recording) {
    // Registered before playMedia, so that callbacks made while playback starts are not missed.
    // The session's fields change only once playback has started.
    becomeAudioDelegates();
    if (container->playMedia(entryId, false, true, allowText, allowAudio)) {
      _mediaContainer = container;
      _mediaType = mediaType;
      _currentSpeekId = entryId;
      _currentParentSpeekId.reset();
      if (const auto delegate = _delegate.lock()) delegate->playRecordViewDidStartPlaying();
    }
  }
  _textEditable = false;
  reloadText();
}

void PlayRecordViewModel::reloadText() {
  _text.clear();
  _isTextMissing = false;
  // Without a container or an id there is no entry, and the text stays empty.
  const auto entry = _mediaContainer && _currentSpeekId ? _mediaContainer->mediaEntry(*_currentSpeekId) : nullptr;
  if (entry && !entry->textFileId().isEmpty()) {
    const auto path = MediaEntryData::textFileURL(entry->textFileId());
    const auto bytes = path ? FileStore::read(*path) : std::nullopt;
    if (bytes) _text = QString::fromUtf8(*bytes);
    // Missing means that the entry names a text file which cannot be read. An entry that names
    // none simply has an empty text. storeText depends on this difference to keep a text it could
    // not show.
    _isTextMissing = !bytes;
  }
  changed();
}

PlayRecordViewModel::Controls PlayRecordViewModel::controls() const {
  // The create button stays visible during a recording because its release ends the take, and the
  // stop button is its exact opposite. Playing a spoken entry hides the text and centres the stop
  // button; playing a text document keeps the text and moves the button to the side.
  const auto state = _audioManager->state();
  const bool recording = state == AudioDataManager::State::recording;
  const bool playing = state == AudioDataManager::State::playing;
  const bool ready = state == AudioDataManager::State::idle && _mediaContainer;
  const bool showText = _mediaType == MediaType::textDoc || (!recording && !playing);
  return {.createButton = recording || ready,
          .stopButton = !(recording || ready),
          .recordingHint = ready,
          .progressInfo = !ready,
          .textView = showText,
          .stopButtonAtSide = showText,
          .talkNotice = recording};
}

bool PlayRecordViewModel::shouldChangeText(qsizetype rangeLength, const QString& replacement) const {
  // Shortening passes even when the result is still too long, so a text over the limit can be cut
  // down step by step.
  if (replacement.size() < rangeLength) return true;
  // The length after the edit: replacing 10 of 50 characters with 15 gives 50 + 15 - 10 = 55,
  // which is held against the limit.
  return _text.size() + replacement.size() - rangeLength <= textLimit;
}

void PlayRecordViewModel::recordPressBegan() {
  // Each take records under a new identifier rather than the current entry's file, so a failed or
  // discarded take leaves the old recording alone. Entries under a parent have their own longest
  // duration.
  _audioManager->startRecording(newIdentifier(), _currentParentSpeekId ? subEntryMaxDuration : mainEntryMaxDuration);
  changed();
}

void PlayRecordViewModel::recordPressEnded() { _audioManager->finishRecording(); }

void PlayRecordViewModel::stopButtonIsPressed() { _audioManager->stop(); }

std::shared_ptr<MediaEntryLocalData> PlayRecordViewModel::currentEntry() const {
  if (!_mediaContainer || !_currentSpeekId) return nullptr;
  // Null when the container has no such entry or holds it as another type; createButtonIsPressed
  // checks for that.
  return std::dynamic_pointer_cast<MediaEntryLocalData>(_mediaContainer->mediaEntry(*_currentSpeekId));
}

std::shared_ptr<MediaEntryLocalData> PlayRecordViewModel::addNewEntry(
    const std::shared_ptr<MediaContainerLocalData>& container, MediaType mediaType, const QString& fileName,
    const QString& textFileId) {
  const auto entry = MediaEntryLocalData::initNew(mediaType, nonEmpty(fileName), nonEmpty(textFileId));
  // An entry the container refuses exists nowhere; handing it on would let the user edit it in vain.
  if (!container->addNewMediaEntry(entry, _currentParentSpeekId)) {
    Log::print(QStringLiteral("Media entry refused by its container"));
    // Nothing else refers to the files of a refused entry, so they go with it.
    entry->deleteFiles(nullptr);
    return nullptr;
  }
  entry->copyTags(*SettingsManager::shared()->recordingPresets());
  return entry;
}

// A text that has not reached this device was never on the panel: the empty text there is no edit of it, and the
// entry keeps the text the server has. The old text goes only once the new one is stored.
bool PlayRecordViewModel::storeText(MediaEntryLocalData& entry) const {
  if (_isTextMissing) return true;
  if (_text.isEmpty()) {
    // An emptied text is a real edit: the entry ends up naming no text file.
    entry.setTextFileId(QString());
    return true;
  }
  const auto textId = writeText(_text);
  if (textId) entry.setTextFileId(*textId);
  return textId.has_value();
}

void PlayRecordViewModel::createButtonIsPressed() {
  if (!_mediaContainer || !_mediaType) return;
  Log::print(QStringLiteral("User edited text overtaken"));
  std::shared_ptr<MediaEntryLocalData> entry;
  if (_currentSpeekId) {
    entry = currentEntry();
    // If the new text cannot be written the entry is dropped here, so the editor is not told of a
    // change that was not stored.
    if (entry && !storeText(*entry)) entry.reset();
  } else if (!_text.isEmpty()) {
    // A new entry needs some text. A tap on an empty panel makes none, and the editor hears
    // nothing.
    if (const auto textId = writeText(_text)) entry = addNewEntry(_mediaContainer, *_mediaType, QString(), *textId);
  }
  clearAudioDelegates();
  if (!entry) return;
  if (const auto delegate = _delegate.lock()) {
    delegate->playRecordViewDidBeginEditing();
    delegate->playRecordViewDidEndEditing(entry);
  }
}

// Sets the values without a redraw; callers follow it with changed().
void PlayRecordViewModel::resetProgress() {
  _startLabel = _audioManager->positionText(0);
  _endLabel = _startLabel;
  _progress = 0;
}

void PlayRecordViewModel::didStartPlaying(const QString& /*fileName*/, bool /*isUtterance*/, double duration) {
  _maxProgressBarValue = duration;
  // The panel reads these fields on the main queue, so they change there, in one block, before a
  // single redraw. If the model has gone by then, the update is dropped.
  MainQueue::async([weakSelf = weak_from_this(), duration] {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->_recordingTint = false;
    self->_startLabel = self->_audioManager->positionText(0);
    self->_endLabel = self->_audioManager->positionText(duration);
    self->_progress = 0;
    self->changed();
  });
}

// Corrects the length during playback without touching the position. If 10 was announced and 12 is
// measured, position 6 moves from 0.6 to 0.5 at the next progress step.
void PlayRecordViewModel::didMeasureDuration(const QString& /*fileName*/, double duration) {
  _maxProgressBarValue = duration;
  MainQueue::async([weakSelf = weak_from_this(), duration] {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->_endLabel = self->_audioManager->positionText(duration);
    self->changed();
  });
}

void PlayRecordViewModel::playingProgress(const QString& /*fileName*/, double position) {
  showProgress(position, _audioManager->positionText(position));
}

void PlayRecordViewModel::showProgress(double position, const QString& label) {
  MainQueue::async([weakSelf = weak_from_this(), position, label] {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->_startLabel = label;
    // Position 3 of 12 gives 0.25. A length of zero gives 0 instead of a division by zero.
    self->_progress = self->_maxProgressBarValue > 0 ? position / self->_maxProgressBarValue : 0;
    self->changed();
  });
}

void PlayRecordViewModel::didFinishPlaying(const QString& /*fileName*/, bool /*successfully*/) {
  clearAudioDelegates();
  Log::print(QStringLiteral("Playing finished"));
  MainQueue::async([weakSelf = weak_from_this()] {
    if (const auto self = weakSelf.lock()) self->endPlayback();
  });
}

void PlayRecordViewModel::playingError(const QString& /*message*/, bool /*isError*/) {
  clearAudioDelegates();
  Log::print(QStringLiteral("Playing error"));
  MainQueue::async([weakSelf = weak_from_this()] {
    if (const auto self = weakSelf.lock()) self->changed();
    enqueueSequencedAlert(QStringLiteral("PlayingError"), [weakSelf] {
      const QString localizable = QStringLiteral("Localizable");
      auto alert = SequencedAlert::alertControllerWithTitle(
          localizedString(QStringLiteral("attention"), localizable),
          localizedString(QStringLiteral("cannotPlayError"), localizable), SequencedAlert::Style::alert);
      alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), localizable),
                                                      SequencedAlert::Action::Style::defaultStyle, [weakSelf] {
                                                        if (const auto self = weakSelf.lock()) self->changed();
                                                      }));
      return alert;
    });
    // Takes another turn of the queue, so the editor hears of the end after the redraw and after
    // the alert has been queued.
    MainQueue::async([weakSelf] {
      if (const auto self = weakSelf.lock()) self->endPlayback();
    });
  });
}

void PlayRecordViewModel::endPlayback() {
  // A second end of the same playback, such as a finish after an error, stops here, so the editor
  // is told once.
  if (!_mediaType) return;
  _mediaType.reset();
  resetProgress();
  changed();
  if (const auto delegate = _delegate.lock()) delegate->playRecordViewDidEndPlaying();
}

void PlayRecordViewModel::didStartRecording(const QString& /*fileName*/, double maxDuration) {
  // A take has no length yet, so the bar measures it against the longest one allowed: 15 seconds
  // of 60 fill a quarter.
  _maxProgressBarValue = maxDuration;
  MainQueue::async([weakSelf = weak_from_this(), maxDuration] {
    const auto self = weakSelf.lock();
    if (!self) return;
    self->_recordingTint = true;
    self->_startLabel = AudioDataManager::timeText(0);
    self->_endLabel = AudioDataManager::timeText(maxDuration);
    self->_progress = 0;
    self->changed();
  });
}

// A recording counts in seconds, also after speech, whose positions are places in the text.
void PlayRecordViewModel::recordingProgress(const QString& /*fileName*/, double time) {
  showProgress(time, AudioDataManager::timeText(time));
}

void PlayRecordViewModel::didFinishRecording(const QString& fileName, double duration, RecordingEnd end) {
  if (!_mediaContainer) return;
  if (end == RecordingEnd::notWritten || end == RecordingEnd::noInput) {
    Log::print(QStringLiteral("Recording not stored: ") +
               (end == RecordingEnd::noInput ? QStringLiteral("no input") : QStringLiteral("not written")));
    // There is no take to store: the entry keeps what it had, and the panel stays open with its text for a
    // tap that stores it or another try.
    MainQueue::async([weakSelf = weak_from_this(), end] {
      if (const auto self = weakSelf.lock()) {
        self->resetProgress();
        self->changed();
      }
      tellAuthor(end == RecordingEnd::noInput ? QStringLiteral("recordingNoMicrophone")
                                              : QStringLiteral("recordingNotWritten"));
    });
    // Returns with the audio delegates and _mediaType still set, so that another press is heard by
    // this model and its take can be stored.
    return;
  }
  Log::print(QStringLiteral("Recording finished"));
  // The block holds the container itself, so the take goes to the one it was made for even if
  // _mediaContainer changes before the block runs. A take cut off by a lost microphone is stored
  // like any other, and the author is told afterwards.
  MainQueue::async([weakSelf = weak_from_this(), fileName, duration, container = _mediaContainer, end] {
    if (const auto self = weakSelf.lock()) self->endRecording(fileName, duration, container);
    if (end == RecordingEnd::inputLost) tellAuthor(QStringLiteral("recordingMicrophoneLost"));
  });
  clearAudioDelegates();
}

void PlayRecordViewModel::endRecording(QString fileName, double duration,
                                       const std::shared_ptr<MediaContainerLocalData>& container) {
  if (!_mediaType) return;
  // Reads the type and closes the session in one step, so a second call finds none and returns.
  const MediaType mediaType = *std::exchange(_mediaType, std::nullopt);
  // A take of exactly the shortest length is discarded too. Its file is removed and the name
  // emptied, which the branches below read as no recording.
  const bool discarded = duration <= shortestRecording;
  if (discarded) {
    if (const auto path = AudioDataManager::recordingFileUrl(fileName)) FileStore::remove(*path);
    fileName.clear();
  }
  std::shared_ptr<MediaEntryLocalData> entry;
  if (_currentSpeekId) {
    // A slip of the finger leaves the entry's recording and text as they were.
    if (!discarded) entry = std::dynamic_pointer_cast<MediaEntryLocalData>(container->mediaEntry(*_currentSpeekId));
    if (entry) {
      entry->setFileId(fileName);
      storeText(*entry);
    }
  } else {
    // An empty text and a failed write both give an empty id. A new entry then needs at least one
    // of the two files: a slip with typed text makes a text entry, a slip without text makes none.
    const QString textId = _text.isEmpty() ? QString() : writeText(_text).value_or(QString());
    if (!fileName.isEmpty() || !textId.isEmpty()) entry = addNewEntry(container, mediaType, fileName, textId);
  }
  resetProgress();
  changed();
  // Called even when nothing was stored, with a null entry, so the editor can still end its
  // editing state.
  if (const auto delegate = _delegate.lock()) delegate->playRecordViewDidEndEditing(entry);
}
