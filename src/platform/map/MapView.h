#pragma once

#include "platform/map/MapAnnotation.h"
#include "platform/map/MapCircle.h"
#include "platform/map/MapClusterer.h"
#include "platform/map/MapRegion.h"
#include "platform/map/MapTileSource.h"

#include <QGeoCoordinate>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGestureEvent;

// The map: raster tiles under circles, the user's location and clustered markers. Where no tile can be
// had it draws a plain canvas with a grid of meridians and parallels, so that places keep their
// positions without a network. Drag pans, the wheel and a pinch zoom, a tap selects the item under it. The
// keyboard works it too: + and - zoom, the arrows pan, and Enter or Space is the keyboard's long press, at the
// map's centre.
class MapView : public QWidget {
  Q_OBJECT
  // The centre as a point of the world square at zoom 0, which is what moves are animated on.
  Q_PROPERTY(QPointF worldCenter READ worldCenter WRITE setWorldCenter)
  Q_PROPERTY(double zoomLevel READ zoomLevel WRITE setZoomLevel)

 public:
  static constexpr double minZoom = 1;
  // Past the tiles' highest level the view enlarges their pictures, so that places a few metres apart stand apart.
  static constexpr double maxZoom = 22;
  static constexpr int animationMilliseconds = 300;
  static constexpr int longPressMilliseconds = 500;
  // An arrow key moves the map by this share of its side.
  static constexpr double keyPanShare = 0.25;
  static constexpr int focusFrameWidth = 3;
  // The user's surroundings at street level: the map's shorter side spans between these many metres, or else
  // the middle one.
  static constexpr double streetLevelMinMeters = 300;
  static constexpr double streetLevelMeters = 1000;
  static constexpr double streetLevelMaxMeters = 2000;

  // What the user asked to see under the markers. There is one tile source for now, so every type shows its
  // tiles; the choice is kept for a source of aerial imagery.
  enum class MapType { standard, satellite, hybrid };

  explicit MapView(std::shared_ptr<MapTileSource> tiles, QWidget* parent = nullptr);
  ~MapView() override;

  MapTileSource& tileSource() const { return *_tiles; }
  MapType mapType() const { return _mapType; }
  void setMapType(MapType type) { _mapType = type; }

  QGeoCoordinate center() const;
  void setCenter(const QGeoCoordinate& center, bool animated);
  double zoomLevel() const { return _zoom; }
  void setZoomLevel(double zoom);
  QPointF worldCenter() const { return _worldCenter; }
  void setWorldCenter(const QPointF& center);
  // The region the view shows; setting one shows all of it, more along the longer side.
  MapRegion region() const;
  void setRegion(const MapRegion& region, bool animated);

  QPointF convert(const QGeoCoordinate& coordinate) const;
  QGeoCoordinate convert(const QPointF& point) const;

  void setAnnotations(std::vector<MapAnnotation> annotations);
  void addAnnotation(MapAnnotation annotation);
  void removeAllAnnotations();
  // A marker's new picture. The selection stays as it is, and so do the clusters unless the marker changed size (a
  // picture that came after its marker was placed): then it reaches as far as its picture, and the clusters follow.
  void setAnnotationImage(int index, const QImage& image);
  const std::vector<MapAnnotation>& annotations() const { return _annotations; }
  // The markers and clusters as they stand at the current zoom.
  const std::vector<MapItem>& items();
  // Whether zooming in would part the cluster's members; a cluster that stays whole at the closest zoom, and an item
  // of one marker, cannot split.
  bool canSplit(const MapItem& item) const;
  // The annotation at that index alone, as an item at the current zoom, wherever it is clustered.
  MapItem itemOf(int index) const;
  // Draws a cluster; by default a blue disc with the member count.
  void setClusterImageProvider(std::function<QImage(const MapItem&)> provider);
  // How far the provider's pictures reach, so that clusters do not cover each other; by default a cluster reaches as
  // far as its first member.
  void setClusterReach(MapClusterer::ClusterReach reach);

  void addCircle(const MapCircle& circle);
  void removeAllCircles();
  const std::vector<MapCircle>& circles() const { return _circles; }

  void setUserLocation(const std::optional<QGeoCoordinate>& location);
  const std::optional<QGeoCoordinate>& userLocation() const { return _userLocation; }
  // Following begins on the user's surroundings at street level (once the location is known); then the map keeps
  // the user's location in its centre at the zoom the user chooses. Dragging the map ends it.
  void setFollowsUser(bool follows, bool animated);
  bool followsUser() const { return _followsUser; }

  // The item at the point, topmost first; none when the point hits no marker.
  std::optional<MapItem> itemAt(const QPointF& point);
  const std::optional<MapItem>& selectedItem() const { return _selected; }
  void selectItem(const MapItem& item);
  void deselect();
  // Shows the widget centred above the selected item (the map takes it over); it goes with the selection.
  void showCallOut(QWidget* callOut);
  QWidget* callOut() const { return _callOut; }

 signals:
  void itemSelected(const MapItem& item);
  void itemDeselected(const MapItem& item);
  void longPressed(const QPointF& point);
  void regionChanged();
  void followsUserChanged(bool follows);

 protected:
  // Whether the focus is drawn: the keyboard is working the map.
  bool showsFocus() const { return _showsFocus && hasFocus(); }
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void pinch(QGestureEvent* event);
  void zoomAround(const QPointF& point, double zoom);
  void panBy(const QPointF& offset);
  void showFocus(bool shows);
  void animateTo(const QPointF& worldCenter, double zoom);
  QPointF toView(const QPointF& worldPointAtZoom) const;
  QImage imageOf(const MapItem& item) const;
  // How far from its point a marker is hit and drawn.
  double reachOf(const MapItem& item) const;
  void paintTiles(QPainter& painter);
  void paintGrid(QPainter& painter) const;
  void paintCircles(QPainter& painter) const;
  void paintUserLocation(QPainter& painter) const;
  void paintItems(QPainter& painter);
  void paintAttribution(QPainter& painter) const;
  void paintFocus(QPainter& painter) const;
  void placeCallOut();
  void changed();
  void showUserSurroundings(bool animated);

  std::shared_ptr<MapTileSource> _tiles;
  MapType _mapType = MapType::standard;
  QPointF _worldCenter{128, 128};
  double _zoom = 2;
  std::vector<MapAnnotation> _annotations;
  std::optional<std::vector<MapItem>> _items;
  double _itemsZoom = -1;
  std::function<QImage(const MapItem&)> _clusterImage;
  MapClusterer::ClusterReach _clusterReach;
  mutable QHash<int, QImage> _clusterDiscs;
  mutable QImage _plainMarker;
  std::vector<MapCircle> _circles;
  std::optional<QGeoCoordinate> _userLocation;
  bool _followsUser = false;
  bool _isSurroundingsPending = false;
  std::optional<MapItem> _selected;
  QPointer<QWidget> _callOut;
  std::optional<QPointF> _pressPoint;
  QPointF _lastDragPoint;
  bool _dragging = false;
  bool _longPressing = false;
  QTimer _longPress;
  // The focus is drawn while the keyboard works the map, not after a tap, as desktops draw it.
  bool _showsFocus = false;
};
