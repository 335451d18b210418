/*
 * Builds the map tab, turns the filtered local objects into markers and hands the map's events on.
 * setUp needs the selection manager and the filter in place, since it reads both, though either
 * may be null. reloadData computes the markers and the shown ids together, so the two agree.
 * Events come from the map through MapEvents to the view, which opens an object through its own
 * delegate or builds the alert whose action writes a cluster's circle into the filter.
 */
#include "ui/map/ObjectsMapView.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"
#include "platform/ui/SegmentedControl.h"
#include "ui/map/Map.h"
#include "ui/map/ObjectsMapViewDelegate.h"
#include "ui/settings/SelectionManager.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object's own place wins; without one its master's is used, a single step up and no further.
std::optional<LocationArea> placeOf(const ObjectData& object) {
  if (auto area = object.location()) return area;
  if (const auto master = std::dynamic_pointer_cast<const ObjectData>(object.master())) return master->location();
  return std::nullopt;
}

}  // namespace

ObjectsMapView::ObjectsMapView(QWidget* parent) : ObjectViewBase(parent), _mapEvents(std::make_shared<MapEvents>(*this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(8, 8, 8, 8);
  _segmentedControl = new SegmentedControl(3, this);
  _locationButton = new QPushButton(this);
  _locationButton->setIcon(QIcon::fromTheme(QStringLiteral("mark-location")));
  _locationButton->setAccessibleName(QStringLiteral("Follow my location"));
  top->addWidget(_segmentedControl, 1);
  top->addWidget(_locationButton);
  layout->addLayout(top);
  _map = new Map(this);
  layout->addWidget(_map, 1);
  connect(_segmentedControl, &SegmentedControl::valueChanged, this, [this](int segment) { applyMapType(segment); });
  connect(_locationButton, &QPushButton::clicked, this, [this] { locationButtonIsPressed(); });
}

// The map is a child widget, which Qt deletes only in the base class destructor, after this view's
// members are gone. It therefore loses its selection and its delegate here, while the view is
// still whole.
ObjectsMapView::~ObjectsMapView() {
  if (_map) {
    _map->deselect();
    _map->setMapDelegate({});
    _map = nullptr;
  }
  Log::print(QStringLiteral("*** Deinit ObjectsMapView ***"));
}

void ObjectsMapView::setUp() {
  reloadData();
  _segmentedControl->setTitleForSegment(localizedString(QStringLiteral("mapType"), QStringLiteral("Map")), 0);
  _segmentedControl->setTitleForSegment(localizedString(QStringLiteral("satelliteType"), QStringLiteral("Map")), 1);
  _segmentedControl->setTitleForSegment(localizedString(QStringLiteral("hybridType"), QStringLiteral("Map")), 2);
  // Three states: no value without a selection manager, otherwise whether it is in multiple
  // selection.
  setMapSelectionStyle(selectionManager ? std::optional<bool>(selectionManager->multiSelectionMode()) : std::nullopt);
  // Attached last, so the markers and the selection style are in place before events can arrive
  // through the delegate.
  _map->setMapDelegate(_mapEvents);
}

void ObjectsMapView::setMapSelectionStyle(std::optional<bool> multiple) {
  const auto previous = _map->isMultipleSelectionEnabled();
  _map->setMultipleSelectionEnabled(multiple);
  // Setting the same style again keeps what is selected on the map; only a real change clears it.
  if (previous != multiple) _map->clearSelection();
}

void ObjectsMapView::reloadData() {
  std::vector<Map::MapLocationInfo> places;
  _shownObjectIds.clear();
  if (filter) {
    // Markers show every matching object wherever it lies; the filter's place only narrows the pins.
    const auto anywhere = filter->makeFlattenedCopy();
    // The place is dropped from the copy alone: the screen's filter keeps its own and goes to the
    // map below.
    anywhere->setLocationArea(std::nullopt);
    // A filter that lets disabled objects through shows the ones the user marked for deletion as well: they
    // are still on the device, waiting to be published.
    const bool includeDeleted = !anywhere->enabledOnly();
    WorldLocalData::shared()->forEachObject(includeDeleted, [&](const std::shared_ptr<ObjectData>& object, bool&) {
      const auto score = object->filterScore(*anywhere, true).score;
      // An object without a score stays; only a score of 0 or less drops it.
      if (score && *score <= 0) return;
      const auto area = placeOf(*object);
      // An object with no place gets no marker and is also left out of the shown ids.
      if (!area) return;
      Map::MapLocationInfo place;
      place.coordinate = QGeoCoordinate(area->latitude, area->longitude);
      place.objectId = object->objectId();
      _shownObjectIds.insert(object->objectId());
      places.push_back(place);
    });
  }
  // Without a filter the list is empty, and the map is still told so, which replaces the places it
  // was given before.
  _map->setPlaces(Map::MapMode::objectDataList, places, selectionManager, filter);
}

// The map's style changes before the shared selection is cleared; a manager with nothing selected
// is left alone.
void ObjectsMapView::setMultiSelectionMode(bool enabled) {
  setMapSelectionStyle(enabled);
  if (selectionManager && !selectionManager->selectedIds().isEmpty()) selectionManager->clear();
}

void ObjectsMapView::didReceiveMemoryWarning() { _map->refreshAnnotations(); }

void ObjectsMapView::applyMapType(int segment) {
  switch (segment) {
    case 0: _map->setMapType(MapView::MapType::standard); break;
    case 1: _map->setMapType(MapView::MapType::satellite); break;
    case 2: _map->setMapType(MapView::MapType::hybrid); break;
    default: break;
  }
}

void ObjectsMapView::locationButtonIsPressed() { _map->setFollowsUser(true, true); }

// The object is remembered weakly even when there is no delegate to open it; a null object opens
// nothing.
void ObjectsMapView::didSelectObject(const std::shared_ptr<ObjectLocalData>& object) {
  _lastClickedObject = object;
  const auto receiver = delegate.lock();
  if (object && receiver) receiver->openObjects({object});
}

std::shared_ptr<SequencedAlert> ObjectsMapView::makeClusterFilterAlert(double latitude, double longitude, double radius) {
  using Action = SequencedAlert::Action;
  const auto alert = SequencedAlert::alertControllerWithTitle(
      QString(), localizedString(QStringLiteral("mapFilterAlertSheetMessage"), QStringLiteral("ObjectDataView")),
      SequencedAlert::Style::actionSheet);
  // The alert can outlive the view: the guarded pointer turns null then and the action does
  // nothing. The circle is captured by value.
  const QPointer<ObjectsMapView> self(this);
  alert->addAction(Action::create(localizedString(QStringLiteral("setClusterAsFilter"), QStringLiteral("ObjectDataView")),
                                  Action::Style::defaultStyle, [self, latitude, longitude, radius] {
                                    if (self) self->applyClusterFilter(latitude, longitude, radius);
                                  }));
  alert->addAction(Action::create(localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")),
                                  Action::Style::cancel, {}));
  return alert;
}

// Both forwards test the guarded pointer, since a holder of this shared object may call it after
// the view is gone.
void ObjectsMapView::MapEvents::didSelectObject(const std::shared_ptr<ObjectLocalData>& object) {
  if (_view) _view->didSelectObject(object);
}

std::shared_ptr<SequencedAlert> ObjectsMapView::MapEvents::makeClusterFilterAlert(double latitude, double longitude,
                                                                                double radius) {
  return _view ? _view->makeClusterFilterAlert(latitude, longitude, radius) : nullptr;
}

// Changes the filter and nothing else: the markers are not reloaded here, and without a filter the
// call has no effect.
void ObjectsMapView::applyClusterFilter(double latitude, double longitude, double radius) {
  if (filter) filter->setLocationArea(LocationArea{latitude, longitude, radius});
}
