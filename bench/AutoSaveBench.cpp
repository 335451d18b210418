// The main thread's share of an automatic save in a world of thousands of objects, with the steps the application
// gives it: what one download batch brought (four new revisions of server objects and a group), an edit the author
// made to one of the own objects, and the accepted terms. The main thread finds what changed and encodes it; the
// background writer waits for the disk, each file's sync and its folder's, which the figures leave out. The figure
// to keep within 50 ms is the time of one save.
// The writer's own time is measured on a slow disk (each sync 20 ms longer, as a hard disk, an SD card or a USB stick
// takes): an edit of an own object saved right after a download of 1,000 objects must be on disk within 5 s.
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "core/AutoSave.h"
#include "core/CodingContext.h"
#include "core/FileStore.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"

#include "OffscreenBenchmarks.h"
#include "StandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// The demo's objects, as the server sends them: the pieces of the world.
QList<QJsonObject> demoObjects() {
  QList<QJsonObject> objects;
  const QDir folder(QStringLiteral(GUIDE_SOURCE_DIR "/demo/objects"));
  for (const QString& name : folder.entryList({"*.json"}, QDir::Files)) {
    const auto file = FileStore::read(folder.filePath(name)).value_or(QByteArray());
    objects.append(QJsonDocument::fromJson(file).object().value("object").toObject());
  }
  if (objects.isEmpty()) qFatal("No demo objects");
  return objects;
}

std::shared_ptr<ObjectServerData> serverObject(const QList<QJsonObject>& samples, int index, int revision) {
  QJsonObject json = samples[index % samples.size()];
  json.insert("objectId", QStringLiteral("OBJ-%1").arg(index));
  json.insert("revision", revision);
  const auto object = ObjectServerData::create();
  object->decode(json, CodingContext::serverMessage());
  return object;
}

// The application's shared parts on a home of its own against the stand-in, with the automatic save's steps, and a
// world of that many server objects, every fifth with an own copy that the author edited. Everything counts as
// written already (writing it all would take the disk minutes), so that a save writes only what the benchmark changes.
class SavedWorld {
 public:
  explicit SavedWorld(int count) : _samples(demoObjects()) {
    qputenv("GUIDE_HOME", _home.path().toUtf8());
    // Own copies look up the names of their places: not on a public service.
    qputenv("GUIDE_GEOCODER_URL", "");
    StandIn::writeEmptyContent(QDir(_content.path()));
    _server = std::make_unique<StandIn>(_content.path());
    qputenv("GUIDE_SOCKET_PORT", QByteArray::number(_server->port()));
    if (!StandIn::startGuideAndAwaitApproval()) qFatal("The stand-in did not approve the link");
    _delegate = std::make_unique<AppDelegate>(std::make_shared<AppServices>());
    for (int index = 0; index < count; ++index) {
      const auto object = serverObject(_samples, index, 1);
      WorldServerData::shared()->addObject(object);
      if (index % 5 != 0) continue;
      const auto copy = ObjectLocalData::createLocalCopy(object);
      copy->setTagValue(QStringLiteral("Comment"), QStringLiteral("Seen on the school trip"));
      WorldLocalData::shared()->addObject(copy);
    }
    for (const auto& world : {std::static_pointer_cast<WorldData>(WorldServerData::shared()),
                              std::static_pointer_cast<WorldData>(WorldLocalData::shared())}) {
      world->forEachObject(true, [](const std::shared_ptr<ObjectData>& object, bool&) { object->setSyncWithFile(true); });
    }
    AutoSave::shared()->saveChanges();
    FileStore::waitForBackgroundWrites();
  }
  ~SavedWorld() { SharedInstances::resetAll(); }

  // Runs the change, then times the save it calls for; the files are on disk before the next change.
  void measure(benchmark::State& state, const std::function<void(int round)>& change) {
    int round = 0;
    for (auto _ : state) {
      change(++round);
      QElapsedTimer save;
      save.start();
      AutoSave::shared()->saveChanges();
      state.SetIterationTime(static_cast<double>(save.nsecsElapsed()) / 1e9);
      FileStore::waitForBackgroundWrites();
    }
  }

  const QList<QJsonObject>& samples() const { return _samples; }

 private:
  QTemporaryDir _home;
  QTemporaryDir _content;
  std::unique_ptr<StandIn> _server;
  std::unique_ptr<AppDelegate> _delegate;
  QList<QJsonObject> _samples;
};

void downloadBatch(benchmark::State& state) {
  SavedWorld world(static_cast<int>(state.range(0)));
  world.measure(state, [&world](int round) {
    for (int index = 0; index < 4; ++index)
      WorldServerData::shared()->addObject(serverObject(world.samples(), round * 4 + index, round + 1));
    const auto groups = WorldServerData::shared()->groups();
    groups->insert(UserGroupServerData::initWithGroupId(QStringLiteral("GROUP-%1").arg(round)));
  });
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(downloadBatch)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void authorsEdit(benchmark::State& state) {
  SavedWorld world(static_cast<int>(state.range(0)));
  world.measure(state, [](int round) {
    const auto copy = WorldLocalData::shared()->findObject(QStringLiteral("OBJ-%1").arg(round * 5));
    copy->setTagValue(QStringLiteral("Comment"), QStringLiteral("Seen again, round %1").arg(round));
    if (copy->isSyncWithFile()) qFatal("The edit changed nothing");
  });
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(authorsEdit)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Read past the store, which would wait for the writer: the bench asks what the disk holds.
bool fileHolds(const QString& path, const QByteArray& text) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

void editBehindDownloadOnSlowDisk(benchmark::State& state) {
  SavedWorld world(1000);
  FileStore::setExtraSyncTime(std::chrono::milliseconds(20));
  int round = 0;
  double downloadSeconds = 0;
  for (auto _ : state) {
    ++round;
    QElapsedTimer download;
    download.start();
    for (int index = 0; index < 1000; ++index)
      WorldServerData::shared()->addObject(serverObject(world.samples(), index, round + 1));
    AutoSave::shared()->saveChanges();
    const auto copy = WorldLocalData::shared()->findObject(QStringLiteral("OBJ-%1").arg(5 * (round % 200)));
    const QString comment = QStringLiteral("Edited behind the download, round %1").arg(round);
    copy->setTagValue(QStringLiteral("Comment"), comment);
    QElapsedTimer edit;
    edit.start();
    AutoSave::shared()->saveChanges();
    while (!fileHolds(*copy->filePath(), comment.toUtf8())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.SetIterationTime(static_cast<double>(edit.nsecsElapsed()) / 1e9);
    FileStore::waitForBackgroundWrites();
    downloadSeconds += static_cast<double>(download.nsecsElapsed()) / 1e9;
  }
  FileStore::setExtraSyncTime(std::chrono::milliseconds(0));
  state.counters["downloadWrittenSeconds"] = downloadSeconds / round;
}
BENCHMARK(editBehindDownloadOnSlowDisk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void acceptedTerms(benchmark::State& state) {
  SavedWorld world(static_cast<int>(state.range(0)));
  world.measure(state, [](int round) {
    SettingsManager::shared()->setConfirmedLicenseVersion(QStringLiteral("1.%1").arg(round));
  });
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(acceptedTerms)->Arg(5000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
