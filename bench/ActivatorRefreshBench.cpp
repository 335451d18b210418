// What one rebuild of the activator maps costs with many objects near the device: every location fix schedules one.
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "sensing/CameraManager.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"

#include "OffscreenBenchmarks.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void addLocatedObject(int index) {
  const QString id = QStringLiteral("OBJ-%1").arg(index);
  const QString area = QStringLiteral("lat:%1,lon:16.370000,rad:25.000000").arg(48.2 + index * 1e-6, 0, 'f', 6);
  const QJsonObject activator{{"activatorId", "L1"},
                              {"creationTime", 1000},
                              {"rank", QJsonValue()},
                              {"tags", QJsonObject{{"ActivatorType", "location"}, {"ObjectCoords", area}}}};
  const QJsonObject json{{"objectId", id},
                         {"serverRevision", 1},
                         {"creationTime", 1000},
                         {"rank", QJsonValue()},
                         {"tags", QJsonObject{{"ObjectCoords", area}}},
                         {"activators", QJsonObject{{"L1", activator}}},
                         {"mediaEntries", QJsonObject()}};
  auto object = ObjectServerData::create();
  object->decode(json, CodingContext::file());
  WorldServerData::shared()->addObject(object);
}

void refreshWithNearObjects(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
  const auto sensors = ReplayDeviceSensors::create(home.filePath("none.jsonl"));
  const auto positions = DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid);
  SharedInstance<DevicePositionManager>::replace(positions);
  const auto group = UserGroupServerData::initWithGroupId(QString());
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
  WorldServerData::shared()->groups()->insert(group);
  for (int index = 0; index < state.range(0); ++index) addLocatedObject(index);
  LocationFix fix;
  fix.latitude = 48.2;
  fix.longitude = 16.37;
  fix.horizontalAccuracy = 5;
  positions->didUpdateLocations({fix});
  const auto manager = PhysicalObjectsManager::shared();

  for (auto _ : state) manager->refreshActivators();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(refreshWithNearObjects)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
