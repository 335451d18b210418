#include "platform/audio/AudioFileInput.h"

#include "platform/app/Log.h"
#include "platform/audio/PcmAudio.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr quint16 formatPcm = 1;
constexpr quint16 formatExtensible = 0xFFFE;
constexpr int deliveryIntervalMilliseconds = 20;
constexpr qint64 minimumStepBytes = 256 * 1024;
// Files as writers make them hold a handful of chunks before their samples. The chunks are looked through on the
// main thread, a step for each, so a file of countless empty ones would hold it for as long as they go on.
constexpr int mostChunksBeforeData = 1000;

quint16 little16(const QByteArray& bytes, int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }
quint32 little32(const QByteArray& bytes, int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

// The sample format of a "fmt " chunk: PCM directly, or PCM as the sub-format of an extensible one.
quint16 sampleFormat(const QByteArray& chunk) {
  const quint16 format = little16(chunk, 0);
  if (format == formatExtensible && chunk.size() >= 26) return little16(chunk, 24);
  return format;
}

}  // namespace

std::unique_ptr<AudioFileInput> AudioFileInput::open(const QString& path, QString& error) {
  const QString shown = QStringLiteral("input file ") + Log::outside(path) + QStringLiteral(": ");
  // Anything but a regular file (a FIFO, a device) could block the main thread or never end.
  if (!QFileInfo(path).isFile()) {
    error = shown + QStringLiteral("no such regular file");
    return nullptr;
  }
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) {
    error = shown + file->errorString();
    return nullptr;
  }
  Layout layout;
  if (!readLayout(*file, layout, error)) {
    error = shown + error;
    return nullptr;
  }
  std::unique_ptr<QIODevice> samples = std::move(file);
  if (layout.frameCount * layout.channelCount * PcmAudio::bytesPerSample < minimumStepBytes)
    samples = repeatedInMemory(*samples, layout, error);
  if (!samples) {
    error = shown + error;
    return nullptr;
  }
  return std::unique_ptr<AudioFileInput>(new AudioFileInput(path, std::move(samples), layout));
}

// Read from the file, a few frames would take a step for each time they repeat: at a high rate the main thread
// would seek and read hundreds of thousands of times a second and fall behind for ever.
std::unique_ptr<QIODevice> AudioFileInput::repeatedInMemory(QIODevice& file, Layout& layout, QString& error) {
  const qint64 bytes = layout.frameCount * layout.channelCount * PcmAudio::bytesPerSample;
  const QByteArray frames = file.seek(layout.dataOffset) ? file.read(bytes) : QByteArray();
  if (frames.size() != bytes) {
    error = QStringLiteral("the samples cannot be read");
    return nullptr;
  }
  const qint64 repeats = (minimumStepBytes + bytes - 1) / bytes;
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData(frames.repeated(repeats));
  buffer->open(QIODevice::ReadOnly);
  layout.dataOffset = 0;
  layout.frameCount *= repeats;
  return buffer;
}

bool AudioFileInput::readLayout(QIODevice& file, Layout& layout, QString& error) {
  const QByteArray header = file.read(12);
  if (header.size() < 12 || !header.startsWith("RIFF") || header.mid(8, 4) != "WAVE") {
    error = QStringLiteral("not a WAV file");
    return false;
  }
  QByteArray format;
  for (int passed = 0;; ++passed) {
    const QByteArray chunkHeader = file.read(8);
    if (chunkHeader.size() < 8) {
      error = QStringLiteral("no sample data");
      return false;
    }
    const QByteArray id = chunkHeader.left(4);
    const qint64 size = little32(chunkHeader, 4);
    if (id == "fmt ") {
      format = file.read(std::min<qint64>(size, 64));
      if (format.size() < 16) {
        error = QStringLiteral("a damaged format chunk");
        return false;
      }
    } else if (id == "data") {
      if (format.isEmpty()) {
        error = QStringLiteral("no format chunk before the sample data");
        return false;
      }
      layout.dataOffset = file.pos();
      // Writers that stream often leave the size open; the file's end bounds it either way.
      const qint64 available = std::min(size, file.size() - layout.dataOffset);
      layout.channelCount = little16(format, 2);
      layout.sampleRate = int(little32(format, 4));
      if (sampleFormat(format) != formatPcm || little16(format, 14) != 8 * PcmAudio::bytesPerSample) {
        error = QStringLiteral("not 16-bit PCM");
        return false;
      }
      if (layout.channelCount == 0 || layout.sampleRate <= 0 ||
          little16(format, 12) != layout.channelCount * PcmAudio::bytesPerSample) {
        error = QStringLiteral("a damaged format chunk");
        return false;
      }
      layout.frameCount = available / (layout.channelCount * PcmAudio::bytesPerSample);
      if (layout.frameCount == 0) {
        error = QStringLiteral("no samples");
        return false;
      }
      return true;
    }
    if (passed == mostChunksBeforeData) {
      error = QStringLiteral("more than %1 chunks before the sample data").arg(mostChunksBeforeData);
      return false;
    }
    // Chunks are padded to an even size.
    if (!file.seek(file.pos() - (id == "fmt " ? format.size() : 0) + size + (size & 1))) {
      error = QStringLiteral("no sample data");
      return false;
    }
  }
}

AudioFileInput::AudioFileInput(const QString& path, std::unique_ptr<QIODevice> samples, const Layout& layout)
    : _path(path), _samples(std::move(samples)), _layout(layout) {
  _timer.setTimerType(Qt::PreciseTimer);
  _timer.setInterval(deliveryIntervalMilliseconds);
  QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { handOverDueFrames(); });
}

bool AudioFileInput::start(SamplesHandler handler, EndedHandler ended, QString& /*error*/) {
  if (_timer.isActive()) return true;
  _handler = std::move(handler);
  _ended = std::move(ended);
  _handedOverFrames = 0;
  _clock.start();
  _timer.start();
  return true;
}

void AudioFileInput::stop() {
  if (!_timer.isActive()) return;
  // The caller ends the input here: a read that fails on the way is no end of the input's own to report.
  _ended = {};
  handOverDueFrames();
  _timer.stop();
  _handler = {};
}

void AudioFileInput::handOverDueFrames() {
  // In whole seconds and the rest, so that hours of recording at a high rate do not overflow.
  constexpr qint64 nanosecondsPerSecond = 1'000'000'000;
  const qint64 elapsed = _clock.nsecsElapsed();
  const qint64 due = elapsed / nanosecondsPerSecond * _layout.sampleRate +
                     elapsed % nanosecondsPerSecond * _layout.sampleRate / nanosecondsPerSecond;
  if (due <= _handedOverFrames) return;
  const QByteArray samples = readFrames(due - _handedOverFrames);
  _handedOverFrames = due;
  if (!samples.isEmpty()) _handler(samples);
  if (_isReadable) return;
  _timer.stop();
  if (const EndedHandler ended = std::exchange(_ended, {}))
    ended(QStringLiteral("the input file can no longer be read"));
}

QByteArray AudioFileInput::readFrames(qint64 count) {
  const qint64 frameBytes = qint64(_layout.channelCount) * PcmAudio::bytesPerSample;
  QByteArray samples(count * frameBytes, '\0');
  qint64 filled = 0;
  while (filled < count && _isReadable) {
    const qint64 frames = std::min(count - filled, _layout.frameCount - _nextFrame);
    const qint64 bytes = frames * frameBytes;
    if (!_samples->seek(_layout.dataOffset + _nextFrame * frameBytes) ||
        _samples->read(samples.data() + filled * frameBytes, bytes) != bytes) {
      Log::print(QStringLiteral("Audio input file could not be read: ") + Log::outside(_path) +
                 QStringLiteral(": ") + _samples->errorString());
      _isReadable = false;
      break;
    }
    filled += frames;
    _nextFrame = (_nextFrame + frames) % _layout.frameCount;
  }
  // What the file no longer gives is left out: silence in its place would pass for sound that was recorded.
  samples.truncate(filled * frameBytes);
  qFromLittleEndian<qint16>(samples.constData(), filled * _layout.channelCount, samples.data());
  return samples;
}
