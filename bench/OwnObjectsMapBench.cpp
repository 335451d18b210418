// The own-objects screen of an author whose objects have pictures: 2,000 objects with camera frames (640x480), and
// 50 with photos of 8 megapixels (3264x2448). The screen is pushed as the home's history button pushes it and opens on
// its list; then the map tab is tapped and its markers fill in. Reported: the seconds from the push to the screen on
// screen and from the tap to the map on screen, the main thread's longest block while each press is handled and while
// the pictures fill in, the seconds until every marker shows its picture, and how much the process grew meanwhile.
#include "MainThreadWatch.h"
#include "MapPanning.h"
#include "PictureFiles.h"
#include "model/LocationArea.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ClosedLoopbackPort.h"
#include "ui/map/Map.h"
#include "ui/map/ObjectAnnotationView.h"
#include "ui/map/ObjectsMapView.h"
#include "ui/ownobjects/ObjectsTabBar.h"
#include "ui/ownobjects/OwnObjectsWorld.h"
#include "ui/ownobjects/WorldDataViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// The author's objects, spread over a city, each with a picture file of its own.
void makeObjects(int count, QSize pictureSize) {
  SharedInstances::resetAll();
  OwnObjectsWorld::signIn();
  const auto& pictures = PictureFiles::cameraPictures(pictureSize);
  const auto places = MapPanning::cityCoordinates(count);
  for (int index = 0; index < count; ++index) {
    const auto object = OwnObjectsWorld::newObject(QStringLiteral("Piece %1").arg(index), index % 997);
    const QGeoCoordinate& at = places[size_t(index)];
    object->setTagValue(ObjectLocalData::objectCoordsTag, LocationArea{at.latitude(), at.longitude(), 10}.tagText());
    const QString fileId = PictureFiles::writePicture(pictures[size_t(index) % pictures.size()]);
    const auto entry = AuthoringObjects::addEntry(*object, MediaEntryData::MediaType::avatar, fileId, std::nullopt,
                                                  QStringLiteral("Picture"));
    object->setTagValue(ObjectData::avatarMediaIdTag, entry->mediaId());
  }
}

int markersWithPicture(const Map& map) {
  return int(std::count_if(map.annotations().begin(), map.annotations().end(), [](const MapAnnotation& marker) {
    return marker.image.width() == int(ObjectAnnotationView::pictureWidth);
  }));
}

void ownObjectsWithPictures(benchmark::State& state) {
  const int count = int(state.range(0));
  const QSize pictureSize(int(state.range(1)), int(state.range(1)) * 3 / 4);
  makeObjects(count, pictureSize);
  for (auto _ : state) {
    const double residentBefore = PictureFiles::residentMiB();
    const double peakBefore = PictureFiles::peakMiB();
    Window window;
    const auto navigation = NavigationController::create(std::make_shared<ViewController>());
    window.setRootViewController(navigation);
    window.resize(Window::openingSize);
    window.show();
    QCoreApplication::processEvents();
    const auto screen = WorldDataViewController::create();

    MainThreadWatch pressWatch;
    pressWatch.start();
    QElapsedTimer pressed;
    pressed.start();
    navigation->pushViewController(screen, false);
    const double opened = double(pressed.nsecsElapsed()) / 1e9 +
                          PictureFiles::secondsUntil([&] { return screen->view()->isVisible(); });
    QCoreApplication::processEvents();
    pressWatch.stop();

    MainThreadWatch tapWatch;
    tapWatch.start();
    pressed.restart();
    CollectionView& tabs = *screen->tabBar()->collectionView();
    tabs.selectItem({0, 1});
    auto* mapTab = static_cast<ObjectsMapView*>(screen->tabView(WorldDataViewController::TabIndex::map));
    const double mapShown = double(pressed.nsecsElapsed()) / 1e9 +
                            PictureFiles::secondsUntil([&] { return mapTab && mapTab->map()->isVisible(); });
    QCoreApplication::processEvents();
    tapWatch.stop();

    MainThreadWatch fillWatch;
    fillWatch.start();
    const double filled = PictureFiles::secondsUntil([&] { return markersWithPicture(*mapTab->map()) == count; });
    fillWatch.stop();
    if (filled < 0) state.SkipWithError("The markers did not all show their pictures");
    state.SetIterationTime(opened + mapShown + std::max(0.0, filled));
    state.counters["screen_shown_s"] = opened;
    state.counters["map_shown_s"] = mapShown;
    state.counters["push_block_ms"] = double(pressWatch.longestBlockMs());
    state.counters["tap_block_ms"] = double(tapWatch.longestBlockMs());
    state.counters["fill_block_ms"] = double(fillWatch.longestBlockMs());
    state.counters["markers_filled_s"] = filled;
    state.counters["memory_grown_MiB"] = PictureFiles::residentMiB() - residentBefore;
    state.counters["peak_grown_MiB"] = PictureFiles::peakMiB() - peakBefore;
    navigation->popViewController(false);
  }
}
BENCHMARK(ownObjectsWithPictures)
    ->Args({2000, 640})
    ->Args({50, 3264})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Nothing here needs a server: the link finds a port that refuses it.
  pointServersAtClosedPort();
  return MapPanning::runMapBenchmarks(argc, argv);
}
