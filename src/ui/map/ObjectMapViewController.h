#pragma once

#include "platform/ui/SegmentedControl.h"
#include "ui/components/BaseViewController.h"
#include "ui/map/Map.h"

#include <QGeoCoordinate>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include <memory>
#include <optional>

class MapViewControllerDelegate;

// Places an object or an activator on the map and sets the radius of its area: a long press moves the
// place, the slider sets the radius on a log2 scale and "done" hands both to the delegate.
class ObjectMapViewController : public BaseViewController {
 public:
  // The slider counts hundredths of the exponent: radii from 1/8 m to 16 km.
  static constexpr int sliderScale = 100;
  static constexpr float minimumSliderValue = -3;
  static constexpr float maximumSliderValue = 14;

  static std::shared_ptr<ObjectMapViewController> create();
  ~ObjectMapViewController() override;

  std::weak_ptr<MapViewControllerDelegate> delegate;
  std::optional<QGeoCoordinate> _physicalPlace;
  std::optional<double> _radius;

  // Where the editor starts: the given place, else the device's last known location, else none.
  static std::optional<QGeoCoordinate> startPlace(const std::optional<QGeoCoordinate>& physicalPlace,
                                                  const std::optional<QGeoCoordinate>& deviceLocation);
  static double radiusForSliderValue(float value);
  // A radius that is not positive sits at the slider's minimum.
  static float sliderValueForRadius(double radius);
  // Absent hides the label.
  static std::optional<QString> radiusText(const std::optional<double>& radius);

  virtual void setUp();
  virtual void applyMapType(int segment);
  virtual void updateRadiusLabel();

  void sliderValueHasChanged();
  void centerPinButtonIsPressed();
  void locationButtonIsPressed();
  void doneButtonIsPressed();
  // The system is short of memory: the map rebuilds its markers.
  void didReceiveMemoryWarning();

  Map* map() const { return _map; }
  SegmentedControl* mapTypeControl() const { return _mapTypeControl; }
  QPushButton* locationButton() const { return _locationButton; }
  QPushButton* pinLocationButton() const { return _pinLocationButton; }
  QSlider* slider() const { return _slider; }
  QLabel* radiusLabel() const { return _radiusLabel; }

 protected:
  ObjectMapViewController() = default;
  QWidget* loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

 private:
  QPointer<Map> _map;
  QPointer<SegmentedControl> _mapTypeControl;
  QPointer<QPushButton> _locationButton;
  QPointer<QPushButton> _pinLocationButton;
  QPointer<QSlider> _slider;
  QPointer<QLabel> _radiusLabel;
  // Without a place of its own or a device location the editor starts at 0, 0, which is nobody's place:
  // until the user puts the pin somewhere, "done" hands nothing over.
  bool _hasChosenPlace = false;
};
