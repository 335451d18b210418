/*
 * Draws an interactive map and keeps its whole position in two values, a centre on the world
 * square at zoom 0 and a fractional zoom. Drags, wheel, pinch, keys and animations all end in
 * setWorldCenter and setZoomLevel, which limit the values and go through changed() to move the
 * call-out, repaint and emit regionChanged. Markers are clustered lazily by items(), which
 * painting and hit testing share, so that what is tapped is what was drawn. Each paint also asks
 * the tile source for the tiles in view, and a tile that comes later triggers another paint.
 */
#include "platform/map/MapView.h"

#include "platform/map/MapProjection.h"
#include "platform/ui/Animations.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"

#include <QFontMetrics>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this a press is a drag, not a tap.
constexpr double dragThreshold = 6;
// A cluster is drawn larger than its members, so that it reads as more than one.
constexpr double clusterScale = 1.4;
// No marker picture is larger than this around its point.
constexpr double markerReachLimit = 100;

QImage discImage(double radius, const QColor& color, const QString& text) {
  const int side = int(std::ceil(2 * radius));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2));
  painter.setBrush(color);
  // The outline is 2 pixels wide, so the ellipse is inset by 1 to keep it whole: a radius of 14
  // gives an image of 28 pixels a side and an ellipse of 26.
  painter.drawEllipse(QRectF(1, 1, side - 2, side - 2));
  if (!text.isEmpty()) {
    painter.setPen(Qt::white);
    painter.setFont(TypeScale::font(radius * 0.8, true));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, text);
  }
  return image;
}

}  // namespace

// The tile source must not be null: painting uses it without a check.
MapView::MapView(std::shared_ptr<MapTileSource> tiles, QWidget* parent) : QWidget(parent), _tiles(std::move(tiles)) {
  setMinimumSize(100, 100);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_AcceptTouchEvents);
  grabGesture(Qt::PinchGesture);
  _longPress.setSingleShot(true);
  _longPress.setInterval(longPressMilliseconds);
  connect(&_longPress, &QTimer::timeout, this, [this] {
    // The press may have ended by the time the timer fires; without a press there is no point to
    // report.
    if (!_pressPoint) return;
    _longPressing = true;
    emit longPressed(*_pressPoint);
  });
  // update() only schedules a paint, so several tiles arriving together cost one repaint. The
  // overload without arguments is chosen because the signal's key is of no use here.
  connect(_tiles.get(), &MapTileSource::tileReady, this, qOverload<>(&QWidget::update));
}

MapView::~MapView() = default;

QGeoCoordinate MapView::center() const { return MapProjection::coordinate(_worldCenter, 0); }

void MapView::setCenter(const QGeoCoordinate& center, bool animated) {
  const QPointF target = MapProjection::worldPoint(center, 0);
  if (animated) {
    animateTo(target, _zoom);
  } else {
    setWorldCenter(target);
  }
}

// Leaving early on an unchanged zoom keeps regionChanged from being emitted for nothing, for
// instance when zooming on at the limit.
void MapView::setZoomLevel(double zoom) {
  zoom = std::clamp(zoom, minZoom, maxZoom);
  if (zoom == _zoom) return;
  _zoom = zoom;
  changed();
}

// The inner fmod can leave a negative remainder, hence the added size and the second fmod. In a
// world 256 wide, -10 becomes 246 and 266 becomes 10.
void MapView::setWorldCenter(const QPointF& center) {
  const double size = MapProjection::worldSize(0);
  // East and west wrap around; north and south stop at the projection's edge.
  const QPointF wrapped(std::fmod(std::fmod(center.x(), size) + size, size), std::clamp(center.y(), 0.0, size));
  if (wrapped == _worldCenter) return;
  _worldCenter = wrapped;
  changed();
}

// Half the view is measured in zoom 0 units around the centre. The latitude span comes from the
// two projected corners, because latitude is not linear in pixels; longitude is, so 800 pixels at
// zoom 2 are 200 units, or 281.25 degrees. A view wider than the world reports 360.
MapRegion MapView::region() const {
  const double scale = MapProjection::worldSize(_zoom) / MapProjection::worldSize(0);
  const QPointF half(width() / 2.0 / scale, height() / 2.0 / scale);
  const QGeoCoordinate topLeft = MapProjection::coordinate(_worldCenter - half, 0);
  const QGeoCoordinate bottomRight = MapProjection::coordinate(_worldCenter + half, 0);
  return {center(), topLeft.latitude() - bottomRight.latitude(), std::min(360.0, width() / scale * 360.0 / 256.0)};
}

void MapView::setRegion(const MapRegion& region, bool animated) {
  const QPointF northWest = MapProjection::worldPoint(
      {region.center.latitude() + region.latitudeDelta / 2, region.center.longitude() - region.longitudeDelta / 2}, 0);
  const QPointF southEast = MapProjection::worldPoint(
      {region.center.latitude() - region.latitudeDelta / 2, region.center.longitude() + region.longitudeDelta / 2}, 0);
  // A region without extent would divide by zero below; the tiny span sends the zoom to its upper
  // limit instead.
  const double spanX = std::max(southEast.x() - northWest.x(), 1e-9);
  const double spanY = std::max(southEast.y() - northWest.y(), 1e-9);
  // The smaller ratio decides, so that both spans fit. Spans of 1 by 1 unit in a view of 800 by
  // 600 give log2(600), about zoom 9.2.
  const double zoom = std::clamp(std::log2(std::min(width() / spanX, height() / spanY)), minZoom, maxZoom);
  const QPointF target = MapProjection::worldPoint(region.center, 0);
  if (animated) {
    animateTo(target, zoom);
  } else {
    setZoomLevel(zoom);
    setWorldCenter(target);
  }
}

void MapView::animateTo(const QPointF& worldCenter, double zoom) {
  // The short way round: a move across the date line must not sweep over the whole world.
  QPointF target = worldCenter;
  const double size = MapProjection::worldSize(0);
  // From x = 250 to x = 6 in a world 256 wide the target becomes 262, a move of 12 rather than
  // 244. Values outside the world are fine during the animation, as setWorldCenter wraps each one.
  if (target.x() - _worldCenter.x() > size / 2) target.rx() -= size;
  if (_worldCenter.x() - target.x() > size / 2) target.rx() += size;
  // The strings name the Q_PROPERTY entries of the class and must change along with them. Both
  // animations run side by side for the same time.
  Animations::animate(this, "worldCenter", target, animationMilliseconds);
  Animations::animate(this, "zoomLevel", std::clamp(zoom, minZoom, maxZoom), animationMilliseconds);
}

// Expects a world point at the current zoom, not at zoom 0; a point computed before a zoom change
// lands in the wrong place.
QPointF MapView::toView(const QPointF& worldPointAtZoom) const {
  const double size = MapProjection::worldSize(_zoom);
  const QPointF centre = _worldCenter * (size / MapProjection::worldSize(0));
  double dx = worldPointAtZoom.x() - centre.x();
  // A place is shown on the copy of the world nearest the centre.
  dx -= size * std::round(dx / size);
  return {width() / 2.0 + dx, height() / 2.0 + worldPointAtZoom.y() - centre.y()};
}

QPointF MapView::convert(const QGeoCoordinate& coordinate) const {
  return toView(MapProjection::worldPoint(coordinate, _zoom));
}

QGeoCoordinate MapView::convert(const QPointF& point) const {
  const double scale = MapProjection::worldSize(_zoom) / MapProjection::worldSize(0);
  const QPointF offset(point.x() - width() / 2.0, point.y() - height() / 2.0);
  return MapProjection::coordinate(_worldCenter * scale + offset, _zoom);
}

// Items refer to annotations by index, so the selection has to go before the list is replaced.
// Listeners of itemDeselected therefore still find the old annotations.
void MapView::setAnnotations(std::vector<MapAnnotation> annotations) {
  deselect();
  _annotations = std::move(annotations);
  _items.reset();
  update();
}

// Appending leaves the existing indices valid, so the selection can stay; only the clusters are
// computed anew.
void MapView::addAnnotation(MapAnnotation annotation) {
  _annotations.push_back(std::move(annotation));
  _items.reset();
  update();
}

void MapView::removeAllAnnotations() { setAnnotations({}); }

void MapView::setAnnotationImage(int index, const QImage& image) {
  if (index < 0 || size_t(index) >= _annotations.size()) return;
  MapAnnotation& annotation = _annotations[size_t(index)];
  // Compared before the new picture is stored, since the old one is needed for it. A picture of
  // the same radius leaves the collision radius and the clusters alone. An index out of range is
  // ignored.
  if (MapAnnotation::radiusOf(image) != MapAnnotation::radiusOf(annotation.image)) {
    annotation.collisionRadius = MapAnnotation::radiusOf(image);
    _items.reset();
  }
  annotation.image = image;
  update();
}

// Clusters depend on the zoom but not on the centre, so panning reuses them while each step of a
// zoom animation computes them again. Whatever else changes their input must reset _items. The
// returned reference is good only until the next clustering.
const std::vector<MapItem>& MapView::items() {
  if (!_items || _itemsZoom != _zoom) {
    _items = MapClusterer::cluster(_annotations, _zoom, _clusterReach);
    _itemsZoom = _zoom;
  }
  return *_items;
}

// Clusters the members alone at the closest zoom and looks only at how many items result; the
// indices in that result count within the copied list, not within _annotations.
bool MapView::canSplit(const MapItem& item) const {
  if (!item.isCluster()) return false;
  std::vector<MapAnnotation> members;
  members.reserve(item.members.size());
  for (int member : item.members)
    if (member >= 0 && size_t(member) < _annotations.size()) members.push_back(_annotations[size_t(member)]);
  return MapClusterer::cluster(members, maxZoom, _clusterReach).size() > 1;
}

MapItem MapView::itemOf(int index) const {
  // at() throws for an index out of range, a negative one included, as it turns into a huge
  // size_t.
  const MapAnnotation& annotation = _annotations.at(size_t(index));
  return {{index}, annotation.coordinate, MapProjection::worldPoint(annotation.coordinate, _zoom),
          annotation.collisionRadius};
}

void MapView::setClusterImageProvider(std::function<QImage(const MapItem&)> provider) {
  _clusterImage = std::move(provider);
  update();
}

void MapView::setClusterReach(MapClusterer::ClusterReach reach) {
  _clusterReach = std::move(reach);
  _items.reset();
  update();
}

// Expects members that are valid indices into _annotations. The default pictures are drawn on
// first use and kept in mutable members, which lets painting and hit testing stay const.
QImage MapView::imageOf(const MapItem& item) const {
  if (item.isCluster()) {
    if (_clusterImage) return _clusterImage(item);
    const int count = int(item.members.size());
    auto found = _clusterDiscs.constFind(count);
    if (found == _clusterDiscs.constEnd())
      found = _clusterDiscs.insert(count, discImage(item.radius * clusterScale, QColor(0, 122, 255), QString::number(count)));
    return *found;
  }
  const MapAnnotation& annotation = _annotations[item.members.front()];
  if (!annotation.image.isNull()) return annotation.image;
  if (_plainMarker.isNull()) _plainMarker = discImage(MapAnnotation::defaultRadius, QColor(255, 59, 48), {});
  return _plainMarker;
}

// The default disc's reach follows from the radius without drawing it. Otherwise the picture
// itself is measured, which for a cluster means calling the provider.
double MapView::reachOf(const MapItem& item) const {
  if (item.isCluster() && !_clusterImage) return item.radius * clusterScale;
  return std::max(item.radius, MapAnnotation::radiusOf(imageOf(item)));
}

void MapView::addCircle(const MapCircle& circle) {
  _circles.push_back(circle);
  update();
}

void MapView::removeAllCircles() {
  _circles.clear();
  update();
}

// The first location after following began may change the zoom too; later ones only move the
// centre. Losing the location removes the dot but leaves the map where it is and following
// switched on.
void MapView::setUserLocation(const std::optional<QGeoCoordinate>& location) {
  _userLocation = location;
  if (_followsUser && location) {
    if (_isSurroundingsPending)
      showUserSurroundings(Animations::areEnabled());
    else
      setCenter(*location, Animations::areEnabled());
  }
  update();
}

void MapView::setFollowsUser(bool follows, bool animated) {
  if (follows != _followsUser) {
    _followsUser = follows;
    emit followsUserChanged(follows);
  }
  // Set even when following was already on, so asking again returns to street level. Without a
  // location yet, the flag waits for setUserLocation to act on it.
  _isSurroundingsPending = follows;
  if (follows && _userLocation) showUserSurroundings(animated);
}

// A map that shows a continent, or a few houses, shows nothing of where the user stands.
void MapView::showUserSurroundings(bool animated) {
  _isSurroundingsPending = false;
  // Needs a known location, which both callers check. A shorter side of 600 pixels at 2 metres
  // each spans 1200 metres, so the zoom stays; at 0.4 metres it spans 240, too few, and the region
  // is set to 1000 metres.
  const double shorterSide =
      std::min(width(), height()) * MapProjection::metersPerPixel(_userLocation->latitude(), _zoom);
  if (shorterSide >= streetLevelMinMeters && shorterSide <= streetLevelMaxMeters) {
    setCenter(*_userLocation, animated);
    return;
  }
  setRegion(MapRegion::fromDistances(*_userLocation, streetLevelMeters, streetLevelMeters), animated);
}

std::optional<MapItem> MapView::itemAt(const QPointF& point) {
  const auto& all = items();
  // Later items are drawn on top, so they are hit first.
  for (auto item = all.rbegin(); item != all.rend(); ++item) {
    const double distance = QLineF(point, toView(item->worldPoint)).length();
    // Markers are small: only those nearby need their picture measured.
    if (distance <= markerReachLimit && distance <= reachOf(*item)) return *item;
  }
  return std::nullopt;
}

// The old selection is given up first, so listeners hear itemDeselected before itemSelected, even
// when the same item is tapped again. _selected is set before the signal, so a listener can call
// showCallOut at once.
void MapView::selectItem(const MapItem& item) {
  deselect();
  _selected = item;
  emit itemSelected(item);
  update();
}

void MapView::deselect() {
  // Deleted later rather than at once, because the call to deselect may come from an event the
  // call-out is still handling.
  if (_callOut) _callOut->deleteLater();
  _callOut = nullptr;
  if (!_selected) return;
  // The selection is emptied before the signal goes out: a listener sees none, and a nested
  // deselect returns early instead of emitting twice.
  const MapItem item = *std::exchange(_selected, std::nullopt);
  emit itemDeselected(item);
  update();
}

// An item should be selected first, as placeCallOut does nothing without one. Passing null only
// removes the current call-out.
void MapView::showCallOut(QWidget* callOut) {
  if (_callOut && _callOut != callOut) _callOut->deleteLater();
  _callOut = callOut;
  if (!callOut) return;
  // Changing the parent hides a widget, hence the show() below. The size must be adjusted before
  // placeCallOut, which reads it.
  callOut->setParent(this);
  callOut->adjustSize();
  callOut->show();
  callOut->raise();
  placeCallOut();
}

void MapView::placeCallOut() {
  if (!_callOut || !_selected) return;
  // Projected afresh from the coordinate, because the item's own worldPoint belongs to the zoom at
  // which it was selected.
  const QPointF anchor = toView(MapProjection::worldPoint(_selected->coordinate, _zoom));
  // Centred above the marker with a gap of a fiftieth of its own height.
  const QSize size = _callOut->size();
  // With the marker at y = 300, a radius of 20 and a height of 100, the top is 178 and the bottom
  // 278, 2 pixels above the marker.
  const double top = anchor.y() - _selected->radius - size.height() * 1.02;
  _callOut->move(int(std::lround(anchor.x() - size.width() / 2.0)), int(std::lround(top)));
}

void MapView::changed() {
  placeCallOut();
  update();
  emit regionChanged();
}

// QWidget has no handler of its own for gestures, so they are picked out here.
bool MapView::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    pinch(static_cast<QGestureEvent*>(event));
    return true;
  }
  return QWidget::event(event);
}

void MapView::pinch(QGestureEvent* event) {
  auto* gesture = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
  if (!gesture) return;
  // The scale factor is relative to the previous gesture event, so its logarithm is added to the
  // current zoom: a factor of 2 is one level closer, 0.5 one level out.
  if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged)
    zoomAround(mapFromGlobal(gesture->centerPoint()), _zoom + std::log2(gesture->scaleFactor()));
  event->accept(gesture);
}

// Following the user goes on after a zoom, unlike after panBy; the next location centres the map
// again.
void MapView::zoomAround(const QPointF& point, double zoom) {
  // The place under the point stays under it.
  const QPointF anchor = MapProjection::worldPoint(convert(point), 0);
  setZoomLevel(zoom);
  // Taken from _zoom and not from the argument, which setZoomLevel may have clamped. The anchor
  // above, in contrast, had to be computed at the old zoom.
  const double scale = MapProjection::worldSize(_zoom) / MapProjection::worldSize(0);
  setWorldCenter(anchor - QPointF(point.x() - width() / 2.0, point.y() - height() / 2.0) / scale);
}

// Any button hides the focus frame, but only the left one starts a press. From there it becomes a
// drag, a long press or a tap, whichever mouseMoveEvent or the timer decides first;
// mouseReleaseEvent resets it.
void MapView::mousePressEvent(QMouseEvent* event) {
  showFocus(false);
  if (event->button() != Qt::LeftButton) return;
  _pressPoint = event->position();
  _lastDragPoint = event->position();
  _dragging = false;
  _longPressing = false;
  _longPress.start();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (!_pressPoint) return;
  if (_longPressing) {
    // A long press follows the finger.
    emit longPressed(event->position());
    return;
  }
  // Small movements leave the timer running, so an unsteady finger can still make a long press.
  // _lastDragPoint stays at the press until then, so the first pan makes up for the whole
  // distance.
  if (!_dragging && QLineF(*_pressPoint, event->position()).length() < dragThreshold) return;
  _dragging = true;
  _longPress.stop();
  // The centre moves against the pointer: dragging 10 pixels to the right moves it 10 to the left,
  // and the map stays under the hand.
  panBy(_lastDragPoint - event->position());
  _lastDragPoint = event->position();
}

// Moving the map by hand ends following the user.
void MapView::panBy(const QPointF& offset) {
  if (_followsUser) setFollowsUser(false, false);
  const double scale = MapProjection::worldSize(_zoom) / MapProjection::worldSize(0);
  // The offset is in view pixels: 100 pixels at zoom 2 are 25 units of the zoom 0 world.
  setWorldCenter(_worldCenter + offset / scale);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !_pressPoint) return;
  _longPress.stop();
  const bool tap = !_dragging && !_longPressing;
  // The release is reported through the same signal as the start and the moves, so listeners may
  // get several longPressed for one press.
  if (_longPressing) emit longPressed(event->position());
  _pressPoint.reset();
  _dragging = false;
  _longPressing = false;
  if (!tap) return;
  if (auto item = itemAt(event->position())) {
    selectItem(*item);
  } else {
    deselect();
  }
}

void MapView::wheelEvent(QWheelEvent* event) {
  // One notch of a common wheel (120 units) is half a zoom level.
  zoomAround(event->position(), _zoom + event->angleDelta().y() / 240.0);
  // An accepted event does not go on to a parent, which might scroll with it.
  event->accept();
}

// A key that is not handled returns early, so it neither shows the focus frame nor is accepted,
// and can still reach a parent.
void MapView::keyPressEvent(QKeyEvent* event) {
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double stepX = width() * keyPanShare, stepY = height() * keyPanShare;
  switch (event->key()) {
    // "+" shares its key with "=" on many layouts.
    case Qt::Key_Plus: case Qt::Key_Equal: zoomAround(centre, _zoom + 1); break;
    case Qt::Key_Minus: zoomAround(centre, _zoom - 1); break;
    case Qt::Key_Left: panBy({-stepX, 0}); break;
    case Qt::Key_Right: panBy({stepX, 0}); break;
    case Qt::Key_Up: panBy({0, -stepY}); break;
    case Qt::Key_Down: panBy({0, stepY}); break;
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: emit longPressed(centre); break;
    default: QWidget::keyPressEvent(event); return;
  }
  showFocus(true);
  event->accept();
}

void MapView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  const Qt::FocusReason reason = event->reason();
  // Only focus that came by keyboard shows the frame; after a click it stays hidden until a key
  // works the map.
  showFocus(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason);
}

void MapView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  showFocus(false);
}

void MapView::showFocus(bool shows) {
  if (shows == _showsFocus) return;
  _showsFocus = shows;
  update();
}

// Centre and zoom stay, but the region in view and the call-out's place change with the size.
void MapView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  changed();
}

// The order is the stacking. The grid lies under the tiles and shows wherever one is missing, and
// the attribution comes after the markers so that they cannot cover it.
void MapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(236, 232, 224));
  paintGrid(painter);
  paintTiles(painter);
  paintCircles(painter);
  paintUserLocation(painter);
  paintItems(painter);
  paintAttribution(painter);
  paintFocus(painter);
}

void MapView::paintTiles(QPainter& painter) {
  if (_tiles->urlTemplate().isEmpty()) return;
  // The nearest whole level is fetched and scaled: zoom 10.4 shows level 10 enlarged 1.32 times,
  // 10.6 shows level 11 at 0.76. Past level 19 the tiles only grow, to 8 times at zoom 22.
  const int tileZoom = std::clamp(int(std::lround(_zoom)), 0, MapTileSource::maxZoom);
  const double scale = std::exp2(_zoom - tileZoom);
  const double side = MapProjection::tileSize * scale;
  const int count = 1 << tileZoom;
  const QPointF origin = toView({0, 0});  // the world's top left corner, on the copy nearest the centre
  // Columns are not limited to the world, as it repeats sideways; rows are, as there is nothing
  // beyond its top and bottom.
  const int firstX = int(std::floor(-origin.x() / side)), lastX = int(std::floor((width() - origin.x()) / side));
  const int firstY = std::max(0, int(std::floor(-origin.y() / side)));
  const int lastY = std::min(count - 1, int(std::floor((height() - origin.y()) / side)));
  // Requests left waiting by the previous frame are dropped before this one asks for its own, so
  // tiles out of view do not hold up those in view. The memory bound is set before the loop for
  // the same reason of order: the tiles asked for there must fit.
  _tiles->cancelQueued();
  _tiles->showsTiles((lastX - firstX + 1) * std::max(0, lastY - firstY + 1));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int y = firstY; y <= lastY; ++y) {
    for (int x = firstX; x <= lastX; ++x) {
      // The remainder of a negative number is negative in C++: with 4 columns, -2 becomes 2 only
      // after adding the count.
      const int wrappedX = ((x % count) + count) % count;
      const QImage image = _tiles->tile({tileZoom, wrappedX, y});
      if (image.isNull()) continue;
      painter.drawImage(QRectF(origin.x() + x * side, origin.y() + y * side, side, side), image);
    }
  }
}

void MapView::paintGrid(QPainter& painter) const {
  // Lines every so many degrees that a few of them cross the view.
  const double spanDegrees = std::max(width(), height()) / MapProjection::worldSize(_zoom) * 360.0;
  // Steps are refined as long as at most 8 fit the span. 800 pixels at zoom 10 span about 1.1
  // degrees: 0.2 gives 5.5 and is taken, 0.1 gives 11 and ends the search.
  double step = 90;
  for (const double candidate : {45.0, 30.0, 10.0, 5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001,
                                 0.0005, 0.0002, 0.0001}) {
    if (spanDegrees / candidate > 8) break;
    step = candidate;
  }
  const QGeoCoordinate topLeft = convert(QPointF(0, 0));
  const QGeoCoordinate bottomRight = convert(QPointF(width(), height()));
  painter.save();
  const QFont font = TypeScale::font(TypeScale::caption);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const QPen line(QColor(180, 172, 160), 1);
  // Labels stay readable on the plain canvas (5.9:1) and are only written where they fit whole.
  const QPen label(QColor(92, 86, 78));
  const double westmost = convert(QPointF(0, height() / 2.0)).longitude();
  const double degreesPerPixel = 360.0 / MapProjection::worldSize(_zoom);
  // The first multiple of the step at or east of the left edge: -13.2 with a step of 5 gives -10.
  // Positions are then counted in pixels from that edge, since convert would move a far meridian
  // to the world copy nearest the centre.
  const double firstMeridian = std::ceil(westmost / step) * step;
  const int footer = metrics.height() + 4;
  for (double longitude = firstMeridian; (longitude - westmost) / degreesPerPixel <= width(); longitude += step) {
    const double px = (longitude - westmost) / degreesPerPixel;
    painter.setPen(line);
    painter.drawLine(QPointF(px, 0), QPointF(px, height()));
    // Past the date line the sum runs on, so 190 is brought back to -170. Eight digits hide the
    // rounding errors that repeated adding of the step builds up.
    const QString text = QString::number(std::remainder(longitude, 360.0), 'g', 8) + QStringLiteral("°");
    if (px + 3 + metrics.horizontalAdvance(text) > width()) continue;
    painter.setPen(label);
    painter.drawText(QPointF(px + 3, height() - 4), text);
  }
  for (double latitude = std::floor(topLeft.latitude() / step) * step; latitude >= bottomRight.latitude();
       latitude -= step) {
    // Parallels are not evenly spaced in this projection, so each one is converted on its own.
    const double py = convert(QGeoCoordinate(latitude, topLeft.longitude())).y();
    painter.setPen(line);
    painter.drawLine(QPointF(0, py), QPointF(width(), py));
    // A label at the very top would be cut, one at the bottom would run into the meridians' labels.
    if (py - 3 - metrics.ascent() < 0 || py > height() - footer) continue;
    painter.setPen(label);
    painter.drawText(QPointF(3, py - 3), QString::number(latitude, 'g', 8) + QStringLiteral("°"));
  }
  painter.restore();
}

void MapView::paintCircles(QPainter& painter) const {
  for (const MapCircle& circle : _circles) {
    // The scale is that of the centre's latitude: 500 metres at 2 metres per pixel give a radius
    // of 250 pixels.
    const double radius = circle.radius / MapProjection::metersPerPixel(circle.center.latitude(), _zoom);
    // A pen of width 0 would still draw a thin line in Qt, so no outline needs NoPen.
    painter.setPen(circle.lineWidth > 0 ? QPen(circle.stroke, circle.lineWidth) : QPen(Qt::NoPen));
    painter.setBrush(circle.fill);
    painter.drawEllipse(convert(circle.center), radius, radius);
  }
}

void MapView::paintUserLocation(QPainter& painter) const {
  if (!_userLocation) return;
  painter.setPen(QPen(Qt::white, 3));
  painter.setBrush(QColor(0, 122, 255));
  painter.drawEllipse(convert(*_userLocation), 8, 8);
}

void MapView::paintItems(QPainter& painter) {
  // The margin keeps markers whose point lies just outside but whose picture reaches in. Testing
  // the point first spares the rest from having their picture made.
  const QRectF visible = QRectF(rect()).adjusted(-markerReachLimit, -markerReachLimit, markerReachLimit, markerReachLimit);
  for (const MapItem& item : items()) {
    const QPointF point = toView(item.worldPoint);
    if (!visible.contains(point)) continue;
    const QImage image = imageOf(item);
    // A picture for a high-density screen counts in logical pixels: 120 at a ratio of 2 is drawn
    // 60 wide.
    const QSizeF size = image.deviceIndependentSize();
    const QRectF target(point - QPointF(size.width() / 2, size.height() / 2), size);
    if (!target.intersects(rect())) continue;
    painter.drawImage(target, image);
    // _selected is a copy, so it is recognised by its members. When zooming regroups them the ring
    // disappears, though the selection remains, and it returns with the same grouping.
    if (_selected && _selected->members == item.members) {
      painter.setPen(QPen(QColor(255, 59, 48), 3));
      painter.setBrush(Qt::NoBrush);
      const double radius = reachOf(item) + 2;
      painter.drawEllipse(point, radius, radius);
    }
  }
}

void MapView::paintFocus(QPainter& painter) const {
  if (!showsFocus()) return;
  const QColor accent = GlobalColor::accentColor();
  const int w = focusFrameWidth;
  painter.fillRect(0, 0, width(), w, accent);
  painter.fillRect(0, height() - w, width(), w, accent);
  painter.fillRect(0, 0, w, height(), accent);
  painter.fillRect(width() - w, 0, w, height(), accent);
}

void MapView::paintAttribution(QPainter& painter) const {
  const QString text = _tiles->attribution();
  if (text.isEmpty()) return;
  painter.save();
  painter.setFont(TypeScale::font(TypeScale::caption));
  // Only the size of this rectangle is used, with some padding; its position is relative to the
  // text's baseline.
  const QRectF box = painter.fontMetrics().boundingRect(text).adjusted(-4, -2, 4, 2);
  const QRectF placed(width() - box.width(), height() - box.height(), box.width(), box.height());
  painter.fillRect(placed, QColor(255, 255, 255, 200));
  painter.setPen(QColor(60, 60, 60));
  painter.drawText(placed, Qt::AlignCenter, text);
  painter.restore();
}
