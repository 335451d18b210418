/*
 * Shows a map of local objects above a button that makes the map follow the user. loadView builds
 * the map and the button, then viewDidLoad collects the objects' places once and hands them to the
 * map with the filter. From there the map itself writes the chosen area into that filter, so
 * nothing has to be copied back.
 */
#include "ui/map/FilterMapViewController.h"

#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"
#include "ui/map/Map.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

std::shared_ptr<FilterMapViewController> FilterMapViewController::create() {
  return std::shared_ptr<FilterMapViewController>(new FilterMapViewController());
}

FilterMapViewController::~FilterMapViewController() {
  Log::print(QStringLiteral("*** deinit filter location map ***"));
}

QWidget* FilterMapViewController::loadView() {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _map = new Map(view);
  layout->addWidget(_map, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 8, 8, 8);
  _userLocationButton = new QPushButton(view);
  _userLocationButton->setIcon(QIcon::fromTheme(QStringLiteral("mark-location")));
  _userLocationButton->setAccessibleName(QStringLiteral("Follow my location"));
  _userLocationButton->setMinimumSize(44, 44);
  bottom->addWidget(_userLocationButton);
  bottom->addStretch(1);
  layout->addLayout(bottom);
  // The view is the connection's context, so the connection ends with it.
  QObject::connect(_userLocationButton, &QPushButton::clicked, view, [this] { userLocationButtonIsPressed(); });
  return view;
}

void FilterMapViewController::viewDidLoad() { showPlaces(); }

void FilterMapViewController::showPlaces() {
  std::vector<Map::MapLocationInfo> places;
  WorldLocalData::shared()->forEachObject(false, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    // An object of another kind casts to null and is skipped, like one without a location.
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(object);
    const auto area = local ? local->location() : std::nullopt;
    if (!area) return;
    Map::MapLocationInfo place;
    place.coordinate = QGeoCoordinate(area->latitude, area->longitude);
    place.objectId = local->objectId();
    places.push_back(place);
  });
  // There is no selection manager, as this map chooses an area and not objects. The filter goes in
  // as a shared pointer, so the map changes the presenter's instance.
  _map->setPlaces(Map::MapMode::filterData, std::move(places), nullptr, filter);
}

void FilterMapViewController::userLocationButtonIsPressed() { _map->setFollowsUser(true, true); }
