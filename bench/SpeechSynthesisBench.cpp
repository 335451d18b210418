#include "model/MediaEntryData.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SilentAudioOutput.h"
#include "platform/audio/SpeechSynthesizer.h"
#include "playback/AudioDataManager.h"
#include "server/DataFileWriter.h"
#include "settings/SettingsManager.h"

#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// The synthesiser's speed on a whole text (the longest an entry may hold has 900 characters). Speech streams
// from a worker thread, so this tells how far ahead of the listener synthesis runs, not how long anyone waits.
static void synthesiseText(benchmark::State& state) {
  const QString sentence = QStringLiteral("The tower was built for the world fair of 1889 and stood for decades. ");
  QString text;
  while (text.size() + sentence.size() <= state.range(0)) text += sentence;
  double seconds = 0;
  for (auto _ : state) {
    const auto utterance = SpeechSynthesizer::synthesize(text, QStringLiteral("en-us"), 0.8);
    if (!utterance) {
      state.SkipWithError("no English voice");
      return;
    }
    seconds = utterance->audio.duration();
  }
  state.counters["speechSeconds"] = seconds;
  state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(synthesiseText)->Arg(100)->Arg(900)->Unit(benchmark::kMillisecond);

// The decoder's speed on a whole recording. Recordings stream from a worker thread while they play, so this
// tells how far ahead of the listener decoding runs.
static void decodeRecording(benchmark::State& state) {
  const QString path = QStringLiteral(GUIDE_SOURCE_DIR "/tests/fixtures/audio/tone-12000Hz-stereo-1s.m4a");
  for (auto _ : state) {
    QString error;
    const auto decoded = AudioFileDecoder::decode(path, AudioOutput::sampleRate, AudioOutput::channelCount, &error);
    if (!decoded) {
      state.SkipWithError(error.toUtf8().constData());
      return;
    }
    benchmark::DoNotOptimize(decoded->audio.samples.data());
  }
  state.counters["audioSecondsPerSecond"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(decodeRecording)->Unit(benchmark::kMillisecond);

namespace {

// Hears only the first word, which tells that the listener hears the voice.
class FirstWord : public AudioPlayingManagerDelegate {
 public:
  void didStartPlaying(const QString&, bool, double) override {}
  void didPausePlaying(const QString&, double) override {}
  void didResumePlaying(const QString&) override {}
  void playingProgress(const QString&, double) override { heard = true; }
  void didFinishPlaying(const QString&, bool) override {}
  void playingError(const QString&, bool) override {}
  bool heard = false;
};

// Short words make the most words of a size, and so the most work for anything that counts them.
QByteArray longText(qint64 bytes) {
  const QByteArray sentence("So it is: a tower of 1889, as tall as a hill, and as old as the fair.\n");
  QByteArray text;
  text.reserve(bytes);
  while (text.size() + sentence.size() <= bytes) text += sentence;
  return text;
}

}  // namespace

// A long text from the press of play until its first word is heard: the main thread's longest block (every
// screen and the connection's pings wait that long) and the time to the first word. The largest text the
// server may send is one of the cases.
static void speakLongText(benchmark::State& state) {
  const qint64 bytes = state.range(0);
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  SharedInstances::resetAll();
  SettingsManager::shared()->setLanguages({{"en", "en"}});
  const QString textId = QStringLiteral("LONG");
  {
    QFile file(*MediaEntryData::textFileURL(textId));
    if (!file.open(QIODevice::WriteOnly) || file.write(longText(bytes)) < 0) {
      state.SkipWithError("The text could not be written");
      return;
    }
  }
  const auto audio = std::make_shared<AudioDataManager>(AudioSession::shared(), SilentAudioOutput::create());
  const auto firstWord = std::make_shared<FirstWord>();
  audio->setPlayingDelegate(firstWord);
  qint64 longestBlockMs = 0;
  for (auto _ : state) {
    firstWord->heard = false;
    MainThreadWatch watch;
    const auto start = std::chrono::steady_clock::now();
    watch.start();
    const bool playing = audio->play(textId, true, QStringLiteral("en"), false);
    QDeadlineTimer deadline(60000);
    while (playing && !firstWord->heard && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    watch.stop();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    audio->stop();
    if (!firstWord->heard) {
      state.SkipWithError("The text was not spoken");
      break;
    }
    state.SetIterationTime(elapsed.count());
    longestBlockMs = std::max(longestBlockMs, watch.longestBlockMs());
  }
  state.counters["longest_main_thread_block_ms"] = double(longestBlockMs);
  SharedInstances::resetAll();
}
BENCHMARK(speakLongText)
    ->Arg(1024 * 1024)
    ->Arg(DataFileWriter::maxTextSize)
    ->Arg(10 * 1024 * 1024)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
