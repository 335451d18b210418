// What the first opening of a recording costs where its header does not tell its length and every packet is read to
// measure it: a variable-rate MP3 of 20 minutes without the frame that tells its length, as the measuring worker meets
// it (for the length shown before it plays, and for the player made when play is pressed, which plays meanwhile).
// Once measured, a length is known until the file is replaced.
#include "platform/audio/AudioFileDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int minutes = 20;

// The fixture's frames over and over, without its ID3 tag: MP3 frames follow each other with nothing in between.
QByteArray longMp3() {
  QFile file(QStringLiteral(GUIDE_SOURCE_DIR "/tests/fixtures/audio/noise-then-staircase-3s-vbr-without-header.mp3"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = file.readAll();
  if (bytes.startsWith("ID3") && bytes.size() > 10) {
    const auto size = [&bytes](int i) { return qsizetype(bytes[6 + i] & 0x7f) << (7 * (3 - i)); };
    bytes.remove(0, 10 + size(0) + size(1) + size(2) + size(3));
  }
  // The fixture lasts 3.03 s.
  return bytes.repeated(qsizetype(minutes * 60 / 3.03) + 1);
}

struct LongRecording {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("talk.m4a"));
  bool written = false;

  LongRecording() {
    QFile file(path);
    const QByteArray bytes = longMp3();
    written = !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }
};

void reportLength(benchmark::State& state, const std::optional<double>& seconds) {
  state.counters["recording_minutes"] = seconds.value_or(0) / 60;
}

}  // namespace

// Each round meets the file as if it had just been replaced.
static void firstOpening(benchmark::State& state) {
  LongRecording recording;
  if (!recording.written) {
    state.SkipWithError("the long recording could not be made");
    return;
  }
  // Its time of change is set through an open file.
  QFile file(recording.path);
  if (!file.open(QIODevice::ReadWrite)) {
    state.SkipWithError("the long recording cannot be touched");
    return;
  }
  std::optional<double> seconds;
  qint64 round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool touched =
        file.setFileTime(QDateTime::currentDateTime().addSecs(++round), QFileDevice::FileModificationTime);
    state.ResumeTiming();
    if (!touched) {
      state.SkipWithError("the long recording cannot be touched");
      return;
    }
    QString error;
    seconds = AudioFileDecoder::duration(recording.path, &error);
    if (!seconds) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
  }
  reportLength(state, seconds);
}
BENCHMARK(firstOpening)->Unit(benchmark::kMillisecond);

static void laterOpening(benchmark::State& state) {
  LongRecording recording;
  QString error;
  if (!recording.written || !AudioFileDecoder::duration(recording.path, &error)) {
    state.SkipWithError("the long recording could not be made");
    return;
  }
  std::optional<double> seconds;
  for (auto _ : state) seconds = AudioFileDecoder::duration(recording.path, &error);
  reportLength(state, seconds);
}
BENCHMARK(laterOpening)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
