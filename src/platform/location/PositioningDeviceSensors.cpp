/*
 * Passes position updates and access errors from a Qt Positioning source on to the delegate. The
 * factories differ only in the source they obtain; each ends in create(), which connects the
 * signals before anyone can start updates. A null source is a valid state that the methods check
 * for, leaving only the clock running.
 */
#include "platform/location/PositioningDeviceSensors.h"

#include "platform/app/Log.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

// The constructor is private, which rules out std::make_shared.
std::shared_ptr<PositioningDeviceSensors> PositioningDeviceSensors::create(
    std::unique_ptr<QGeoPositionInfoSource> source) {
  auto sensors = std::shared_ptr<PositioningDeviceSensors>(new PositioningDeviceSensors(std::move(source)));
  sensors->connectSource();
  return sensors;
}

std::shared_ptr<PositioningDeviceSensors> PositioningDeviceSensors::createFromNmeaFile(const QString& path) {
  auto source = std::make_unique<QNmeaPositionInfoSource>(QNmeaPositionInfoSource::SimulationMode);
  // The file belongs to the source and goes with it.
  auto* file = new QFile(path, source.get());
  // Returning here destroys the source and the file with it, so the error text is read first.
  if (!file->open(QIODevice::ReadOnly)) {
    Log::print(QStringLiteral("Cannot read the NMEA file %1: %2").arg(path, file->errorString()));
    return create(nullptr);
  }
  source->setDevice(file);
  return create(std::move(source));
}

std::shared_ptr<PositioningDeviceSensors> PositioningDeviceSensors::createWithDefaultSource() {
  std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
  if (!source) Log::print(QStringLiteral("No location source is available"));
  return create(std::move(source));
}

PositioningDeviceSensors::PositioningDeviceSensors(std::unique_ptr<QGeoPositionInfoSource> source)
    : _source(std::move(source)) {
  _clock.start();
}

PositioningDeviceSensors::~PositioningDeviceSensors() = default;

void PositioningDeviceSensors::connectSource() {
  if (!_source) return;
  // The connections go with the source, which this object owns.
  QObject::connect(_source.get(), &QGeoPositionInfoSource::positionUpdated, [this](const QGeoPositionInfo& info) {
    // Invalid updates are dropped, so the delegate gets no fix without a position and a time.
    if (!info.isValid()) return;
    if (const auto target = delegate()) target->didUpdateLocations({LocationFix::fromPositionInfo(info)});
  });
  QObject::connect(_source.get(), &QGeoPositionInfoSource::errorOccurred, [this](QGeoPositionInfoSource::Error error) {
    // Denied is the only status this class reports; success is not announced.
    if (error == QGeoPositionInfoSource::AccessError) {
      if (const auto target = delegate()) target->didChangeAuthorizationStatus(AuthorizationStatus::denied);
      return;
    }
    if (error == QGeoPositionInfoSource::ClosedError) {
      Log::print(QStringLiteral("The location source has closed"));
      return;
    }
    // Other errors, such as an update timeout, pass without a log line.
    if (error == QGeoPositionInfoSource::UnknownSourceError) Log::print(QStringLiteral("The location source failed"));
  });
}

// Counts from construction, not from the first fix: 1500 ms gives 1.5.
double PositioningDeviceSensors::currentTime() const { return static_cast<double>(_clock.elapsed()) / 1000.0; }

void PositioningDeviceSensors::startUpdatingLocation() {
  if (_source) _source->startUpdates();
}

void PositioningDeviceSensors::setDesiredAccuracy(DesiredAccuracy accuracy) {
  if (!_source) return;
  _source->setPreferredPositioningMethods(accuracy == DesiredAccuracy::bestForNavigation
                                              ? QGeoPositionInfoSource::SatellitePositioningMethods
                                              : QGeoPositionInfoSource::AllPositioningMethods);
}
