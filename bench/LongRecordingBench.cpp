// A recording of 128 MB whose header tells no length: a server's recording of silence packets (a recorder's WebM is
// written alike), 83 hours of 20 ms packets. Its length can only be measured by reading every packet.
//
// pressPlay: the object's page asks how long the recording takes, then play is pressed. Reported: how long the page's
// question and the press each held the main thread, the milliseconds from the press until the first sound was heard,
// the seconds until the measured length reached the player, and the main thread's longest gap from the page's
// question until then.
// downloadCheck: the check that a download of it is whole, as the downloads run it before they store the file (on
// their storing queue, which stores nothing else meanwhile).
//
// The recording is made on the first run and kept beside the program.
#include "core/FileSystemManager.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SilentAudioOutput.h"
#include "platform/media/MediaFileCheck.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"

#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>

namespace {

constexpr qint64 recordingBytes = 128LL * 1024 * 1024;
// Each packet takes nine bytes of the file: its block's header and three bytes of sound.
constexpr double recordingSeconds = double(recordingBytes) / 9 * 0.02;
const QString recordingId = QStringLiteral("LONG");

std::optional<QString> longRecording() {
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-recordings/silence-128MB.webm");
  if (QFileInfo(path).isFile()) return path;
  QDir().mkpath(QFileInfo(path).path());
  if (!AudioFiles::writeFile(path, AudioFiles::silentWebm(recordingSeconds))) return std::nullopt;
  return path;
}

double milliseconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

bool runUntil(const std::function<bool()>& condition, QDeadlineTimer deadline) {
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Hears when the player learns the recording's length.
class LengthHeard : public AudioPlayingManagerDelegate {
 public:
  void didStartPlaying(const QString&, bool, double duration) override {
    if (duration > 0) length = duration;
  }
  void didMeasureDuration(const QString&, double duration) override { length = duration; }
  void didPausePlaying(const QString&, double) override {}
  void didResumePlaying(const QString&) override {}
  void playingProgress(const QString&, double) override {}
  void didFinishPlaying(const QString&, bool) override {}
  void playingError(const QString&, bool) override {}

  std::optional<double> length;
};

void pressPlay(benchmark::State& state) {
  const auto recording = longRecording();
  if (!recording) {
    state.SkipWithError("The recording could not be made");
    return;
  }
  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    SharedInstances::resetAll();
    SettingsManager::shared()->setLanguages({{"en", "en"}});
    FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data);
    const auto path = AudioDataManager::recordingFileUrl(recordingId);
    if (!path || !QFile::copy(*recording, *path)) {
      state.SkipWithError("The recording could not be put into the home");
      break;
    }
    const auto output = SilentAudioOutput::create();
    const auto audio = std::make_shared<AudioDataManager>(AudioSession::shared(), output);
    const auto heard = std::make_shared<LengthHeard>();
    audio->setPlayingDelegate(heard);
    MainThreadWatch watch;
    watch.start();

    QElapsedTimer asking;
    asking.start();
    AudioDataManager::expectedSeconds(recordingId, false, [] {});
    const double pageMilliseconds = milliseconds(asking);
    // The press comes later, in a turn of the event loop of its own.
    QCoreApplication::processEvents();
    QElapsedTimer sincePress;
    sincePress.start();
    const bool playing = audio->play(recordingId, false, QStringLiteral("en"), false);
    const double pressMilliseconds = milliseconds(sincePress);
    const bool sounded = playing && runUntil([&output] { return output->playedFrames() > 0; }, QDeadlineTimer(60000));
    const double firstSoundMilliseconds = milliseconds(sincePress);
    const bool measured = runUntil([&heard] { return heard->length.has_value(); }, QDeadlineTimer(600000));
    const double lengthSeconds = milliseconds(sincePress) / 1000;
    watch.stop();
    audio->stop();

    if (!sounded) state.SkipWithError("The recording was not heard");
    if (!measured) state.SkipWithError("The length did not come within ten minutes");
    state.SetIterationTime(lengthSeconds);
    state.counters["page_length_ms"] = pageMilliseconds;
    state.counters["press_ms"] = pressMilliseconds;
    state.counters["first_sound_ms"] = firstSoundMilliseconds;
    state.counters["length_known_s"] = lengthSeconds;
    state.counters["measured_hours"] = heard->length.value_or(0) / 3600;
    state.counters["longest_main_thread_gap_ms"] = double(watch.longestBlockMs());
    SharedInstances::resetAll();
  }
}
BENCHMARK(pressPlay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void downloadCheck(benchmark::State& state) {
  const auto recording = longRecording();
  QFile file(recording.value_or(QString()));
  if (!recording || !file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("The recording could not be made");
    return;
  }
  const QByteArray bytes = file.readAll();
  for (auto _ : state) {
    QElapsedTimer checking;
    checking.start();
    const bool whole = MediaFileCheck::isWholeRecording(bytes);
    state.SetIterationTime(milliseconds(checking) / 1000);
    if (!whole) state.SkipWithError("The recording was not taken for whole");
  }
  state.counters["recording_MiB"] = double(bytes.size()) / (1024 * 1024);
}
BENCHMARK(downloadCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
