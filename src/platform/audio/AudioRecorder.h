#pragma once

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class AudioFileEncoder;
class AudioInput;
class OperationQueue;

// The recorder of spoken texts: records from an audio input (see AudioInput for which one) into an MPEG-4
// audio file with AAC content. Encoding runs on a worker thread of its own, so that the main thread never
// waits for it while the recording runs; stop() waits for the last samples and leaves a complete file.
//
// An input that ends or fails while it records (a microphone unplugged) ends the recording as stop() would:
// the file holds what the input gave until then, and the finished handler follows.
//
// Made and used on the main thread; its handlers are called there too, and only while the recorder lives,
// so that a recorder let go after stop() reports nothing into a recording that has started since.
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
 public:
  // The settings: integer values under the keys below. The format, sample rate and channel count must be
  // given; the quality is medium unless given.
  using Settings = QMap<QString, int>;
  static inline const QString formatIDKey = QStringLiteral("AVFormatIDKey");
  static inline const QString sampleRateKey = QStringLiteral("AVSampleRateKey");
  static inline const QString numberOfChannelsKey = QStringLiteral("AVNumberOfChannelsKey");
  static inline const QString encoderAudioQualityKey = QStringLiteral("AVEncoderAudioQualityKey");
  static constexpr int formatMPEG4AAC = 0x61616320;  // 'aac '
  static constexpr int qualityMin = 0;
  static constexpr int qualityLow = 0x20;
  static constexpr int qualityMedium = 0x40;
  static constexpr int qualityHigh = 0x60;
  static constexpr int qualityMax = 0x7F;

  // How the recording ended: none while it has not; failed when its file is not whole.
  enum class Ending { none, stopped, inputEnded, failed };

  using FinishedHandler = std::function<void(bool successfully)>;
  using EncodeErrorHandler = std::function<void(const QString& error)>;

  // None, with the reason (also logged), when the settings are refused or the file cannot be created. The
  // input is the system's default input device unless one is given (a null device: none).
  static std::shared_ptr<AudioRecorder> create(const QString& path, const Settings& settings, QString& error);
  static std::shared_ptr<AudioRecorder> create(const QString& path, const Settings& settings,
                                               const QAudioDevice& inputDevice, QString& error);
  // A recorder let go while it records ends the file as stop() does; one that never recorded leaves none.
  ~AudioRecorder();
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  // The bit rate that a quality gives for a sample rate and channel count.
  static qint64 bitRate(int quality, int sampleRate, int channelCount);

  QString path() const { return _path; }
  void setFinishedHandler(FinishedHandler handler) { _finishedHandler = std::move(handler); }
  void setEncodeErrorHandler(EncodeErrorHandler handler) { _encodeErrorHandler = std::move(handler); }

  // Starts recording; true also while it already records. False, with the reason logged, when no input can
  // be had or the recording has ended before: a recorder makes one recording.
  bool record();
  // Ends the recording and completes the file before it returns; the finished handler follows with whether
  // the file is whole. Nothing happens unless it records.
  void stop();
  bool isRecording() const { return _isRecording; }
  // Seconds since record() while it records, otherwise 0.
  double currentTime() const;
  Ending ending() const { return _ending; }
  // Seconds of sound the input has given so far.
  double recordedSeconds() const;

 private:
  struct Encoding;

  AudioRecorder(const QString& path, const QAudioDevice& inputDevice, std::unique_ptr<AudioFileEncoder> encoder);
  // The input the recording takes its sound from, running; none, with the reason, when none can be had.
  std::unique_ptr<AudioInput> startedInput(QString& error);
  void encode(const QByteArray& samples);
  void endRecording();
  void completeFile();
  void handleEncodeError(const QString& error);
  void handleInputEnded(const QString& reason);

  const QString _path;
  const QAudioDevice _inputDevice;
  // Touched on the worker thread only, once recording has started.
  std::shared_ptr<Encoding> _encoding;
  std::shared_ptr<OperationQueue> _queue;
  std::unique_ptr<AudioInput> _input;
  QElapsedTimer _clock;
  qint64 _recordedFrames = 0;
  int _inputFrameBytes = 0;
  int _inputSampleRate = 0;
  bool _isRecording = false;
  bool _hasEnded = false;
  bool _inputHasEnded = false;
  Ending _ending = Ending::none;
  FinishedHandler _finishedHandler;
  EncodeErrorHandler _encodeErrorHandler;
};
