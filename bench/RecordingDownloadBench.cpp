// What it costs to download one large recording from the content server over loopback: the peak memory the
// download adds to the process, also as a multiple of the recording's size, the main thread's longest block
// while the answer arrives, is read, decoded, tested and written, and the seconds from the request to the
// stored file. The argument is the recording's size in MiB.
#include "core/FileSystemManager.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileEncoder.h"
#include "sensing/CameraManager.h"
#include "server/ServerCommunicationManager.h"
#include "server/ServerDataRequest.h"
#include "settings/SettingsManager.h"

#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "PeakMemory.h"
#include "StandIn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

constexpr int sampleRate = 44100;
constexpr int channelCount = 2;
constexpr qint64 bitRate = 320000;

// Noise, which the encoder cannot squeeze below its bit rate, until the file has about the asked size.
void writeRecording(const QString& path, qint64 bytes) {
  QString error;
  auto encoder = AudioFileEncoder::create(path, sampleRate, channelCount, bitRate, error);
  if (!encoder) qFatal("Cannot encode: %s", qPrintable(error));
  const qint64 frames = bytes * 8 / bitRate * sampleRate;
  QByteArray second(sampleRate * channelCount * 2, Qt::Uninitialized);
  auto* random = QRandomGenerator::global();
  for (qint64 written = 0; written < frames; written += sampleRate) {
    random->fillRange(reinterpret_cast<quint32*>(second.data()), second.size() / 4);
    if (!encoder->write(second, error)) qFatal("Cannot encode: %s", qPrintable(error));
  }
  if (!encoder->finish(error)) qFatal("Cannot encode: %s", qPrintable(error));
}

void writeContent(const QDir& content, qint64 recordingBytes) {
  StandIn::writeEmptyContent(content);
  writeRecording(content.filePath("data/REC-LONG.m4a"), recordingBytes);
}

void downloadRecording(benchmark::State& state) {
  const qint64 recordingBytes = state.range(0) * 1024 * 1024;
  QTemporaryDir content;
  writeContent(QDir(content.path()), recordingBytes);
  const double recordingMiB = double(QFileInfo(content.filePath("data/REC-LONG.m4a")).size()) / (1024 * 1024);
  const StandIn server(content.path());
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));

  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    if (!StandIn::startGuideAndAwaitApproval([] { SettingsManager::shared()->setLanguages({{"en", "en"}}); })) {
      state.SkipWithError("The server link was not approved");
      break;
    }

    MainThreadWatch watch;
    const auto baseline = PeakMemory::statusMiB("VmRSS");
    const bool peakReset = PeakMemory::resetPeak();
    std::optional<DataRequestStatus> outcome;
    const auto start = std::chrono::steady_clock::now();
    watch.start();
    ServerDataRequest::create()->getMediaData("LONG", "SPEAK", MediaEntryData::MediaType::speak, "REC-LONG",
                                              [&](DataRequestStatus status, std::optional<QString>) {
                                                outcome = status;
                                              });
    QDeadlineTimer deadline(600000);
    while (!outcome && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.stop();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    if (outcome != DataRequestStatus::success) state.SkipWithError("The recording was not stored");
    const auto peak = PeakMemory::statusMiB("VmHWM");
    if (peakReset && baseline && peak) {
      state.counters["peak_added_MiB"] = *peak - *baseline;
      state.counters["peak_added_per_file_size"] = (*peak - *baseline) / recordingMiB;
    }
    state.counters["recording_MiB"] = recordingMiB;
    state.counters["longest_main_thread_block_ms"] = double(watch.longestBlockMs());
    SharedInstances::resetAll();
  }
}
BENCHMARK(downloadRecording)->Arg(50)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
