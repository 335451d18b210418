// A visitor listens to a two-hour talk while the guide downloads the next object's recording of 50 MB from
// the stand-in. Reported: the process's peak memory, the longest time the main thread could not answer (the
// connection's pings and every screen wait that long), how long starting the talk kept the main thread, and
// the seconds the download took.
//
// The talk plays on a silent output whose clock runs ten times as fast as the wall's, so that a good stretch
// of it passes during the download; once the download is in, playback moves to the last half minute and plays
// to the end. The recordings are made once with the recorder's own encoder and kept beside the program.
#include "core/FileSystemManager.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileEncoder.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SilentAudioOutput.h"
#include "playback/AudioDataManager.h"
#include "server/DownloadsManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include "OffscreenBenchmarks.h"
#include "StandIn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr double talkSeconds = 2 * 3600;
constexpr qint64 downloadBytes = 50LL * 1024 * 1024;
constexpr int clockSpeed = 10;
const QString downloadedObjectId = QStringLiteral("DL-1");
const QString downloadedFileId = QStringLiteral("REC-D1");
const QString talkFileId = QStringLiteral("TALK");

double peakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Noise fills whatever bit rate the encoder is given, so that the file's size follows from its length.
QByteArray noise(int sampleRate, int channelCount, double seconds, quint32& seed) {
  QByteArray samples(qsizetype(seconds * sampleRate) * channelCount * 2, Qt::Uninitialized);
  auto* out = reinterpret_cast<qint16*>(samples.data());
  for (qsizetype i = 0; i < samples.size() / 2; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = qint16(int(seed >> 16) % 8000 - 4000);
  }
  return samples;
}

// Made in pieces of twenty seconds, as the recorder writes; answers the error.
std::optional<QString> makeRecording(const QString& path, int sampleRate, int channelCount, qint64 bitRate,
                                     double seconds) {
  QString error;
  const auto encoder = AudioFileEncoder::create(path, sampleRate, channelCount, bitRate, error);
  if (!encoder) return error;
  quint32 seed = 1;
  const QByteArray piece = noise(sampleRate, channelCount, 20, seed);
  for (double done = 0; done < seconds; done += 20) {
    if (!encoder->write(piece, error)) return error;
  }
  if (!encoder->finish(error)) return error;
  return std::nullopt;
}

// The recordings beside the program, made on the first run.
std::optional<QString> recording(const QString& name, const std::function<std::optional<QString>(const QString&)>& make,
                                 QString& error) {
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-recordings/") + name;
  if (QFileInfo(path).isFile()) return path;
  QDir().mkpath(QFileInfo(path).path());
  if (const auto failure = make(path)) {
    error = *failure;
    return std::nullopt;
  }
  return path;
}

bool copyFolder(const QString& from, const QString& to) {
  QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString source = files.next();
    const QString target = to + source.mid(from.size());
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) return false;
  }
  return true;
}

// The longest gap between two turns of the main thread's event loop, measured by a timer that asks for one
// every millisecond.
class MainThreadProbe {
 public:
  MainThreadProbe() {
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(1);
    QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
      _longest = std::max(_longest, _sinceLast.restart());
    });
    _sinceLast.start();
    _timer.start();
  }
  qint64 longestMilliseconds() const { return std::max(_longest, _sinceLast.elapsed()); }

 private:
  QTimer _timer;
  QElapsedTimer _sinceLast;
  qint64 _longest = 0;
};

bool runUntil(const std::function<bool()>& condition, QDeadlineTimer deadline) {
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

void downloadWhilePlaying(benchmark::State& state) {
  QString error;
  const auto talk = recording(
      QStringLiteral("talk-2h.m4a"),
      [](const QString& path) {
        return makeRecording(path, 12000, 2, AudioRecorder::bitRate(AudioRecorder::qualityMedium, 12000, 2),
                             talkSeconds);
      },
      error);
  const auto large = recording(
      QStringLiteral("large-50MB.m4a"),
      [](const QString& path) { return makeRecording(path, 48000, 2, 320000, double(downloadBytes) * 8 / 320000); },
      error);
  if (!talk || !large) {
    state.SkipWithError(error.toUtf8().constData());
    return;
  }

  QTemporaryDir content;
  if (!copyFolder(QStringLiteral(GUIDE_SOURCE_DIR "/tests/fixtures/content-downloads"), content.path()) ||
      !QFile::remove(content.filePath("data/" + downloadedFileId + ".m4a")) ||
      !QFile::copy(*large, content.filePath("data/" + downloadedFileId + ".m4a"))) {
    state.SkipWithError("The stand-in's content could not be prepared");
    return;
  }
  const StandIn server(content.path());
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  qputenv("GUIDE_GEOCODER_URL", "");

  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    SharedInstances::resetAll();
    SettingsManager::shared()->setLanguages({{"en", "en"}});
    const QString data = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data);
    const QString downloaded = data + QLatin1Char('/') + downloadedFileId + QStringLiteral(".m4a");
    if (!QFile::copy(*talk, data + QLatin1Char('/') + talkFileId + QStringLiteral(".m4a"))) {
      state.SkipWithError("The talk could not be put into the home");
      break;
    }
    const auto link = ServerCommunicationManager::shared();
    if (!runUntil([&link] { return link->connectionApproved(); }, QDeadlineTimer(30000))) {
      state.SkipWithError("The stand-in did not approve the connection");
      break;
    }

    QElapsedTimer wall;
    wall.start();
    const auto output = SilentAudioOutput::create([&wall] { return wall.elapsed() * clockSpeed; });
    const auto audio = std::make_shared<AudioDataManager>(AudioSession::shared(), output);
    std::optional<MainThreadProbe> probe;
    probe.emplace();
    QElapsedTimer starting;
    starting.start();
    const bool playing = audio->play(talkFileId, false, QStringLiteral("en"), false);
    const double startMilliseconds = double(starting.nsecsElapsed()) / 1e6;
    DownloadsManager::shared()->setPriorityObject(QStringLiteral("BENCH"), downloadedObjectId,
                                                  DownloadsManager::DownloadMode::objectAllData, nullptr, 0);
    const qint64 expectedBytes = QFileInfo(*large).size();
    const bool downloadedInTime = runUntil(
        [&downloaded, expectedBytes] { return QFileInfo(downloaded).size() == expectedBytes; }, QDeadlineTimer(600000));
    const double downloadSeconds = double(wall.elapsed()) / 1000;
    audio->seek(talkSeconds - 30);
    const bool endedInTime = runUntil(
        [&audio] { return audio->state() == AudioDataManager::State::idle; }, QDeadlineTimer(60000));
    const qint64 longestBlock = probe->longestMilliseconds();
    probe.reset();
    audio->stop();

    if (!playing) state.SkipWithError("The talk did not play");
    if (!downloadedInTime) state.SkipWithError("The download did not come within ten minutes");
    if (!endedInTime) state.SkipWithError("The talk did not end");
    state.SetIterationTime(double(wall.elapsed()) / 1000);
    state.counters["download_seconds"] = downloadSeconds;
    state.counters["play_start_ms"] = startMilliseconds;
    state.counters["longest_main_thread_block_ms"] = double(longestBlock);
    SharedInstances::resetAll();
  }
  state.counters["peak_memory_MiB"] = peakMemoryMiB();
}
BENCHMARK(downloadWhilePlaying)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
