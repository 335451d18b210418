// How long the main thread is held when a new revision of a server object drops its media entries while the user
// has many own objects: every departing entry asks whether an own object still uses its files and hands what it
// showed over to the local copies that read through it.
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/MediaEntryServerData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"

#include "OffscreenBenchmarks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString departingObjectId = QStringLiteral("OBJ-MANY-ENTRIES");

void addOwnObjects(int count) {
  const auto world = WorldLocalData::shared();
  for (int index = 0; index < count; ++index) {
    const auto object = ObjectLocalData::create(ObjectData::ObjectClass::photo);
    object->mediaContainer()->addMediaEntry(MediaEntryLocalData::initNew(
        MediaEntryData::MediaType::speak, QStringLiteral("OWN-REC-%1").arg(index), QStringLiteral("OWN-TXT-%1").arg(index)));
    world->addObject(object);
  }
}

// The server object with its entries, and the user's local copy of it, whose entries read through them.
void addObjectWithEntries(int entries) {
  const auto serverObject = ObjectServerData::create(departingObjectId);
  for (int index = 0; index < entries; ++index) {
    serverObject->mediaContainer()->addMediaEntry(MediaEntryServerData::create(
        QStringLiteral("M%1").arg(index), QStringLiteral("TXT-%1").arg(index), QStringLiteral("REC-%1").arg(index)));
  }
  WorldServerData::shared()->addObject(serverObject);
  WorldLocalData::shared()->addObject(ObjectLocalData::createLocalCopy(serverObject));
}

void revisionDroppingEntries(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  const int count = static_cast<int>(state.range(0));
  addOwnObjects(count);
  for (auto _ : state) {
    addObjectWithEntries(count);
    const auto revision = ObjectServerData::create(departingObjectId);
    QElapsedTimer block;
    block.start();
    WorldServerData::shared()->addObject(revision);
    state.SetIterationTime(static_cast<double>(block.nsecsElapsed()) / 1e9);
  }
  state.counters["departing entries"] = count;
  state.counters["own objects"] = count;
}
BENCHMARK(revisionDroppingEntries)->Arg(500)->Arg(2000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Clearing the objects and switching the server remove many server objects at once, each with its entries.
void removingServerObjects(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  const int count = static_cast<int>(state.range(0));
  addOwnObjects(count);
  const auto world = WorldServerData::shared();
  for (auto _ : state) {
    QStringList objectIds;
    for (int index = 0; index < count; ++index) {
      const auto object = ObjectServerData::create(QStringLiteral("OBJ-%1").arg(index));
      object->mediaContainer()->addMediaEntry(MediaEntryServerData::create(
          QStringLiteral("M1"), QStringLiteral("TXT-%1").arg(index), QStringLiteral("REC-%1").arg(index)));
      world->addObject(object);
      objectIds.append(object->objectId());
    }
    QElapsedTimer block;
    block.start();
    world->removeObjects(objectIds);
    state.SetIterationTime(static_cast<double>(block.nsecsElapsed()) / 1e9);
  }
  state.counters["server objects"] = count;
  state.counters["own objects"] = count;
}
BENCHMARK(removingServerObjects)->Arg(2000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
