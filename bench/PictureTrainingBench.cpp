// A first start on a device that holds the pictures of a museum but none of their models: every picture is trained
// while the guide runs. Measures how long until every picture is searched for, how many cores the training kept busy,
// the rebuild that asks for the models and the main thread's longest gap after it while they are built, which a
// visitor would feel as a frozen screen. With GUIDE_BENCH_SMOKE set (the benchmarks' smoke run) 100 pictures are
// trained.
#include "model/ActivatorData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"

#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

QJsonObject pictureAcquisition() {
  QJsonObject json;
  ActivatorData::AcquisitionData::create(*CameraViewInfo::create()->acquisitionInfo(), TestPictures::pictureCenter,
                                         TestPictures::focusRadius)
      ->encode(json);
  return json;
}

// A server object with one picture, whose file is on the device and whose model is not.
void addPictureObject(int index, const QJsonObject& acquisition) {
  const QString activatorId = QStringLiteral("PICTURE-%1").arg(index);
  TestPictures::picture(std::uint64_t(index + 1)).save(*ActivatorData::sightImageURL(activatorId), "JPG", 50);
  const QJsonObject activator{{"activatorId", activatorId},
                              {"creationTime", 1000},
                              {"rank", QJsonValue()},
                              {"tags", QJsonObject{{"ActivatorType", "sight"}}},
                              {"acquisitionData", acquisition}};
  const QJsonObject json{{"objectId", QStringLiteral("OBJ-%1").arg(index)},
                         {"serverRevision", 1},
                         {"creationTime", 1000},
                         {"rank", QJsonValue()},
                         {"tags", QJsonObject()},
                         {"activators", QJsonObject{{activatorId, activator}}},
                         {"mediaEntries", QJsonObject()}};
  auto object = ObjectServerData::create();
  object->decode(json, CodingContext::file());
  WorldServerData::shared()->addObject(object);
}

double processorSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// The device knows no place, so every picture it holds is searched for by sight alone and trained at once.
void firstStartTraining(benchmark::State& state) {
  const int pictures = int(state.range(0));
  double longestGapMs = 0;
  double rebuildMs = 0;
  double busyCores = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    const auto sensors = ReplayDeviceSensors::create(home.filePath("none.jsonl"));
    SharedInstance<DevicePositionManager>::replace(
        DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
    const auto group = UserGroupServerData::initWithGroupId(QString());
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    WorldServerData::shared()->groups()->insert(group);
    const QJsonObject acquisition = pictureAcquisition();
    for (int index = 0; index < pictures; ++index) addPictureObject(index, acquisition);
    const auto manager = PhysicalObjectsManager::shared();
    QCoreApplication::processEvents();
    state.ResumeTiming();

    const double processorStart = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer rebuild;
    rebuild.start();
    manager->refreshActivators();
    rebuildMs = double(rebuild.nsecsElapsed()) * 1e-6;
    MainThreadWatch watch;
    watch.start();
    while (manager->visualRecoActivatorIds().size() < pictures)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.stop();
    busyCores = (processorSeconds() - processorStart) / (double(wall.nsecsElapsed()) * 1e-9);
    longestGapMs = std::max(longestGapMs, double(watch.longestBlockMs()));

    state.PauseTiming();
    manager->waitForModelsInPreparation();
    SharedInstances::resetAll();
    while (!ModelImageDetector::pictureModels().empty())
      ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().begin()->first));
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["cores"] = QThread::idealThreadCount();
  state.counters["busy_cores"] = busyCores;
  state.counters["first_rebuild_ms"] = rebuildMs;
  state.counters["longest_main_gap_ms"] = longestGapMs;
  state.SetItemsProcessed(state.iterations() * pictures);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // The smoke run of the benchmarks only shows that the training gets as far as its figures.
  benchmark::RegisterBenchmark("firstStartTraining", firstStartTraining)
      ->ArgName("pictures")
      ->Arg(qEnvironmentVariableIsSet("GUIDE_BENCH_SMOKE") ? 100 : 1000)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  return runBenchmarks(argc, argv);
}
