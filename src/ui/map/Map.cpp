/*
 * Shows objects, activator pins and plain places as clustered markers, in modes for choosing
 * objects, editing one place or choosing a filter's area. setPlaces sets the mode and turns its
 * input into annotations, which become markers that refer back to them by index. Taps come back
 * through didSelect, which changes the shared selection and may open a call-out or queue an alert.
 * In filter mode each movement starts a timer, and the area is written into the filter once the
 * map rests or is hidden. A region requested while the map is hidden waits for showEvent.
 */
#include "ui/map/Map.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"
#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/Animations.h"
#include "platform/ui/GlobalColor.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "ui/map/CallOutAnnotationView.h"
#include "ui/map/MapDelegate.h"
#include "ui/map/ObjectAnnotationView.h"
#include "ui/map/ObjectsClusterAnnotationView.h"
#include "ui/map/PinAnnotationView.h"
#include "ui/settings/SelectionManager.h"

#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>

// The tile servers' operators reach the guide's people through the application's own page.
Map::Map(QWidget* parent)
    : Map(MapTileSource::fromDefaults(*DefaultsStore::shared(),
                                      localizedString(QStringLiteral("homepageUrl"), QStringLiteral("Localizable"))),
          parent) {}

Map::Map(std::shared_ptr<MapTileSource> tiles, QWidget* parent)
    : MapView(std::move(tiles), parent), _clusterView(ObjectsClusterAnnotationView::create()) {
  setUp();
}

Map::~Map() {
  // A screen that goes without hiding its map first still leaves the area it showed.
  if (_regionSettled.isActive()) writeFilterArea();
  Log::print(QStringLiteral("*** deinit map object ***"));
}

void Map::setUp() {
  _clusterView->setChangeHandler([this] { update(); });
  setClusterImageProvider([this](const MapItem& item) { return clusterImage(item); });
  // Pin clusters and object clusters are drawn at different sizes, so the reach comes from the
  // identifier's kind as well as the member count.
  setClusterReach([](const QString& identifier, size_t memberCount) {
    if (identifier == PinAnnotationView::clusteringIdentifier)
      return PinsClusterAnnotationView::radius(int(memberCount));
    return ObjectsClusterAnnotationView::radius(int(memberCount));
  });
  connect(this, &MapView::longPressed, this, [this](const QPointF& point) { dropPin(point); });
  connect(this, &MapView::itemSelected, this, &Map::didSelect);
  connect(this, &MapView::itemDeselected, this, &Map::didDeselect);
  _regionSettled.setSingleShot(true);
  _regionSettled.setInterval(regionSettleMilliseconds);
  connect(&_regionSettled, &QTimer::timeout, this, &Map::regionDidChange);
  connect(this, &MapView::regionChanged, this, [this] {
    // Each change starts the single-shot timer anew, so one long drag leads to one write after it
    // ends, not one per step.
    if (_mapMode == MapMode::filterData && _filter && isVisible()) _regionSettled.start();
  });
  _userLocationPoll.setInterval(userLocationMilliseconds);
  connect(&_userLocationPoll, &QTimer::timeout, this, &Map::updateUserLocation);
}

void Map::showEvent(QShowEvent* event) {
  MapView::showEvent(event);
  // The waiting region is taken out before it is applied, so the next show does not jump back to
  // it.
  if (_pendingRegion) setRegion(*std::exchange(_pendingRegion, std::nullopt), false);
  // Read once right away, so the dot need not wait for the first poll.
  updateUserLocation();
  _userLocationPoll.start();
}

void Map::hideEvent(QHideEvent* event) {
  _userLocationPoll.stop();
  // The user goes back before the map came to rest: the area shown is the one chosen all the same.
  if (_regionSettled.isActive()) {
    _regionSettled.stop();
    writeFilterArea();
  }
  MapView::hideEvent(event);
}

// The device's position is followed only while someone has started the sensors; the map never starts them
// itself, which would ask the user for location access just for a dot.
void Map::updateUserLocation() {
  const auto positions = SharedInstance<DevicePositionManager>::existing();
  const auto view = positions ? positions->lastCameraView() : nullptr;
  if (!view || !view->location) return;
  const QGeoCoordinate location(view->location->latitude, view->location->longitude);
  // An unchanged position is not set again at every poll.
  if (userLocation() != location) setUserLocation(location);
}

void Map::setPlaces(MapMode mode, std::vector<MapLocationInfo> places,
                    std::shared_ptr<SelectionManager> selectionManager, std::shared_ptr<FilterData> filter) {
  _mapMode = mode;
  // A region still waiting belongs to the former places and must not be applied to the new ones.
  // The fields below are set before any annotation is made, because makeShown reads the selection
  // manager.
  _pendingRegion.reset();
  _places = std::move(places);
  _filter = std::move(filter);
  _selectionManager = std::move(selectionManager);
  _clusterView->setSelectionManager(_selectionManager);

  removeAllCircles();
  std::vector<Shown> annotations;
  for (const MapLocationInfo& place : _places) {
    if (place.objectId) {
      // An object's annotation is made from its id alone; an id that gives none is left out.
      if (const auto annotation = ObjectAnnotation::fromObjectId(*place.objectId))
        annotations.push_back(makeShown(*annotation));
      continue;
    }
    annotations.push_back(makeShown(PointAnnotation{place.coordinate}));
    // A place without a radius gets a circle of radius 0.
    if (mode == MapMode::editedData) addCircle({place.coordinate, place.radius.value_or(0)});
  }
  forEachObjectInWorlds(
      false, [&](const std::shared_ptr<ObjectData>& object) { addActivatorPin(object, _filter.get(), annotations); });
  showAnnotations(std::move(annotations));

  if (mode == MapMode::filterData && _filter && _filter->locationArea()) {
    const LocationArea& area = *_filter->locationArea();
    // The area's circle takes a quarter of the region as its radius, just as locationAtCirclePoint
    // measures it from the smaller side. An area of 500 m gives a region 2000 m across, and
    // reading it back gives about 500 m again, so opening the map hardly changes the filter.
    showRegion(MapRegion::fromDistances({area.latitude, area.longitude}, 4 * area.radius, 4 * area.radius), false);
  }
  update();
}

Map::Shown Map::makeShown(const Annotation& annotation) {
  // Object annotations alone get a view; for pins and plain places it stays null, so code using it
  // has to check the kind first.
  Shown shown{annotation, nullptr};
  if (const auto* object = std::get_if<ObjectAnnotation>(&annotation)) {
    shown.view = ObjectAnnotationView::create();
    shown.view->configure(*object);
    shown.view->setSelectionManager(_selectionManager);
  }
  return shown;
}

void Map::showAnnotations(std::vector<Shown> annotations) {
  // Stored before the markers are made: a marker's index is its position in this list, and both
  // must stay in the same order.
  _annotations = std::move(annotations);
  std::vector<MapAnnotation> markers;
  markers.reserve(_annotations.size());
  for (size_t index = 0; index < _annotations.size(); ++index)
    markers.push_back(markerFor(_annotations[index], int(index)));
  // Rebuilding closes the call-out, but the user's selection is the owner's and stays as it is.
  const QSignalBlocker rebuilding(this);
  setAnnotations(std::move(markers));
}

MapAnnotation Map::markerFor(const Shown& shown, int index) {
  if (const auto* object = std::get_if<ObjectAnnotation>(&shown.annotation)) {
    // A selection made elsewhere reframes the marker in place; the clusters stay as they are.
    shown.view->setImageChangedHandler([this, index](const QImage& image) { setAnnotationImage(index, image); });
    const QImage& image = shown.view->image();
    return {object->objectId(), object->coordinate(), image, MapAnnotation::requiredPriority,
            ObjectAnnotationView::clusteringIdentifier, MapAnnotation::radiusOf(image)};
  }
  if (const auto* pin = std::get_if<PinAnnotation>(&shown.annotation)) {
    // One dot image serves every pin; it is drawn anew when the pixel ratio changes, as on a move
    // to another screen.
    if (_dotImage.isNull() || _dotImage.devicePixelRatio() != devicePixelRatioF())
      _dotImage = PinAnnotationView::makeDotImage(PinAnnotationView::annotationRadius, devicePixelRatioF());
    return {QStringLiteral("pin"), pin->coordinate(), _dotImage, MapAnnotation::requiredPriority,
            PinAnnotationView::clusteringIdentifier, PinAnnotationView::annotationRadius};
  }
  const auto& point = std::get<PointAnnotation>(shown.annotation);
  return {QStringLiteral("place"), point.coordinate, {}, MapAnnotation::requiredPriority, {},
          MapAnnotation::defaultRadius};
}

void Map::addActivatorPin(const std::shared_ptr<ObjectData>& object, const FilterData* filter,
                          std::vector<Shown>& annotations) {
  if (filter) {
    const auto score = object->filterScore(*filter, true).score;
    // An object without a score stays; a score of 0 or below drops its pin.
    if (score && *score <= 0) return;
  }
  // Sorted, so that an object with several recorded activators always shows the same one.
  QStringList activatorIds = object->activatorIds().values();
  activatorIds.sort();
  for (const QString& activatorId : activatorIds) {
    const auto activator = object->findActivator(activatorId);
    const auto acquisition = activator ? activator->acquisitionData() : nullptr;
    // An activator that is gone or has no recorded position is passed over, and the first one with
    // a position gives the object its single pin.
    if (!acquisition || !acquisition->deviceLocation) continue;
    annotations.push_back(makeShown(PinAnnotation(acquisition->deviceLocation)));
    return;
  }
}

void Map::refreshAnnotations() {
  std::vector<Shown> annotations;
  annotations.reserve(_annotations.size());
  // Makes fresh views for the same annotations, in the same order, so images are drawn again and
  // the indices keep their meaning.
  for (const Shown& shown : _annotations) annotations.push_back(makeShown(shown.annotation));
  // The circles come back too: without them the location editor would lose its radius until the next change.
  const std::vector<MapCircle> kept = circles();
  removeAllCircles();
  showAnnotations(std::move(annotations));
  for (const MapCircle& circle : kept) addCircle(circle);
}

void Map::setEditedRadius(double radius) {
  if (_mapMode != MapMode::editedData || _places.empty()) return;
  MapLocationInfo& place = _places.front();
  // Stored first, because showEditedPlace reads the radius from the place.
  place.radius = radius;
  removeAllCircles();
  // Small places keep the zoom the user chose.
  if (radius > 20)
    showEditedPlace(Animations::areEnabled());
  else
    setCenter(place.coordinate, Animations::areEnabled());
  addCircle({place.coordinate, radius});
}

void Map::showEditedPlace(bool animated) {
  if (_mapMode != MapMode::editedData || _places.empty()) return;
  const MapLocationInfo& place = _places.front();
  // The circle fills two thirds of the region: a radius of 100 m shows 300 m, with the circle 200
  // m wide. Without a radius the region has no extent.
  const double across = 3 * place.radius.value_or(0);
  showRegion(MapRegion::fromDistances(place.coordinate, across, across), animated);
}

void Map::dropPin(const QPointF& point) {
  if (_mapMode != MapMode::editedData) return;
  removeAllCircles();
  showAnnotations({});
  if (_places.empty()) return;
  MapLocationInfo& place = _places.front();
  // Only the first place moves, and it keeps its radius. The new marker then stands alone, since
  // the other annotations were cleared above.
  place.coordinate = convert(point);
  showAnnotations({makeShown(PointAnnotation{place.coordinate})});
  if (place.radius) addCircle({place.coordinate, *place.radius});
}

QImage Map::clusterImage(const MapItem& item) {
  const int count = int(item.members.size());
  // Pins and objects cluster under their own identifiers, so the first member tells the kind of
  // the whole cluster.
  if (std::holds_alternative<PinAnnotation>(annotationAt(item.members.front())))
    return _pinsClusterView.image(count, devicePixelRatioF());
  QStringList objectIds;
  for (int member : item.members)
    if (const auto* object = objectAnnotationOf(member)) objectIds << object->objectId();
  // The ids are passed along with the count so that the image can reflect which members are
  // selected.
  return _clusterView->image(objectIds, count, devicePixelRatioF());
}

QRectF Map::circleRect() const {
  const double radius = circleFraction * std::min(width(), height());
  const QPointF centre(width() / 2.0, height() / 2.0);
  return {centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)};
}

QGeoCoordinate Map::locationAtCirclePoint(double a, double b) const {
  // Maps a and b from 0 to 1 onto a centred square whose side is half the view's smaller side. In
  // a view of 800 by 600 the square is 300 wide, so (0, 0.5) is the point (250, 300) and (1, 0.5)
  // is (550, 300).
  const double side = std::min(width(), height()) / 2.0;
  return convert(QPointF(width() / 2.0 - side / 2 + a * side, height() / 2.0 - side / 2 + b * side));
}

double Map::visibleCircleRadius() const {
  const QGeoCoordinate centre = center();
  // The middles of the square's left, top, right and bottom edges. Their distances from the centre
  // can differ with the map's projection, so the mean is taken.
  const std::pair<double, double> rim[] = {{0, 0.5}, {0.5, 0}, {1, 0.5}, {0.5, 1}};
  double sum = 0;
  for (const auto& [a, b] : rim) sum += centre.distanceTo(locationAtCirclePoint(a, b));
  return sum / 4;
}

void Map::showRegion(const MapRegion& region, bool animated) {
  if (!isVisible()) {
    // A hidden map may not have its final size yet, so the region waits for showEvent; a later
    // request replaces an earlier one.
    _pendingRegion = region;
    return;
  }
  _pendingRegion.reset();
  setRegion(region, animated);
}

void Map::regionDidChange() {
  // What a hidden map shows is nothing the user chose.
  if (isVisible()) writeFilterArea();
}

void Map::writeFilterArea() {
  // The timer, hideEvent and the destructor all end up here, so the mode and the filter are
  // checked in this one place.
  if (_mapMode != MapMode::filterData || !_filter) return;
  const QGeoCoordinate centre = center();
  _filter->setLocationArea(LocationArea{centre.latitude(), centre.longitude(), visibleCircleRadius()});
}

void Map::paintEvent(QPaintEvent* event) {
  // The base paints first, so that the marks below lie on top of the map.
  MapView::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (_mapMode == MapMode::editedData && showsFocus()) {
    const QPointF centre(width() / 2.0, height() / 2.0);
    painter.setPen(QPen(GlobalColor::accentColor(), 2));
    painter.drawLine(centre - QPointF(centreMarkReach, 0), centre + QPointF(centreMarkReach, 0));
    painter.drawLine(centre - QPointF(0, centreMarkReach), centre + QPointF(0, centreMarkReach));
  }
  if (!isCircleVisible()) return;
  // Set after the centre mark, which is therefore drawn at full strength.
  painter.setOpacity(circleOpacity);
  painter.setPen(QPen(Qt::green, circleLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(circleRect());
}

const ObjectAnnotation* Map::objectAnnotationOf(int index) const {
  return std::get_if<ObjectAnnotation>(&annotationAt(index));
}

// Leaves out members whose object has been removed. The pointers lead into the map's own
// annotations, so they must not be kept past a rebuild.
std::vector<const ObjectAnnotation*> Map::liveObjectMembers(const MapItem& item) const {
  std::vector<const ObjectAnnotation*> members;
  for (int member : item.members) {
    const auto* object = objectAnnotationOf(member);
    if (object && object->objectData()) members.push_back(object);
  }
  return members;
}

void Map::didSelect(const MapItem& item) {
  // The selection switch has three states: unset ignores taps, true toggles objects, and false
  // selects one object or a whole cluster.
  if (_mapMode != MapMode::objectDataList || !_isMultipleSelectionEnabled) return;
  const ObjectAnnotation* object = item.isCluster() ? nullptr : objectAnnotationOf(item.members.front());
  const bool isObjectCluster = item.isCluster() && objectAnnotationOf(item.members.front());
  // Zooming in cannot separate these members, so they are offered as a list, in single and
  // multiple selection alike. This has to come before the branches below, which would act on the
  // cluster as a whole.
  if (isObjectCluster && !canSplit(item)) {
    deselect();
    if (_selectionManager) listPieces(item);
    return;
  }
  if (*_isMultipleSelectionEnabled) {
    // The map keeps nothing selected, so that the next tap on the same marker toggles it back.
    deselect();
    if (!_selectionManager) return;
    if (object) {
      if (!object->objectData()) {
        Log::print(QStringLiteral("Map: the tapped object %1 no longer exists").arg(Log::outside(object->objectId())));
        return;
      }
      _selectionManager->toggle(object->objectId());
    } else if (isObjectCluster) {
      QStringList ids;
      // Removed objects are left out, so their ids do not enter the selection.
      for (const auto* member : liveObjectMembers(item)) ids << member->objectId();
      _selectionManager->toggleAll(ids);
    }
    return;
  }
  if (!_selectionManager) return;
  if (object) {
    selectObject(*object);
  } else if (isObjectCluster) {
    selectObjectCluster(item);
  }
}

// Needs a selection manager, which didSelect has checked before calling.
void Map::selectObject(const ObjectAnnotation& annotation) {
  const auto object = annotation.objectData();
  // An id of a removed object must not enter the selection that the list and the header act on.
  if (!object) {
    Log::print(QStringLiteral("Map: the tapped object %1 no longer exists").arg(Log::outside(annotation.objectId())));
    deselect();
    return;
  }
  _selectionManager->select(annotation.objectId(), true, true);
  auto* callOut = new CallOutAnnotationView();
  callOut->setDelegate(this);
  // An object without a picture source leaves the call-out's picture place empty.
  callOut->setPicture(object->avatarPictureSource());
  callOut->setText(object->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt));
  showCallOut(callOut);
  setCenter(annotation.coordinate(), Animations::areEnabled());
}

void Map::selectObjectCluster(const MapItem& item) {
  // A cluster never stays selected, so that the next tap on it selects it again.
  deselect();
  QStringList ids;
  double radius = 0;
  for (const auto* member : liveObjectMembers(item)) {
    ids << member->objectId();
    // The alert's radius reaches the farthest live member: distances of 40, 70 and 55 m give 70 m.
    // Without live members it stays 0.
    radius = std::max(radius, item.coordinate.distanceTo(member->coordinate()));
  }
  _selectionManager->selectAll(ids, true);
  const auto delegate = mapDelegate();
  if (!delegate) return;
  const QGeoCoordinate centre = item.coordinate;
  // The centre and radius are captured by value, because the queue may build the alert after this
  // method has returned.
  enqueueSequencedAlert(clusterFilterAlertKey, [delegate, centre, radius]() -> std::shared_ptr<AlertQueue::Alert> {
    return delegate->makeClusterFilterAlert(centre.latitude(), centre.longitude(), radius);
  });
}

void Map::listPieces(const MapItem& item) {
  std::vector<Piece> pieces;
  for (const auto* member : liveObjectMembers(item))
    pieces.push_back({member->objectId(),
                      member->objectData()->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt)});
  if (pieces.empty()) return;
  enqueueSequencedAlert(clusterPiecesAlertKey, [this, pieces] { return makePiecesSheet(pieces); });
}

std::shared_ptr<AlertQueue::Alert> Map::makePiecesSheet(const std::vector<Piece>& pieces) {
  using Action = SequencedAlert::Action;
  auto sheet = SequencedAlert::alertControllerWithTitle(
      localizedString(QStringLiteral("clusterPiecesTitleFormat"), QStringLiteral("Map")).arg(pieces.size()), QString(),
      SequencedAlert::Style::actionSheet);
  // The sheet can outlive the map; a choice made after the map is gone then does nothing.
  const QPointer<Map> self(this);
  for (const Piece& piece : pieces) {
    auto action = Action::create(piece.text, Action::Style::defaultStyle, [self, objectId = piece.objectId] {
      if (self) self->choosePiece(objectId);
    });
    // In multiple selection the list shows which pieces are chosen already.
    if (_isMultipleSelectionEnabled == true && _selectionManager->isSelected(piece.objectId))
      action->setImage(QIcon::fromTheme(QStringLiteral("checkmark")));
    sheet->addAction(action);
  }
  sheet->addAction(Action::create(localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")),
                                  Action::Style::cancel, {}));
  return sheet;
}

void Map::choosePiece(const QString& objectId) {
  // Looked up by id and not by a remembered index, because the annotations may have been rebuilt
  // while the sheet was open. The piece is then selected as an item of its own, not as part of its
  // cluster.
  for (int index = 0; index < int(annotations().size()); ++index) {
    const auto* object = objectAnnotationOf(index);
    if (object && object->objectId() == objectId) {
      selectItem(itemOf(index));
      return;
    }
  }
  Log::print(QStringLiteral("Map: the chosen object %1 is no longer shown").arg(Log::outside(objectId)));
}

void Map::didDeselect(const MapItem&) {
  // An unset switch equals neither true nor false, so nothing is cleared in that state. In
  // multiple selection the map deselects after every tap, and clearing here would undo the user's
  // choices.
  if (_mapMode == MapMode::objectDataList && _isMultipleSelectionEnabled == false) clearSelection();
}

void Map::clearSelection() {
  // An empty selection is left alone, so the manager is not asked to clear without need, even if
  // deselect leads back here through didDeselect.
  if (_selectionManager && !_selectionManager->selectedIds().isEmpty()) _selectionManager->clear();
  // The call-out goes with the selection of the map.
  deselect();
}

void Map::callOutTapped() {
  const auto& selected = selectedItem();
  // The call-out belongs to a single object; with no selection, a cluster, a pin or an object
  // removed in the meantime, the tap has no effect.
  if (!selected || selected->isCluster()) return;
  const auto* annotation = objectAnnotationOf(selected->members.front());
  if (!annotation) return;
  const auto object = annotation->objectData();
  const auto delegate = mapDelegate();
  if (object && delegate) delegate->didSelectObject(object);
}
