/*
 * Lets the user choose a place and a radius on a map and hands them to the delegate on Done.
 * loadView builds and connects the controls, then viewDidLoad runs setUp, which gives the map its
 * starting place. From then on the map holds the edited place: the slider pushes each new radius
 * into it, a long press moves the pin there, and Done reads the result back from it. The map
 * pointer is dropped when the view disappears, so the handlers that use it test it first.
 */
#include "ui/map/ObjectMapViewController.h"

#include "core/Localization.h"
#include "model/ApproxLocation.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "ui/map/Map.h"
#include "ui/map/MapViewControllerDelegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

std::optional<QGeoCoordinate> deviceLocation() {
  // Without a position manager nothing has been located yet; asking would start the sensors for nothing.
  const auto positions = SharedInstance<DevicePositionManager>::existing();
  const auto view = positions ? positions->lastCameraView() : nullptr;
  if (!view || !view->location) return std::nullopt;
  return QGeoCoordinate(view->location->latitude, view->location->longitude);
}

QString unit(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable")); }

}  // namespace

std::shared_ptr<ObjectMapViewController> ObjectMapViewController::create() {
  return std::shared_ptr<ObjectMapViewController>(new ObjectMapViewController());
}

ObjectMapViewController::~ObjectMapViewController() { Log::print(QStringLiteral("*** deinit edit location on map ***")); }

// The place given to the screen wins over the device's location, so opening the editor elsewhere
// does not move it. None when both are missing.
std::optional<QGeoCoordinate> ObjectMapViewController::startPlace(const std::optional<QGeoCoordinate>& physicalPlace,
                                                                  const std::optional<QGeoCoordinate>& location) {
  if (physicalPlace) return physicalPlace;
  return location;
}

// The slider works on a scale of powers of two, so that small and large radii are equally easy to
// set: 0 stands for 1 m, 3 for 8 m and 10 for 1024 m.
double ObjectMapViewController::radiusForSliderValue(float value) { return double(std::exp2(value)); }

float ObjectMapViewController::sliderValueForRadius(double radius) {
  // Written as a negation so that NaN is caught along with zero and negative radii, before the
  // logarithm sees them.
  if (!(radius > 0)) return minimumSliderValue;
  return std::clamp(float(std::log2(radius)), minimumSliderValue, maximumSliderValue);
}

// Values are cut, not rounded: 0.456 gives 45 centimetres and 12.9 gives 12 metres. A negative
// radius reads as 0 centimetres, and a missing or infinite one gives no text.
std::optional<QString> ObjectMapViewController::radiusText(const std::optional<double>& radius) {
  if (!radius || !std::isfinite(*radius)) return std::nullopt;
  const double r = std::max(*radius, 0.0);
  if (r < 1) return QStringLiteral("%1 %2").arg(qint64(r * 100)).arg(unit("centimeters"));
  if (r < 1000) return QStringLiteral("%1 %2").arg(qint64(r)).arg(unit("meters"));
  // Kilometres to the tenth below, as the other units are cut: 5 km must not read as 1 km.
  const qint64 tenths = qint64(r / 100);
  // 1550 m makes 15 tenths and reads 1.5 with the locale's decimal sign; 5040 m makes 50 tenths
  // and reads as a plain 5.
  const QString number =
      tenths % 10 == 0 ? QString::number(tenths / 10) : QLocale().toString(double(tenths) / 10, 'f', 1);
  return QStringLiteral("%1 %2").arg(number, unit("kilometers"));
}

QWidget* ObjectMapViewController::loadView() {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _mapTypeControl = new SegmentedControl(3, view);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(8, 8, 8, 8);
  top->addWidget(_mapTypeControl);
  layout->addLayout(top);

  _map = new Map(view);
  layout->addWidget(_map, 1);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(8, 8, 8, 8);
  _locationButton = new QPushButton(view);
  _locationButton->setIcon(QIcon::fromTheme(QStringLiteral("mark-location")));
  _locationButton->setAccessibleName(QStringLiteral("Follow my location"));
  _pinLocationButton = new QPushButton(view);
  _pinLocationButton->setIcon(QIcon::fromTheme(QStringLiteral("zoom-center")));
  _pinLocationButton->setAccessibleName(QStringLiteral("Centre the place"));
  _slider = new QSlider(Qt::Horizontal, view);
  // QSlider holds whole numbers only, so the exponent is stored multiplied by sliderScale to allow
  // steps between the powers of two. The range is set before valueChanged is connected, so a value
  // moved by it does not count as the user's choice.
  _slider->setRange(int(minimumSliderValue * sliderScale), int(maximumSliderValue * sliderScale));
  _radiusLabel = new QLabel(view);
  _radiusLabel->setMinimumWidth(64);
  _radiusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bottom->addWidget(_locationButton);
  bottom->addWidget(_pinLocationButton);
  bottom->addWidget(_slider, 1);
  bottom->addWidget(_radiusLabel);
  layout->addLayout(bottom);

  QObject::connect(_mapTypeControl, &SegmentedControl::valueChanged, view, [this](int segment) { applyMapType(segment); });
  QObject::connect(_locationButton, &QPushButton::clicked, view, [this] { locationButtonIsPressed(); });
  QObject::connect(_pinLocationButton, &QPushButton::clicked, view, [this] { centerPinButtonIsPressed(); });
  QObject::connect(_slider, &QSlider::valueChanged, view, [this] { sliderValueHasChanged(); });
  // A long press counts as choosing a place, which lets Done deliver a result even if the editor
  // opened without one.
  QObject::connect(_map, &MapView::longPressed, view, [this] { _hasChosenPlace = true; });
  return view;
}

void ObjectMapViewController::viewDidLoad() {
  setRightBarButtonItems({BarButtonItem{localizedString(QStringLiteral("done"), QStringLiteral("Localizable")), {},
                                        [this] { doneButtonIsPressed(); }, {}}});
  setUp();
}

// Needs the widgets of loadView. With no known place the map gets the coordinate 0, 0 merely as a
// filler, and _hasChosenPlace stays false so that Done does not deliver it. A missing radius goes
// to the map as 1 m while _radius itself stays empty, which keeps the label hidden.
void ObjectMapViewController::setUp() {
  const auto place = startPlace(_physicalPlace, deviceLocation());
  _hasChosenPlace = place.has_value();
  Map::MapLocationInfo info;
  info.coordinate = place.value_or(QGeoCoordinate(0, 0));
  info.radius = _radius.value_or(1);
  _map->setPlaces(Map::MapMode::editedData, {info}, nullptr, nullptr);
  // Without any place there is nothing to show: the whole world lies open for a long press.
  if (place) _map->showEditedPlace(false);
  {
    // Unblocked, setting the slider would run sliderValueHasChanged, which would replace the given
    // radius by the nearest slider step, or fill in one where none was given.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(int(std::lround(sliderValueForRadius(_radius.value_or(1)) * sliderScale)));
  }
  // The order of the titles must match the cases in applyMapType, which knows a segment only by
  // its index.
  _mapTypeControl->setTitleForSegment(localizedString(QStringLiteral("mapType"), QStringLiteral("Map")), 0);
  _mapTypeControl->setTitleForSegment(localizedString(QStringLiteral("satelliteType"), QStringLiteral("Map")), 1);
  _mapTypeControl->setTitleForSegment(localizedString(QStringLiteral("hybridType"), QStringLiteral("Map")), 2);
  updateRadiusLabel();
}

void ObjectMapViewController::applyMapType(int segment) {
  if (!_map) return;
  switch (segment) {
    case 0: _map->setMapType(MapView::MapType::standard); break;
    case 1: _map->setMapType(MapView::MapType::satellite); break;
    case 2: _map->setMapType(MapView::MapType::hybrid); break;
    default: break;
  }
}

void ObjectMapViewController::updateRadiusLabel() {
  const auto text = radiusText(_radius);
  _radiusLabel->setVisible(text.has_value());
  _radiusLabel->setText(text.value_or(QString()));
}

void ObjectMapViewController::sliderValueHasChanged() {
  if (!_map) return;
  _radius = radiusForSliderValue(float(_slider->value()) / sliderScale);
  updateRadiusLabel();
  _map->setEditedRadius(*_radius);
}

void ObjectMapViewController::centerPinButtonIsPressed() {
  if (!_map || _map->mapMode() != Map::MapMode::editedData || _map->places().empty()) return;
  // Takes the coordinate from the map rather than from _physicalPlace, so a pin moved by a long
  // press is the one centred.
  _map->setCenter(_map->places().front().coordinate, true);
}

void ObjectMapViewController::locationButtonIsPressed() {
  if (_map) _map->setFollowsUser(true, true);
}

void ObjectMapViewController::doneButtonIsPressed() {
  // Without a chosen place nothing is delivered, yet the screen still closes. The delivery comes
  // before the pop because place refers into the map's own list, and viewWillDisappear gives up
  // the map.
  if (_map && _hasChosenPlace && !_map->places().empty()) {
    const auto& place = _map->places().front();
    if (const auto receiver = delegate.lock(); receiver && place.radius)
      receiver->applyMapLocation(place.coordinate.latitude(), place.coordinate.longitude(), *place.radius);
  }
  if (const auto navigation = navigationController()) navigation->popViewController(true);
}

void ObjectMapViewController::didReceiveMemoryWarning() {
  if (_map) _map->refreshAnnotations();
}

// Only the pointer is cleared here; the widget still belongs to its parent view. Slider, button
// and memory handlers that run later find null and leave the map alone.
void ObjectMapViewController::viewWillDisappear(bool) { _map = nullptr; }
