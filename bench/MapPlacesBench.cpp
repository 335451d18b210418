// What the user's objects cost on the map when there are ten thousand of them: handing the places over (every
// object looked up, its marker drawn and its activator pin found), one frame of a pan over the clustered
// markers, and a change of the selection that every marker follows.
#include "MapPanning.h"
#include "ui/map/Map.h"
#include "ui/map/MapWorld.h"
#include "ui/settings/SelectionManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Objects scattered over a city of about 20 by 20 km, each with one recorded activator beside it; the same ones
// on every run. They are made once: a benchmark's function runs again for every trial, and making the objects
// anew would replace ten thousand objects in the worlds each time, which checks every other object's
// activators for each one replaced and takes minutes.
const std::vector<Map::MapLocationInfo>& cityObjects(int count) {
  static std::map<int, std::vector<Map::MapLocationInfo>> made;
  std::vector<Map::MapLocationInfo>& places = made[count];
  if (!places.empty()) return places;
  MapWorld::prepare();
  for (const auto& at : MapPanning::cityCoordinates(count)) {
    const QString id = QStringLiteral("OBJ-%1").arg(places.size());
    MapWorld::localObject(id, at, {{id + "-SIGHT", at.atDistanceAndAzimuth(20, 200)}});
    places.push_back({at, id, {}});
  }
  return places;
}

std::shared_ptr<MapTileSource> noTiles() { return std::make_shared<MapTileSource>(QString(), QString(), QString()); }

void setPlaces(benchmark::State& state) {
  const auto& places = cityObjects(int(state.range(0)));
  Map map(noTiles());
  map.resize(430, 860);
  const auto manager = SelectionManager::create();
  for (auto _ : state) map.setPlaces(Map::MapMode::objectDataList, places, manager, nullptr);
  state.counters["annotations"] = double(map.annotations().size());
}
BENCHMARK(setPlaces)->Arg(10000)->Unit(benchmark::kMillisecond);

// One frame of a pan over the clustered markers, a third of them selected.
void panFrame(benchmark::State& state) {
  const auto& places = cityObjects(int(state.range(0)));
  Map map(noTiles());
  map.resize(430, 860);
  const auto manager = SelectionManager::create();
  manager->setMultiSelectionMode(true);
  for (int i = 0; i < int(places.size()); i += 3) manager->select(*places[size_t(i)].objectId, true, false);
  map.setPlaces(Map::MapMode::objectDataList, places, manager, nullptr);
  MapPanning::panFrames(state, map);
}
BENCHMARK(panFrame)->Args({10000, 12})->Args({10000, 15})->Unit(benchmark::kMillisecond);

// One object more is selected, and every marker hears of it.
void selectionChange(benchmark::State& state) {
  const auto& places = cityObjects(int(state.range(0)));
  Map map(noTiles());
  const auto manager = SelectionManager::create();
  map.setPlaces(Map::MapMode::objectDataList, places, manager, nullptr);
  size_t next = 0;
  for (auto _ : state) {
    manager->toggle(*places[next++ % places.size()].objectId);
    // The markers hear of the change on the main queue.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(selectionChange)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return MapPanning::runMapBenchmarks(argc, argv); }
