/*
 * Records an AudioInput to an AAC file. Samples arrive on the main thread and are written by
 * operations on the recorder's queue, so the encoder is the main thread's before the first
 * operation and after the last, and the worker's in between. A stop, an ended input, a failed
 * write or the recorder's destruction all end a running recording in the same order: the input
 * stops and gives its last samples, the queue runs empty, then the encoder finishes the file. A
 * recorder records once.
 */
#include "platform/audio/AudioRecorder.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/OperationQueue.h"
#include "platform/audio/AudioFileEncoder.h"
#include "platform/audio/AudioInput.h"
#include "platform/audio/PcmAudio.h"

#include <QMediaDevices>

#include <optional>

namespace {

struct FileFormat {
  int sampleRate = 0;
  int channelCount = 0;
  qint64 bitRate = 0;
};

std::optional<FileFormat> fileFormat(const AudioRecorder::Settings& settings, QString& error) {
  if (settings.value(AudioRecorder::formatIDKey) != AudioRecorder::formatMPEG4AAC) {
    error = QStringLiteral("only AAC can be recorded");
    return std::nullopt;
  }
  const int sampleRate = settings.value(AudioRecorder::sampleRateKey);
  const int channelCount = settings.value(AudioRecorder::numberOfChannelsKey);
  // A quality left out counts as medium; one outside the range from qualityMin to qualityMax is
  // refused below.
  const int quality = settings.value(AudioRecorder::encoderAudioQualityKey, AudioRecorder::qualityMedium);
  if (sampleRate <= 0 || channelCount <= 0) {
    error = QStringLiteral("the sample rate and the channel count must be positive");
    return std::nullopt;
  }
  if (quality < AudioRecorder::qualityMin || quality > AudioRecorder::qualityMax) {
    error = QStringLiteral("no such quality: %1").arg(quality);
    return std::nullopt;
  }
  return FileFormat{sampleRate, channelCount, AudioRecorder::bitRate(quality, sampleRate, channelCount)};
}

}  // namespace

// Shared by the recorder and its queued operations, so that it lasts as long as either needs it.
// The worker sets hasFailed, and the main thread reads it only after waiting for the queue.
struct AudioRecorder::Encoding {
  std::unique_ptr<AudioFileEncoder> encoder;
  bool hasFailed = false;
};

std::shared_ptr<AudioRecorder> AudioRecorder::create(const QString& path, const Settings& settings, QString& error) {
  return create(path, settings, QMediaDevices::defaultAudioInput(), error);
}

std::shared_ptr<AudioRecorder> AudioRecorder::create(const QString& path, const Settings& settings,
                                                     const QAudioDevice& inputDevice, QString& error) {
  std::unique_ptr<AudioFileEncoder> encoder;
  if (const auto format = fileFormat(settings, error))
    encoder = AudioFileEncoder::create(path, format->sampleRate, format->channelCount, format->bitRate, error);
  // Settings that were refused and an encoder that could not be made both end up here, with the
  // reason in error.
  if (!encoder) {
    Log::print(QStringLiteral("Audio recorder cannot be made for ") + Log::outside(path) + QStringLiteral(": ") +
               error);
    return nullptr;
  }
  return std::shared_ptr<AudioRecorder>(new AudioRecorder(path, inputDevice, std::move(encoder)));
}

AudioRecorder::AudioRecorder(const QString& path, const QAudioDevice& inputDevice,
                             std::unique_ptr<AudioFileEncoder> encoder)
    : _path(path),
      _inputDevice(inputDevice),
      _encoding(std::make_shared<Encoding>(Encoding{std::move(encoder)})),
      _queue(OperationQueue::create()) {}

// A recorder let go while it records still completes its file. Weak pointers to it have expired by
// then, so the report that completeFile queues finds no recorder and calls no handler.
AudioRecorder::~AudioRecorder() {
  if (!_isRecording) return;
  endRecording();
  completeFile();
}

// Bits per sample and channel of each quality: medium gives 32 kbit/s for 12 kHz stereo, clear speech.
qint64 AudioRecorder::bitRate(int quality, int sampleRate, int channelCount) {
  struct Step {
    int fromQuality;
    qint64 numerator;
    qint64 denominator;
  };
  static constexpr Step steps[] = {
      {qualityMax, 3, 1}, {qualityHigh, 2, 1}, {qualityMedium, 4, 3}, {qualityLow, 1, 1}, {qualityMin, 1, 2}};
  // The steps fall in quality, so the first one not above the asked quality is taken, and a value
  // between two steps gets the lower one. Multiplying comes before dividing because 4 / 3 alone
  // would be 1: medium at 44100 Hz mono gives 44100 * 4 / 3 = 58800 bit/s.
  for (const Step& step : steps) {
    if (quality >= step.fromQuality) return qint64(sampleRate) * channelCount * step.numerator / step.denominator;
  }
  return qint64(sampleRate) * channelCount / 2;
}

bool AudioRecorder::record() {
  if (_isRecording) return true;
  // Set once a recording has ended and its encoder is being finished. An input that fails to start
  // does not set it.
  if (_hasEnded) {
    Log::print(QStringLiteral("Audio recording cannot start again: ") + Log::outside(_path));
    return false;
  }
  QString error;
  auto input = startedInput(error);
  if (!input) {
    Log::print(QStringLiteral("Audio recording cannot start: ") + error);
    return false;
  }
  _input = std::move(input);
  _clock.start();
  _isRecording = true;
  return true;
}

std::unique_ptr<AudioInput> AudioRecorder::startedInput(QString& error) {
  auto input = AudioInput::create(_inputDevice, error);
  if (!input) return nullptr;
  // Nothing has been handed to the worker yet, so the encoder is still the main thread's to set up.
  if (!_encoding->encoder->setInputFormat(input->sampleRate(), input->channelCount(), error)) return nullptr;
  // Set before the input starts, because encode divides by the frame size as soon as samples
  // arrive.
  _inputFrameBytes = input->channelCount() * PcmAudio::bytesPerSample;
  _inputSampleRate = input->sampleRate();
  // The input reports its end from within itself, so the recording ends once that call is over.
  const auto ended = [weakSelf = weak_from_this()](const QString& reason) {
    MainQueue::async([weakSelf, reason] {
      if (const auto self = weakSelf.lock()) self->handleInputEnded(reason);
    });
  };
  // The samples handler can hold this directly, since the recorder owns the input and stops it
  // before going away. The report of the end is carried out later, so it holds the recorder
  // weakly.
  if (!input->start([this](const QByteArray& samples) { encode(samples); }, ended, error)) return nullptr;
  return input;
}

void AudioRecorder::stop() {
  if (!_isRecording) return;
  endRecording();
  completeFile();
}

// Time passed since record(), and 0 once the recording has ended; recordedSeconds instead counts
// the frames handed over and keeps its value afterwards.
double AudioRecorder::currentTime() const { return _isRecording ? double(_clock.nsecsElapsed()) / 1e9 : 0.0; }

double AudioRecorder::recordedSeconds() const {
  return _inputSampleRate > 0 ? double(_recordedFrames) / _inputSampleRate : 0.0;
}

void AudioRecorder::encode(const QByteArray& samples) {
  // For 16-bit stereo a frame is 4 bytes, so 4096 bytes add 1024 frames. They are counted on
  // arrival, whether or not they are then written.
  _recordedFrames += samples.size() / _inputFrameBytes;
  auto operation = BlockOperation::create([encoding = _encoding, samples, weakSelf = weak_from_this()] {
    // After a failed write the operations still queued do nothing, so the failure is reported
    // once.
    if (encoding->hasFailed) return;
    QString error;
    if (encoding->encoder->write(samples, error)) return;
    encoding->hasFailed = true;
    MainQueue::async([weakSelf, error] {
      if (const auto self = weakSelf.lock()) self->handleEncodeError(error);
    });
  });
  _queue->addOperations({operation});
}

// The input hands over its last samples while it stops.
void AudioRecorder::endRecording() {
  _input->stop();
  _input.reset();
  // From here on a second stop(), a late report that the input ended, or the destructor finds
  // nothing left to end.
  _isRecording = false;
  _hasEnded = true;
}

void AudioRecorder::completeFile() {
  // Blocks the main thread until the queued samples are written. Finishing earlier would use the
  // encoder while the worker still does, and before it has all the sound.
  _queue->waitUntilAllOperationsAreFinished();
  // The worker is idle from here on, so the encoder is the main thread's again.
  QString error;
  const bool isComplete = _encoding->encoder->finish(error);
  const bool successfully = isComplete && !_encoding->hasFailed;
  // A failure outranks the other endings: when the input ended and a write failed too, the ending
  // is failed.
  _ending = !successfully ? Ending::failed : _inputHasEnded ? Ending::inputEnded : Ending::stopped;
  if (!isComplete) {
    Log::print(QStringLiteral("Audio recording could not be completed: ") + Log::outside(_path) +
               QStringLiteral(": ") + error);
  }
  // A failed write has its own report on the way; one failure is reported once.
  const bool reportsError = !isComplete && !_encoding->hasFailed;
  // Queued rather than called here, so that the handlers run after stop() has returned.
  MainQueue::async([weakSelf = weak_from_this(), reportsError, successfully, error] {
    const auto self = weakSelf.lock();
    if (!self) return;
    if (reportsError && self->_encodeErrorHandler) self->_encodeErrorHandler(error);
    if (self->_finishedHandler) self->_finishedHandler(successfully);
  });
}

void AudioRecorder::handleEncodeError(const QString& error) {
  Log::print(QStringLiteral("Audio recording encode error: ") + Log::outside(_path) + QStringLiteral(": ") + error);
  // Remembered because endRecording clears the flag. If the recording had already ended,
  // completeFile has run or been started by that ending, and only the error remains to be told.
  const bool wasRecording = _isRecording;
  if (wasRecording) endRecording();
  if (_encodeErrorHandler) _encodeErrorHandler(error);
  if (wasRecording) completeFile();
}

void AudioRecorder::handleInputEnded(const QString& reason) {
  // The report came through the main queue, so the recording may have been stopped in the
  // meantime.
  if (!_isRecording) return;
  Log::print(QStringLiteral("Audio recording input ended: ") + Log::outside(_path) + QStringLiteral(": ") + reason);
  // Must be set before completeFile, which reads it to choose the ending.
  _inputHasEnded = true;
  endRecording();
  completeFile();
}
