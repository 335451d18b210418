#include "platform/audio/AudioFileEncoder.h"

#include "platform/audio/AudioFiles.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A minute of 12 kHz stereo speech-band sound encoded to m4a as a recording is: in chunks of 20 ms, the size
// the recorder's file input hands over. "audio_seconds" per second tells how much faster than real time it is.
static void encodeOneMinute(benchmark::State& state) {
  constexpr int sampleRate = 12000;
  constexpr int channelCount = 2;
  constexpr double seconds = 60.0;
  constexpr qsizetype chunkBytes = sampleRate / 50 * channelCount * 2;
  const QByteArray samples = AudioFiles::sineSamples(sampleRate, channelCount, seconds);
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("minute.m4a"));
  for (auto _ : state) {
    QString error;
    auto encoder = AudioFileEncoder::create(path, sampleRate, channelCount, 32000, error);
    bool encoded = encoder != nullptr;
    for (qsizetype at = 0; encoded && at < samples.size(); at += chunkBytes)
      encoded = encoder->write(samples.mid(at, chunkBytes), error);
    if (!encoded || !encoder->finish(error)) {
      state.SkipWithError(error.toStdString().c_str());
      break;
    }
  }
  state.counters["audio_seconds"] = benchmark::Counter(seconds * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(encodeOneMinute)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
