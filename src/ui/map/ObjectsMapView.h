#pragma once

#include "platform/ui/SegmentedControl.h"
#include "ui/map/Map.h"
#include "ui/map/MapDelegate.h"
#include "ui/settings/ObjectViewBase.h"

#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>

class ObjectLocalData;
class ObjectsMapViewDelegate;

// The map tab of the own-objects screen: every local object that passes the screen's filter, wherever it
// lies, on a map that shares the screen's selection. A tapped call-out opens its object; a tapped cluster
// offers its circle as the filter's place.
class ObjectsMapView : public ObjectViewBase {
  Q_OBJECT

 public:
  explicit ObjectsMapView(QWidget* parent = nullptr);
  ~ObjectsMapView() override;

  std::weak_ptr<ObjectsMapViewDelegate> delegate;

  virtual void setUp();
  virtual void applyMapType(int segment);
  void reloadData() override;
  // The objects with a marker on the map.
  QSet<QString> shownObjectIds() const override { return _shownObjectIds; }
  void setMultiSelectionMode(bool enabled) override;
  void didReceiveMemoryWarning() override;
  void locationButtonIsPressed();
  void applyClusterFilter(double latitude, double longitude, double radius);

  void didSelectObject(const std::shared_ptr<ObjectLocalData>& object);
  std::shared_ptr<SequencedAlert> makeClusterFilterAlert(double latitude, double longitude, double radius);

  Map* map() const { return _map; }
  SegmentedControl* segmentedControl() const { return _segmentedControl; }
  QPushButton* locationButton() const { return _locationButton; }
  std::shared_ptr<ObjectLocalData> lastClickedObject() const { return _lastClickedObject.lock(); }

 private:
  // The map holds its delegate weakly, as a shared object; this one lives as long as the view and hands on.
  class MapEvents : public MapDelegate {
   public:
    explicit MapEvents(ObjectsMapView& view) : _view(&view) {}
    void didSelectObject(const std::shared_ptr<ObjectLocalData>& object) override;
    std::shared_ptr<SequencedAlert> makeClusterFilterAlert(double latitude, double longitude, double radius) override;

   private:
    QPointer<ObjectsMapView> _view;
  };

  void setMapSelectionStyle(std::optional<bool> multiple);

  QPointer<Map> _map;
  QPointer<SegmentedControl> _segmentedControl;
  QPointer<QPushButton> _locationButton;
  std::weak_ptr<ObjectLocalData> _lastClickedObject;
  std::shared_ptr<MapEvents> _mapEvents;
  QSet<QString> _shownObjectIds;
};
