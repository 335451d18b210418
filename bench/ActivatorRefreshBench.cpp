// What one rebuild of the activator maps costs with many objects near the device: every location fix schedules one.
// Also the main thread's longest block when the visitor switches one of a city's 300 groups off in the playing filter,
// with 10,000 objects held (the time of each case is that block).
#include "model/LocationArea.h"
#include "model/ObjectServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/PictureAcquisitionJson.h"
#include "settings/SettingsManager.h"

#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "SensingHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// Places each object 0.000001 degrees, about 0.11 m, north of the one before, so index 999 lies
// about 111 m from the start. The step equals the last of the six printed decimals; fewer decimals
// would put neighbours on the same spot.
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
  const SensingHome home;
  for (int index = 0; index < state.range(0); ++index) addLocatedObject(index);
  // The device stands on the place of object 0, with the objects already in the world.
  home.standAt(48.2, 16.37, 5);
  const auto manager = PhysicalObjectsManager::shared();

  // Calls the rebuild directly, so the time holds no wait for a scheduled one.
  for (auto _ : state) manager->refreshActivators();
  // Counts every object once per rebuild, so the reported rate is objects per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(refreshWithNearObjects)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr int cityGroups = 300;
constexpr double cityLatitude = 48.2;
constexpr double cityLongitude = 11.6;

// Wraps around, so that any object index gives a valid group: 307 falls into GROUP-7 again. With
// 10,000 objects, groups 0 to 99 hold 34 each and the rest 33.
QString cityGroupId(int index) { return QStringLiteral("GROUP-%1").arg(index % cityGroups); }

// Object i of the city, spread over about 3 km, in one of the city's groups; every one with a place and a text, every
// fourth with a trained picture whose file has not come yet, every tenth with a code.
QJsonObject cityObject(int index, const QJsonObject& acquisition) {
  const QString id = QStringLiteral("OBJ-%1").arg(index, 5, 10, QLatin1Char('0'));
  // The last two digits of the index choose the step north (about 33 m), the hundreds the step
  // east (about 30 m). Object 1234 goes 34 steps north and 12 east, to 48.2102, 11.6048. From
  // index 10,000 on, places would repeat.
  const QString area =
      LocationArea{cityLatitude + (index % 100) * 0.0003, cityLongitude + (index / 100 % 100) * 0.0004, 25}.tagText();
  QJsonObject activators{{"L-" + id, QJsonObject{{"activatorId", "L-" + id},
                                                  {"creationTime", QJsonValue()},
                                                  {"rank", QJsonValue()},
                                                  {"tags", QJsonObject{{"ActivatorType", "location"},
                                                                       {"ObjectCoords", area}}}}}};
  // The two conditions are independent: object 20 gets all three activators, object 4 no code and
  // object 10 no picture. The prefixes L, S and C keep the keys apart.
  if (index % 4 == 0) {
    activators.insert("S-" + id, QJsonObject{{"activatorId", "S-" + id}, {"acquisitionData", acquisition},
                                             {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                                             {"tags", QJsonObject{{"ActivatorType", "sight"}}}});
  }
  if (index % 10 == 0) {
    activators.insert("C-" + id, QJsonObject{{"activatorId", "C-" + id}, {"creationTime", QJsonValue()},
                                             {"rank", QJsonValue()},
                                             {"tags", QJsonObject{{"ActivatorType", "code"}, {"ForeignCode", id}}}});
  }
  const QJsonObject entry{{"mediaId", "M-" + id},
                          {"textFileId", "TXT-" + id},
                          {"creationTime", QJsonValue()},
                          {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}};
  return {{"objectId", id},
          {"creationTime", QJsonValue()},
          {"rank", QJsonValue()},
          {"tags", QJsonObject{{"UserGroupId", cityGroupId(index)}, {"ObjectCoords", area}}},
          {"activators", activators},
          {"mediaEntries", QJsonObject{{"M-" + id, entry}}}};
}

// Keeps turning the event loop for at least the given time. The clock is read only between turns,
// so one long handler makes the call run over.
void runMainQueue(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The visitor stands in the city; each iteration switches one group off, and on again outside the timing.
void groupSwitchedOff(benchmark::State& state) {
  SharedInstances::resetAll();
  QStringList groupIds;
  for (int index = 0; index < cityGroups; ++index) groupIds.append(cityGroupId(index));
  const SensingHome home(groupIds);
  SettingsManager::shared()->setLanguages({{"en", "en"}});
  SettingsManager::shared()->setCurrentLanguageId("en");
  const auto acquisition = pictureAcquisitionJson(cityLatitude, cityLongitude);
  for (int index = 0; index < state.range(0); ++index) {
    auto object = ObjectServerData::create();
    object->decode(cityObject(index, acquisition), CodingContext::serverMessage());
    // The city's JSON has no revision, unlike that of addLocatedObject, so it is set after
    // decoding.
    object->setServerRevision(1);
    WorldServerData::shared()->addObject(object);
  }
  home.standAt(cityLatitude, cityLongitude, 5);
  const auto manager = PhysicalObjectsManager::shared();
  // The first rebuild and the work it queues are done before the timing, or they would count in
  // the first round's block.
  manager->refreshActivators();
  runMainQueue(200);
  const auto filter = SettingsManager::shared()->playingFilter();
  qint64 longestBlockMs = 0;
  int round = 0;
  for (auto _ : state) {
    // Five rounds take groups 7 to 11, a different one each time, with 34 objects each.
    const QString groupId = cityGroupId(7 + round++);
    MainThreadWatch watch;
    // Watching starts before the switch, so both the work done inside the call and the work it
    // leaves in the queue count.
    watch.start();
    filter->setGroupEnabled(groupId, false);
    runMainQueue(150);
    watch.stop();
    // Manual time is given in seconds: a block of 12 ms becomes 0.012. The benchmark reports the
    // mean of the rounds, the counter below their maximum.
    state.SetIterationTime(double(watch.longestBlockMs()) / 1000);
    longestBlockMs = std::max(longestBlockMs, watch.longestBlockMs());
    filter->setGroupEnabled(groupId, true);
    // Lets the work of switching on run out here, or it would fall into the next round's watch.
    runMainQueue(150);
  }
  state.counters["longest_main_block_ms"] = double(longestBlockMs);
  SharedInstances::resetAll();
}
// The count is fixed because each round lasts at least 300 ms but reports only its longest block;
// the library would otherwise add rounds until the reported times sufficed.
BENCHMARK(groupSwitchedOff)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
