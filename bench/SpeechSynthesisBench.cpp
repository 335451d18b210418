#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SpeechSynthesizer.h"

#include <QString>

#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
