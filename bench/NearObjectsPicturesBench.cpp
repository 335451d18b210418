// The home at a museum's scale: the sheet of objects near with 1,000 objects near, each with a camera frame (640x480)
// as its picture, and then one more arriving each second; the page of a hall with 500 children; and a walk through
// five halls of 100 children. Reported: the seconds until the tiles in sight are shown and until they show their
// pictures, the main thread's longest block meanwhile and while objects arrive or a child changes, the longest update,
// the memory the process grew by, and after the walk what the fifth hall keeps beyond the first.
#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "PictureFiles.h"
#include "core/CodingContext.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CollectionView.h"
#include "settings/SettingsManager.h"
#include "support/ClosedLoopbackPort.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectsNearByViewController.h"
#include "ui/preview/PreviewTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QScrollArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using NearObjects = PhysicalObjectsManager::NearObjects;

const QSize cameraFrame(640, 480);

// An object of the museum as the downloads leave it: its description and its picture, on the device.
QString addServerObject(const QString& prefix, int index) {
  const QString objectId = QStringLiteral("%1-%2").arg(prefix).arg(index, 4, 10, QLatin1Char('0'));
  const auto& pictures = PictureFiles::cameraPictures(cameraFrame);
  const QString fileId = PictureFiles::writePicture(pictures[size_t(index) % pictures.size()]);
  const QJsonObject picture{{"mediaId", "PIC"}, {"serverRevision", 1}, {"fileId", fileId}, {"creationTime", 1000},
                            {"rank", QJsonValue()}, {"tags", QJsonObject{{"MediaType", "avatar"}}}};
  auto object = ObjectServerData::create();
  object->decode(QJsonObject{{"objectId", objectId},
                             {"serverRevision", 1},
                             {"creationTime", 1000},
                             {"rank", QJsonValue()},
                             {"tags", QJsonObject{{"Description", QStringLiteral("Exhibit %1").arg(index)},
                                                  {"Comment", objectId},
                                                  {"AvatarMediaId", "PIC"}}},
                             {"activators", QJsonObject()},
                             {"mediaEntries", QJsonObject{{"PIC", picture}}}},
                 CodingContext::file());
  WorldServerData::shared()->addObject(object);
  return objectId;
}

QStringList addServerObjects(const QString& prefix, int count) {
  QStringList ids;
  for (int index = 0; index < count; ++index) ids << addServerObject(prefix, index);
  return ids;
}

// Whether the grid shows tiles and every tile in sight shows its picture.
bool tilesInSightShowPictures(const CollectionView& grid) {
  const auto shown = grid.visibleItems();
  return !shown.empty() && std::all_of(shown.begin(), shown.end(), [&](const IndexPath& item) {
    const auto* tile = static_cast<ObjectTileCell*>(grid.cellForItem(item));
    return tile && tile->hasImage();
  });
}

// What each screen reports first: when it was shown, when the tiles in sight showed their pictures, and the main
// thread's longest block until then.
void reportShown(benchmark::State& state, const std::string& shownCounter, double shown, double filled,
                 const MainThreadWatch& watch) {
  if (filled < 0) state.SkipWithError("The tiles in sight did not show their pictures");
  state.SetIterationTime(shown + std::max(0.0, filled));
  state.counters[shownCounter] = shown;
  state.counters["pictures_shown_s"] = filled;
  state.counters["fill_block_ms"] = double(watch.longestBlockMs());
}

void freshHome() {
  SharedInstances::resetAll();
  SettingsManager::shared()->setLanguages({{"en", "en"}});
  SettingsManager::shared()->setCurrentLanguageId("en");
}

void objectsNear(benchmark::State& state) {
  const int count = int(state.range(0));
  freshHome();
  NearObjects near;
  int next = 0;
  const auto arrive = [&] {
    const QString objectId = addServerObject(QStringLiteral("NEAR"), next);
    near.emplace(objectId, PhysicalObjectsManager::NearObjectInfo::create(objectId + "-AREA", next));
    ++next;
  };
  while (next < count) arrive();
  for (auto _ : state) {
    const double residentBefore = PictureFiles::residentMiB();
    const auto sheet = ObjectsNearByViewController::create();
    sheet->setNearObjectsSource([&near] { return near; });
    sheet->view()->resize(430, 860);
    sheet->view()->show();
    QCoreApplication::processEvents();
    CollectionView& grid = sheet->collectionView();

    MainThreadWatch watch;
    watch.start();
    QElapsedTimer reported;
    reported.start();
    sheet->updateTiles();
    const double shown = double(reported.nsecsElapsed()) / 1e9 +
                         PictureFiles::secondsUntil([&] { return !grid.visibleItems().empty(); });
    const double filled = PictureFiles::secondsUntil([&] { return tilesInSightShowPictures(grid); });
    watch.stop();

    // One object arrives each second, and the sheet hears of it as the preview tells it.
    MainThreadWatch arriving;
    arriving.start();
    qint64 longestUpdate = 0;
    for (int arrival = 0; arrival < 5; ++arrival) {
      arrive();
      QElapsedTimer update;
      update.start();
      sheet->updateTiles();
      longestUpdate = std::max(longestUpdate, update.elapsed());
      PictureFiles::secondsUntil([] { return false; }, 1);
    }
    arriving.stop();
    reportShown(state, "sheet_shown_s", shown, filled, watch);
    state.counters["arrivals_block_ms"] = double(arriving.longestBlockMs());
    state.counters["longest_update_ms"] = double(longestUpdate);
    state.counters["tile_widgets"] = grid.widgetCount();
    state.counters["memory_grown_MiB"] = PictureFiles::residentMiB() - residentBefore;
  }
}
BENCHMARK(objectsNear)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The page of a hall: the preview's table on screen, which shows the hall's children once it opens.
struct HallPage {
  HallPage() {
    table.window.resize(430, 860);
    QCoreApplication::processEvents();
  }
  void open(const QStringList& childIds) {
    auto section = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::childrenObject,
                                                      ObjectLocalData::create(ObjectData::ObjectClass::museum), model, true,
                                                      [](const QString&) { return true; });
    section->setIds(childIds);
    model->appendSection(section);
    table.table.reloadData();
  }
  CollectionView* grid() const {
    auto* children = dynamic_cast<ObjectChildrenCell*>(table.table.cellForRow({0, 0}));
    return children ? &children->collectionView() : nullptr;
  }
  bool filled() const { return grid() && tilesInSightShowPictures(*grid()); }

  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  PreviewTable table{model};
};

void hallChildren(benchmark::State& state) {
  freshHome();
  const QStringList childIds = addServerObjects(QStringLiteral("CHILD"), int(state.range(0)));
  for (auto _ : state) {
    const double residentBefore = PictureFiles::residentMiB();
    HallPage page;
    MainThreadWatch watch;
    watch.start();
    QElapsedTimer opened;
    opened.start();
    page.open(childIds);
    const double shown =
        double(opened.nsecsElapsed()) / 1e9 + PictureFiles::secondsUntil([&] { return page.grid() != nullptr; });
    const double filled = PictureFiles::secondsUntil([&] { return page.filled(); });
    watch.stop();

    // A child in sight is renamed, as a download of its new revision does.
    MainThreadWatch changing;
    changing.start();
    const auto child = WorldLocalData::shared()->findOrCreateLocalObject(childIds.at(1));
    child->setTagValue(TaggableData::descriptionKey, QStringLiteral("Renamed"));
    child->markChanged(false, false);
    PictureFiles::secondsUntil([] { return false; }, 0.5);
    changing.stop();
    reportShown(state, "page_shown_s", shown, filled, watch);
    state.counters["change_block_ms"] = double(changing.longestBlockMs());
    state.counters["tile_widgets"] = page.grid() ? page.grid()->widgetCount() : 0;
    state.counters["memory_grown_MiB"] = PictureFiles::residentMiB() - residentBefore;
  }
}
BENCHMARK(hallChildren)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The visitor walks through the halls one after the other; each page shows its hall's children.
void hallWalk(benchmark::State& state) {
  freshHome();
  const int halls = int(state.range(0));
  std::vector<QStringList> childIds;
  for (int hall = 0; hall < halls; ++hall)
    childIds.push_back(addServerObjects(QStringLiteral("HALL%1").arg(hall), int(state.range(1))));
  for (auto _ : state) {
    double afterFirst = 0;
    double longestFill = 0;
    for (int hall = 0; hall < halls; ++hall) {
      HallPage page;
      page.open(childIds[size_t(hall)]);
      longestFill = std::max(longestFill, PictureFiles::secondsUntil([&] { return page.filled(); }));
      if (hall == 0) afterFirst = PictureFiles::residentMiB();
    }
    QCoreApplication::processEvents();
    state.SetIterationTime(longestFill);
    state.counters["longest_fill_s"] = longestFill;
    state.counters["kept_beyond_first_hall_MiB"] = PictureFiles::residentMiB() - afterFirst;
  }
}
BENCHMARK(hallWalk)->Args({5, 100})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  // Nothing here needs a server: the link finds a port that refuses it.
  pointServersAtClosedPort();
  Animations::setEnabled(false);
  return runOffscreenBenchmarks(argc, argv);
}
