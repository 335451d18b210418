#pragma once

#include "core/AlertQueue.h"
#include "platform/map/MapView.h"
#include "ui/map/CallOutAnnotationViewDelegate.h"
#include "ui/map/ObjectAnnotation.h"
#include "ui/map/PinAnnotation.h"
#include "ui/map/PinsClusterAnnotationView.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

class FilterData;
class MapDelegate;
class ObjectAnnotationView;
class ObjectData;
class ObjectsClusterAnnotationView;
class SelectionManager;

// The one map of the guide. Its owner hands it a mode and a list of places: the user's objects to pick
// from, one place with a radius to edit, or the places under a filter's area, which the centred circle
// chooses. Around them it always shows where the activators of the objects that pass the filter were
// recorded. Each call of setPlaces rebuilds all it shows from the owner's data.
class Map : public MapView, public CallOutAnnotationViewDelegate {
  Q_OBJECT

 public:
  enum class MapMode { objectDataList, editedData, filterData };

  struct MapLocationInfo {
    QGeoCoordinate coordinate;
    std::optional<QString> objectId;  // none for a plain point
    std::optional<double> radius;     // metres; drawn in editedData mode
  };

  // A point annotation stands for a place without an object.
  struct PointAnnotation {
    QGeoCoordinate coordinate;
  };
  using Annotation = std::variant<ObjectAnnotation, PinAnnotation, PointAnnotation>;

  static inline const QString clusterFilterAlertKey = QStringLiteral("SetClusterFilter");
  static inline const QString clusterPiecesAlertKey = QStringLiteral("ClusterPieces");
  static constexpr double circleFraction = 0.25;
  // The filter's area is written once the map has come to rest, not on every frame of a movement.
  static constexpr int regionSettleMilliseconds = 300;
  static constexpr double circleLineWidth = 5;
  static constexpr double circleOpacity = 0.4;
  // Half the arms of the cross that marks, while the keyboard works the location editor, where Enter puts the pin.
  static constexpr double centreMarkReach = 12;
  // How often a visible map looks where the device is.
  static constexpr int userLocationMilliseconds = 1000;

  // Tiles as the user defaults set them.
  explicit Map(QWidget* parent = nullptr);
  explicit Map(std::shared_ptr<MapTileSource> tiles, QWidget* parent = nullptr);
  ~Map() override;

  std::shared_ptr<MapDelegate> mapDelegate() const { return _mapDelegate.lock(); }
  void setMapDelegate(std::weak_ptr<MapDelegate> delegate) { _mapDelegate = std::move(delegate); }
  // None: taps select nothing at all.
  std::optional<bool> isMultipleSelectionEnabled() const { return _isMultipleSelectionEnabled; }
  void setMultipleSelectionEnabled(std::optional<bool> enabled) { _isMultipleSelectionEnabled = enabled; }

  std::optional<MapMode> mapMode() const { return _mapMode; }
  // In editedData mode the first place is the edited one: the owner reads the result back from here.
  const std::vector<MapLocationInfo>& places() const { return _places; }
  const std::shared_ptr<FilterData>& filter() const { return _filter; }
  const std::shared_ptr<SelectionManager>& selectionManager() const { return _selectionManager; }

  virtual void setPlaces(MapMode mode, std::vector<MapLocationInfo> places,
                         std::shared_ptr<SelectionManager> selectionManager, std::shared_ptr<FilterData> filter);
  // Puts every annotation and circle back as it was (after the system asked to give memory back).
  virtual void refreshAnnotations();
  virtual void setEditedRadius(double radius);
  // Centres the map on the edited place at the zoom that shows its circle whole.
  void showEditedPlace(bool animated);
  // A long press in editedData mode moves the edited place under the finger.
  virtual void dropPin(const QPointF& point);

  // Empties the selection and closes the call-out.
  void clearSelection();
  void callOutTapped() override;

  // What the annotation at that index of the map's annotations stands for.
  const Annotation& annotationAt(int index) const { return _annotations.at(size_t(index)).annotation; }
  // The view of an object annotation; null for the other kinds.
  std::shared_ptr<ObjectAnnotationView> objectViewAt(int index) const { return _annotations.at(size_t(index)).view; }

  bool isCircleVisible() const { return _mapMode == MapMode::filterData; }
  // The centred circle of filterData mode, in the view's points.
  QRectF circleRect() const;
  // The ground radius of the centred circle in metres: the mean distance of four points of its rim.
  double visibleCircleRadius() const;
  // A point of the square around the circle, given as fractions of its side.
  QGeoCoordinate locationAtCirclePoint(double a, double b) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Shown {
    Annotation annotation;
    std::shared_ptr<ObjectAnnotationView> view;
  };

  void setUp();
  void showAnnotations(std::vector<Shown> annotations);
  Shown makeShown(const Annotation& annotation);
  MapAnnotation markerFor(const Shown& shown, int index);
  void addActivatorPin(const std::shared_ptr<ObjectData>& object, const FilterData* filter,
                       std::vector<Shown>& annotations);
  QImage clusterImage(const MapItem& item);
  // Before the map is on screen its size is not yet the one it will show the region in.
  void showRegion(const MapRegion& region, bool animated);
  void regionDidChange();
  void writeFilterArea();
  void updateUserLocation();

  void didSelect(const MapItem& item);
  void didDeselect(const MapItem& item);
  void selectObject(const ObjectAnnotation& annotation);
  void selectObjectCluster(const MapItem& item);
  // Objects too close to stand apart at any zoom are reached through a list of them.
  void listPieces(const MapItem& item);
  struct Piece {
    QString objectId;
    QString text;
  };
  std::shared_ptr<AlertQueue::Alert> makePiecesSheet(const std::vector<Piece>& pieces);
  // A piece chosen from the list is selected as a tap on it alone would.
  void choosePiece(const QString& objectId);
  // The object annotations of the item's members whose objects still exist, in member order.
  std::vector<const ObjectAnnotation*> liveObjectMembers(const MapItem& item) const;
  const ObjectAnnotation* objectAnnotationOf(int index) const;

  std::weak_ptr<MapDelegate> _mapDelegate;
  std::optional<bool> _isMultipleSelectionEnabled = false;
  std::shared_ptr<FilterData> _filter;
  std::vector<MapLocationInfo> _places;
  std::optional<MapMode> _mapMode;
  std::shared_ptr<SelectionManager> _selectionManager;
  std::vector<Shown> _annotations;  // in the order of the map view's annotations
  std::shared_ptr<ObjectsClusterAnnotationView> _clusterView;
  PinsClusterAnnotationView _pinsClusterView;
  QImage _dotImage;
  std::optional<MapRegion> _pendingRegion;
  QTimer _regionSettled;
  QTimer _userLocationPoll;
};
