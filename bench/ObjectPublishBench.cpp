// What the curator waits for when publishing an own object with twenty files to the content server over
// loopback: from the commit until the server has acknowledged every message, which carry the files. Ten files
// are one-minute spoken recordings at the recorder's settings, ten are pictures of a phone camera as the picture
// editor stores them. The counters give the files' size, how long the commit itself held the main thread and
// the main thread's longest block until the acknowledgement was handled, which the user feels as a frozen
// screen.
#include "AuthoringObjects.h"
#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "StandIn.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "server/ServerCommunicationManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace {

constexpr int recordingSeconds = 60;

// Every file is made once and copied into each run's home under a new id: making them takes longer than the
// publication.
QString copyOf(int index, const std::function<QString()>& make,
               const std::function<std::optional<QString>(const QString&)>& path) {
  static std::map<int, QByteArray> made;
  auto found = made.find(index);
  if (found == made.end()) found = made.emplace(index, *FileStore::read(*path(make()))).first;
  const QString fileId = AuthoringObjects::newFileId();
  AuthoringObjects::writeOrFail(*path(fileId), found->second);
  return fileId;
}

// Half of the files are recordings, half pictures; answers their size in MiB.
double addFiles(ObjectLocalData& object, int count) {
  using Kind = MediaEntryData::MediaType;
  qint64 bytes = 0;
  for (int index = 0; index < count; ++index) {
    const bool picture = index % 2 == 1;
    const QString fileId =
        picture ? copyOf(index, [index] { return AuthoringObjects::writePicture(index); },
                         &MediaEntryData::avatarImageFileURL)
                : copyOf(index, [] { return AuthoringObjects::writeRecording(recordingSeconds); },
                         &MediaEntryData::recordingFileURL);
    bytes += QFileInfo(*(picture ? MediaEntryData::avatarImageFileURL(fileId) : MediaEntryData::recordingFileURL(fileId)))
                 .size();
    AuthoringObjects::addEntry(object, picture ? Kind::avatar : Kind::speak, fileId, std::nullopt,
                               QStringLiteral("File %1").arg(index));
  }
  return double(bytes) / (1024 * 1024);
}

bool connectToServer() {
  return StandIn::startGuideAndAwaitApproval([] {
    AuthoringObjects::signInCurator();
    // As the application starts: an accepted object becomes the server copy of the local one.
    WorldLocalData::shared()->linkObjectsToServerWorld();
  });
}

void publishObjectWithFiles(benchmark::State& state) {
  QTemporaryDir content;
  StandIn::writeEmptyContent(QDir(content.path()));
  const StandIn server(content.path());
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));

  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    if (!connectToServer()) {
      state.SkipWithError("The server link was not approved");
      break;
    }
    const auto object = AuthoringObjects::newObject(QStringLiteral("Harbour crane"));
    const double filesMiB = addFiles(*object, int(state.range(0)));
    const auto link = ServerCommunicationManager::shared();

    MainThreadWatch watch;
    const auto start = std::chrono::steady_clock::now();
    watch.start();
    const auto result = link->commitChanges({object}, QStringLiteral("New in the harbour"));
    const std::chrono::duration<double, std::milli> commitCall = std::chrono::steady_clock::now() - start;
    QDeadlineTimer deadline(300000);
    while (result == ServerCommunicationManager::CommitResult::sent && !link->committingMessages().empty() &&
           !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    watch.stop();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    if (result != ServerCommunicationManager::CommitResult::sent || link->syncState(object) != 0)
      state.SkipWithError("The object was not published");
    state.counters["files_MiB"] = filesMiB;
    state.counters["commit_call_ms"] = commitCall.count();
    state.counters["longest_main_thread_block_ms"] = double(watch.longestBlockMs());
    SharedInstances::resetAll();
  }
}
BENCHMARK(publishObjectWithFiles)->Arg(20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
