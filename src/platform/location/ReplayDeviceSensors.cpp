/*
 * Turns a script into a time-ordered list of readings and feeds them to whichever services are
 * running. load() parses line by line through readLine() and sorts the result; deliverUntil() then
 * moves _next and _time forward through the list, and deliver() sends each value by its type.
 * play() merely calls deliverUntil() from a timer, so stepping and real-time replay share one
 * path. Progress is one-way: a reading whose service is off is passed over and not kept for later.
 */
#include "platform/location/ReplayDeviceSensors.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace {

// Sets only how finely delivery is sliced; the script time itself comes from _playClock.
constexpr int playTickMilliseconds = 10;

// Thrown by the reading helpers and caught in load(), where it costs one script line and not the
// whole script.
struct UnreadableLine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text travels as UTF-8 in the exception, and load() decodes it as such.
[[noreturn]] void refuse(const QString& reason) { throw UnreadableLine(reason.toStdString()); }

// A missing key gives an undefined value and is refused like a wrong type; so is a number in
// quotes.
double number(const QJsonObject& json, const QString& key) {
  const QJsonValue value = json.value(key);
  if (!value.isDouble()) refuse(QStringLiteral("\"%1\" is not a number").arg(key));
  return value.toDouble();
}

// The fallback is for a missing key only: "altitude": null is present and gets the line refused.
double optionalNumber(const QJsonObject& json, const QString& key, double fallback) {
  return json.contains(key) ? number(json, key) : fallback;
}

// Both bounds are included. The range is tested before the cast, because converting a double that
// does not fit an int is undefined; 2.5 fails because its floor is 2.
int integer(const QJsonObject& json, const QString& key, int min, int max) {
  const double value = number(json, key);
  if (value != std::floor(value) || value < min || value > max)
    refuse(QStringLiteral("\"%1\" is not a whole number from %2 to %3").arg(key).arg(min).arg(max));
  return static_cast<int>(value);
}

QJsonObject object(const QJsonObject& json, const QString& key) {
  const QJsonValue value = json.value(key);
  if (!value.isObject()) refuse(QStringLiteral("\"%1\" is not an object").arg(key));
  return value.toObject();
}

LocationFix readLocation(const QJsonObject& json) {
  LocationFix fix;
  fix.latitude = number(json, QStringLiteral("latitude"));
  fix.longitude = number(json, QStringLiteral("longitude"));
  if (std::abs(fix.latitude) > 90.0 || std::abs(fix.longitude) > 180.0) refuse(QStringLiteral("no place on earth"));
  fix.altitude = optionalNumber(json, QStringLiteral("altitude"), 0.0);
  fix.horizontalAccuracy = optionalNumber(json, QStringLiteral("horizontalAccuracy"), -1.0);
  fix.verticalAccuracy = optionalNumber(json, QStringLiteral("verticalAccuracy"), -1.0);
  return fix;
}

DeviceSensors::Heading readHeading(const QJsonObject& json) {
  return {number(json, QStringLiteral("trueHeading")), optionalNumber(json, QStringLiteral("headingAccuracy"), -1.0)};
}

RotationMatrix readAttitude(const QJsonValue& json) {
  const QJsonArray values = json.toArray();
  if (!json.isArray() || values.size() != 9) refuse(QStringLiteral("\"attitude\" is not an array of 9 numbers"));
  std::array<double, 9> m{};
  for (int i = 0; i < 9; ++i) {
    if (!values[i].isDouble()) refuse(QStringLiteral("\"attitude\" is not an array of 9 numbers"));
    m[i] = values[i].toDouble();
  }
  return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
}

// An empty array is a valid reading and reaches the delegate as an empty list. One bad beacon
// refuses the whole line.
std::vector<BeaconReading> readBeacons(const QJsonValue& json) {
  if (!json.isArray()) refuse(QStringLiteral("\"beacons\" is not an array"));
  std::vector<BeaconReading> readings;
  for (const QJsonValue& value : json.toArray()) {
    if (!value.isObject()) refuse(QStringLiteral("a beacon is not an object"));
    const QJsonObject beacon = value.toObject();
    BeaconReading reading;
    reading.major = static_cast<quint16>(integer(beacon, QStringLiteral("major"), 0, 65535));
    reading.minor = static_cast<quint16>(integer(beacon, QStringLiteral("minor"), 0, 65535));
    reading.rssi = integer(beacon, QStringLiteral("rssi"), -1000, 1000);
    // The bounds 0 to 3 must match the Proximity values, since the cast itself checks nothing.
    reading.proximity = static_cast<BeaconReading::Proximity>(integer(beacon, QStringLiteral("proximity"), 0, 3));
    reading.accuracy = number(beacon, QStringLiteral("accuracy"));
    readings.push_back(reading);
  }
  return readings;
}

}  // namespace

std::shared_ptr<ReplayDeviceSensors> ReplayDeviceSensors::create(const QString& scriptPath) {
  auto sensors = std::shared_ptr<ReplayDeviceSensors>(new ReplayDeviceSensors());
  sensors->load(scriptPath);
  return sensors;
}

ReplayDeviceSensors::~ReplayDeviceSensors() = default;

void ReplayDeviceSensors::load(const QString& scriptPath) {
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly)) {
    Log::print(QStringLiteral("Cannot read the sensor script %1: %2").arg(scriptPath, file.errorString()));
    return;
  }
  const QString name = QFileInfo(scriptPath).fileName();
  int lineNumber = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    // Blank lines count too, so the logged number matches the file.
    ++lineNumber;
    if (line.isEmpty()) continue;
    try {
      // readLine() throws before anything is stored, so a line counts whole or not at all: a good
      // location beside a bad heading is dropped with it.
      for (auto& reading : readLine(line)) {
        // One attitude in the script is enough for isDeviceMotionAvailable(), even before it is
        // due.
        _hasAttitudes = _hasAttitudes || std::holds_alternative<RotationMatrix>(reading.value);
        _readings.push_back(std::move(reading));
      }
    } catch (const UnreadableLine& error) {
      Log::print(QStringLiteral("Sensor script %1 line %2 skipped: %3")
                     .arg(name)
                     .arg(lineNumber)
                     .arg(QString::fromUtf8(error.what())));
    }
  }
  // Stability matters for equal times: such readings keep the order of the file and, within a
  // line, the order of readLine().
  std::stable_sort(_readings.begin(), _readings.end(),
                   [](const Reading& a, const Reading& b) { return a.time < b.time; });
}

// Splits one line into a reading per sensor, all with the same time. Their order is that of the
// tests below, not that of the keys in the line.
std::vector<ReplayDeviceSensors::Reading> ReplayDeviceSensors::readLine(const QByteArray& line) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError) refuse(error.errorString());
  if (!document.isObject()) refuse(QStringLiteral("not an object"));
  const QJsonObject json = document.object();
  const double time = number(json, QStringLiteral("t"));
  if (time < 0.0) refuse(QStringLiteral("\"t\" is negative"));
  std::vector<Reading> readings;
  const auto has = [&](const char* key) { return json.contains(QLatin1String(key)); };
  const auto value = [&](const char* key) { return json.value(QLatin1String(key)); };
  if (has("location")) readings.push_back({time, readLocation(object(json, QStringLiteral("location")))});
  if (has("heading")) readings.push_back({time, readHeading(object(json, QStringLiteral("heading")))});
  if (has("attitude")) readings.push_back({time, readAttitude(value("attitude"))});
  if (has("beacons")) readings.push_back({time, readBeacons(value("beacons"))});
  if (has("proximity")) {
    if (!value("proximity").isBool()) refuse(QStringLiteral("\"proximity\" is not true or false"));
    readings.push_back({time, value("proximity").toBool()});
  }
  // Unknown keys are ignored, but a line with nothing else is refused.
  if (readings.empty()) refuse(QStringLiteral("no reading"));
  return readings;
}

// With readings at 0, 0.5 and 1, a first call with 0.5 delivers two and leaves _next at 2 and
// _time at 0.5. An earlier time afterwards delivers nothing and does not turn the clock back.
void ReplayDeviceSensors::deliverUntil(double time) {
  while (_next < _readings.size() && _readings[_next].time <= time) {
    const Reading& reading = _readings[_next++];
    // Set before delivery, so a delegate that asks for currentTime() gets the time of the reading
    // and not the end of the step.
    _time = std::max(_time, reading.time);
    deliver(reading.value);
  }
  _time = std::max(_time, time);
}

// Calling it again replaces the timer and carries on from _time, at the new speed.
void ReplayDeviceSensors::play(double speed) {
  _playSpeed = speed;
  _playStartTime = _time;
  _playClock.start();
  _playTimer = std::make_unique<QTimer>();
  QObject::connect(_playTimer.get(), &QTimer::timeout, [this] {
    // Computed from the elapsed time and not by counting ticks, so late ticks add no drift.
    // Playing at speed 2 from second 3, 1500 ms later the target is 3 + 2 * 1.5 = 6.
    deliverUntil(_playStartTime + _playSpeed * static_cast<double>(_playClock.elapsed()) / 1000.0);
    // The script clock stops with the timer, since _time moves only in deliverUntil(). An empty
    // script stops at the first tick.
    if (_next == _readings.size()) _playTimer->stop();
  });
  _playTimer->start(playTickMilliseconds);
}

void ReplayDeviceSensors::deliver(const Value& value) {
  const auto target = delegate();
  if (const auto* fix = std::get_if<LocationFix>(&value)) {
    if (_isUpdatingLocation && target) target->didUpdateLocations({*fix});
  } else if (const auto* heading = std::get_if<Heading>(&value)) {
    // Headings are not pushed to the delegate; heading() hands out the stored one.
    if (_isUpdatingHeading) _heading = *heading;
  } else if (const auto* matrix = std::get_if<RotationMatrix>(&value)) {
    deliverAttitude(*matrix);
  } else if (const auto* readings = std::get_if<std::vector<BeaconReading>>(&value)) {
    if (_rangedRegion && target) target->didRangeBeacons(*readings, *_rangedRegion);
  } else if (const auto* isNear = std::get_if<bool>(&value)) {
    deliverProximity(*isNear);
  }
}

// Follows the pace of the script; the interval set by setDeviceMotionUpdateInterval() is recorded
// but not applied here.
void ReplayDeviceSensors::deliverAttitude(const RotationMatrix& attitude) {
  if (!_motionHandler || !_motionQueue) return;
  const DeviceMotion motion{attitude, _isMagneticNorthReference};
  // The operation holds its own copies of handler and motion, so one already queued can still run
  // after a stop or restart.
  _motionQueue->addOperations({BlockOperation::create([handler = _motionHandler, motion] { handler(motion); })});
}

void ReplayDeviceSensors::deliverProximity(bool isNear) {
  if (_isNear == isNear) return;
  // Kept even while monitoring is off, so that proximityState() is right once it is turned on. It
  // is set before the notification because the delegate reads the new state back.
  _isNear = isNear;
  const auto target = delegate();
  if (_isProximityMonitoringEnabled && target) target->proximityStateDidChange();
}

void ReplayDeviceSensors::stopUpdatingHeading() {
  _isUpdatingHeading = false;
  // Without this, heading() would go on returning the last value after the stop.
  _heading.reset();
}

void ReplayDeviceSensors::startDeviceMotionUpdates(const std::shared_ptr<OperationQueue>& queue,
                                                   bool magneticNorthReference, MotionHandler handler) {
  _motionQueue = queue;
  _motionHandler = std::move(handler);
  _isMagneticNorthReference = magneticNorthReference;
}

void ReplayDeviceSensors::stopDeviceMotionUpdates() {
  _motionQueue.reset();
  // An empty handler is also what isDeviceMotionActive() reads as stopped.
  _motionHandler = nullptr;
}
