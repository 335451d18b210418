#include "model/FilterData.h"
#include "model/LocationArea.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/map/MapProjection.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "sensing/DevicePositionManager.h"
#include "support/UserGestures.h"
#include "ui/map/FilterMapViewController.h"
#include "ui/map/Map.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/map/ObjectsMapView.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/ownobjects/FilterView.h"
#include "ui/ownobjects/ObjectsTabBar.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace map_location_button_test {

namespace {

const QGeoCoordinate visitor(52.52, 13.405);
const QGeoCoordinate walkedOn = visitor.atDistanceAndAzimuth(120, 0);

QString locationLine(double time, const QGeoCoordinate& at) {
  return QStringLiteral(R"({"t": %1, "location": {"latitude": %2, "longitude": %3, "altitude": 40, )"
                        R"("horizontalAccuracy": 5, "verticalAccuracy": 3}})")
      .arg(time)
      .arg(at.latitude(), 0, 'f', 8)
      .arg(at.longitude(), 0, 'f', 8);
}

// A map with its location button, as a screen shows it.
struct ShownMap {
  Map* map = nullptr;
  QPushButton* locationButton = nullptr;
};

// The maps of the guide on the home's navigation, each opened as its screen opens it, with a visitor whose device
// knows where it stands and then walks on.
class MapLocationButtonTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  void SetUp() override {
    TagEditorFixture::SetUp();
    QFile script(home.filePath("walk.jsonl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write((locationLine(0, visitor) + "\n" + locationLine(1, walkedOn) + "\n").toUtf8());
    script.close();
  }
  void TearDown() override {
    ObjectEditorFixture<TagEditorFixture>::TearDown();
    SharedInstance<DevicePositionManager>::reset();
  }

  // The cases of the table open their maps through these.
 public:
  // The device stands where the visitor does; the walk on is still to come.
  void locateVisitor() {
    sensors = ReplayDeviceSensors::create(home.filePath("walk.jsonl"));
    SharedInstance<DevicePositionManager>::replace(
        DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
    sensors->deliverUntil(0);
  }
  // The own-objects screen, on the tab the visitor taps.
  std::shared_ptr<WorldDataViewController> ownObjectsOn(WorldDataViewModel::TabIndex tab) {
    const auto screen = WorldDataViewController::create();
    push(screen, Window::smallestSize);
    auto* bar = screen->tabBar()->collectionView();
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, {}, bar->frameForItem({0, int(tab)}).center());
    drainMainQueue();
    EXPECT_EQ(screen->currentTab(), tab);
    return screen;
  }
  ShownMap ownObjectsMapTab() {
    const auto screen = ownObjectsOn(WorldDataViewModel::TabIndex::map);
    auto* tab = static_cast<ObjectsMapView*>(screen->tabView(WorldDataViewModel::TabIndex::map));
    return {tab->map(), tab->locationButton()};
  }
  ShownMap filterMap() {
    const auto screen = ownObjectsOn(WorldDataViewModel::TabIndex::filter);
    auto& filterTab = *static_cast<FilterView*>(screen->tabView(WorldDataViewModel::TabIndex::filter));
    const auto& sections = filterTab.tableDataSource()->displayedSections();
    const auto place = std::find(sections.begin(), sections.end(), FilterData::FilterType::location);
    UserGestures::tapRow(*filterTab.table(), {static_cast<int>(place - sections.begin()), 0});
    const auto map = std::dynamic_pointer_cast<FilterMapViewController>(navigation->topViewController());
    if (!map) return {};
    return {map->map(), map->userLocationButton()};
  }
  // The editor of a place a few metres across, far from the visitor, opened from its object's place row.
  ShownMap placeEditor() {
    const QGeoCoordinate far = visitor.atDistanceAndAzimuth(30000, 90);
    const auto object = own("PLACED", {{"ObjectCoords", LocationArea{far.latitude(), far.longitude(), 8}.tagText()}});
    const auto editor = ObjectTabBarController::create(object);
    push(editor, Window::smallestSize);
    const auto& data = *std::static_pointer_cast<ObjectDataViewController>(editor->viewControllers().front());
    UserGestures::tapRow(*data.tagTable(), {indexOf(*data.taggableDataSource(), Section::locationSection), 0});
    const auto map = std::dynamic_pointer_cast<ObjectMapViewController>(navigation->topViewController());
    if (!map) return {};
    return {map->map(), map->locationButton()};
  }

  std::shared_ptr<ReplayDeviceSensors> sensors;

 protected:
  TemporaryHome home;
};

}  // namespace

// However a map opened, its location button shows the visitor's surroundings: a street-level map a few hundred
// metres to two kilometres across, centred on them, which then follows them as they walk on.
TEST_F(MapLocationButtonTest, TheLocationButtonShowsTheVisitorsSurroundingsAtStreetLevelThenFollows) {
  const std::vector<std::pair<const char*, std::function<ShownMap(MapLocationButtonTest&)>>> maps{
      {"the own objects' map tab", &MapLocationButtonTest::ownObjectsMapTab},
      {"the own objects' filter map", &MapLocationButtonTest::filterMap},
      {"the place editor", &MapLocationButtonTest::placeEditor},
  };
  for (const auto& [name, open] : maps) {
    SCOPED_TRACE(name);
    locateVisitor();
    const ShownMap shown = open(*this);
    ASSERT_NE(shown.map, nullptr);
    ASSERT_TRUE(shown.map->isVisible());
    ASSERT_TRUE(waitUntil([&] { return shown.map->userLocation() == visitor; }));

    QTest::mouseClick(shown.locationButton, Qt::LeftButton);
    EXPECT_LT(shown.map->center().distanceTo(visitor), 1);
    const double across = std::min(shown.map->width(), shown.map->height()) *
                          MapProjection::metersPerPixel(visitor.latitude(), shown.map->zoomLevel());
    EXPECT_GE(across, 300);
    EXPECT_LE(across, 2000);

    sensors->deliverUntil(1);
    EXPECT_TRUE(waitUntil([&] { return shown.map->center().distanceTo(walkedOn) < 1; })) << "the map follows";
  }
}

}  // namespace map_location_button_test
