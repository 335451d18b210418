/*
 * Runs the demo's own data through the real detector, code reader and sensor replay, so that a
 * change to either side which breaks the demo is noticed. The object files supply the activators,
 * which are picked by type: sights are trained from their pictures and looked for in the tour's
 * frames, the code is read from its card and the frames, and places are compared with the sensor
 * script. Training has to finish before the first frame is searched.
 */
#include "platform/capture/CodeReader.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace demo_tour_test {

// The demo tour is what the run command plays where there is no camera: the pictures it walks past must be
// recognised from the trained pictures the stand-in serves, and the lantern's printed code must be readable.
namespace {

const QDir demo(sourcePath(QStringLiteral("demo")));

// One way of triggering an object, together with the description of the object it belongs to.
struct DemoActivator {
  QString objectDescription;
  QString activatorId;
  QJsonObject json;
  // An absent tag gives an empty string, which the tests use to tell that an activator lacks it.
  QString tag(const char* key) const { return json["tags"][QLatin1String(key)].toString(); }
};

// A file that cannot be opened or parsed gives an empty object and no error. The tests notice it
// later, when activators they need are missing.
QJsonObject readJson(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

std::vector<DemoActivator> activatorsOfType(const QString& type) {
  std::vector<DemoActivator> found;
  const QDir objects(demo.filePath(QStringLiteral("objects")));
  // Sorted by name, so the activators come in the same order in every run.
  for (const QString& name : objects.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    const QJsonObject object = readJson(objects.filePath(name))["object"].toObject();
    const QJsonObject activators = object["activators"].toObject();
    // An object can have several activators, keyed by their id, and each one with the wanted type
    // is returned separately.
    for (auto it = activators.begin(); it != activators.end(); ++it) {
      DemoActivator activator{object["tags"]["Description"].toString(), it.key(), it.value().toObject()};
      if (activator.tag("ActivatorType") == type) found.push_back(activator);
    }
  }
  return found;
}

QStringList tourFrames() {
  const QDir frames(demo.filePath(QStringLiteral("tour/frames")));
  QStringList paths;
  for (const QString& name : frames.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
    paths.append(frames.filePath(name));
  return paths;
}

TEST(DemoTourTest, ThePicturesOnTheWayAreRecognisedAndNoOther) {
  const QSet<QString> onTheWay{"Harbour at Dusk", "Orchard in Spring", "Roman Mosaic Floor"};
  const std::vector<DemoActivator> sights = activatorsOfType(QStringLiteral("sight"));
  // There must be more sights than the tour passes; otherwise no sight would be left to show that
  // others stay unrecognised.
  ASSERT_GT(sights.size(), size_t(onTheWay.size()));
  for (const DemoActivator& sight : sights) {
    const QJsonObject acquisition = sight.json["acquisitionData"].toObject();
    const QJsonArray center = acquisition["focusCenter"].toArray();
    const QImage picture(demo.filePath(QStringLiteral("data/") + sight.activatorId + QStringLiteral(".sight.jpg")));
    ASSERT_TRUE(ModelImageDetector::trainModel(picture, sight.activatorId,
                                               QPointF(center[0].toDouble(), center[1].toDouble()),
                                               float(acquisition["focusRadius"].toDouble())))
        << sight.objectDescription.toStdString();
  }

  const QStringList frames = tourFrames();
  ASSERT_FALSE(frames.isEmpty());
  std::map<QString, int> framesShowing;
  for (const QString& frame : frames) {
    const QImage image(frame);
    ASSERT_EQ(image.size(), QSize(720, 1280)) << frame.toStdString();
    // A frame yields one id at most, and frames without a recognised picture are left out of the
    // count.
    if (const auto found = ModelImageDetector::detectFrame(image)) ++framesShowing[*found];
  }
  for (const DemoActivator& sight : sights) {
    SCOPED_TRACE(sight.objectDescription.toStdString());
    // Fails in both directions: when a sight on the way appears in no frame, and when another one
    // is reported in even a single frame.
    EXPECT_EQ(framesShowing.contains(sight.activatorId), onTheWay.contains(sight.objectDescription));
  }
}

TEST(DemoTourTest, TheLanternsCodeIsReadFromTheTourAndFromItsPrintedCard) {
  const std::vector<DemoActivator> codes = activatorsOfType(QStringLiteral("code"));
  ASSERT_EQ(codes.size(), 1u);
  const QString code = codes.front().tag("ForeignCode");
  ASSERT_FALSE(code.isEmpty());

  CodeReader reader;
  const auto readsTheCode = [&](const QString& path) {
    for (const MachineReadableCode& read : reader.read(QImage(path))) {
      // Type and text must both match, so another code in the same picture does not count.
      if (read.type == MachineReadableCode::Type::qr && read.text == code) return true;
    }
    return false;
  };
  EXPECT_TRUE(readsTheCode(demo.filePath(QStringLiteral("codes/lantern.png"))));
  int framesWithCode = 0;
  for (const QString& frame : tourFrames()) framesWithCode += readsTheCode(frame) ? 1 : 0;
  // One readable frame is enough, as the code is in view for only part of the walk.
  EXPECT_GT(framesWithCode, 0);
}

// The walk's sensor script replays whole, and on its way the visitor comes right up to the demo's spot
// beacon and stands inside the area of a location-triggered object.
TEST(DemoTourTest, TheSensorScriptReplaysWholeAndReachesTheSpotAndAPlace) {
  const QString script = demo.filePath(QStringLiteral("tour/sensors.jsonl"));
  {
    // The inner block limits the log capture to the loading of the script.
    LogCapture log;
    const auto sensors = ReplayDeviceSensors::create(script);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_GT(sensors->readingCount(), 0u);
  }

  QSet<QString> beaconIds;
  std::vector<std::array<double, 3>> areas;
  for (const DemoActivator& activator : activatorsOfType(QStringLiteral("location"))) {
    if (!activator.tag("BeaconId").isEmpty()) beaconIds.insert(activator.tag("BeaconId"));
    double latitude = 0, longitude = 0, radius = 0;
    // The result counts the fields converted, so only a tag such as "lat:48.2,lon:16.4,rad:30"
    // with all three numbers adds an area; an empty tag does not.
    if (std::sscanf(activator.tag("ObjectCoords").toUtf8().constData(), "lat:%lf,lon:%lf,rad:%lf", &latitude,
                    &longitude, &radius) == 3)
      areas.push_back({latitude, longitude, radius});
  }
  ASSERT_FALSE(beaconIds.isEmpty());
  ASSERT_FALSE(areas.empty());

  constexpr int spotBeaconMajor = 18247;
  constexpr int immediate = 1;
  constexpr double metresPerDegree = 111320.0;
  bool reachedSpot = false;
  bool enteredPlace = false;
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  while (!file.atEnd()) {
    // Each line is a JSON object of its own. An empty line gives an empty object, with neither
    // beacons nor a location.
    const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
    for (const QJsonValue& beacon : line["beacons"].toArray()) {
      // Major, proximity and a known minor must come together in one beacon reading; once reached,
      // the flag stays set.
      reachedSpot |= beacon["major"].toInt() == spotBeaconMajor && beacon["proximity"].toInt() == immediate &&
                     beaconIds.contains(QString::number(beacon["minor"].toInt()));
    }
    // Without this check a missing location would be read as latitude 0 and longitude 0.
    if (!line.contains(QStringLiteral("location"))) continue;
    const QJsonObject location = line["location"].toObject();
    for (const auto& [latitude, longitude, radius] : areas) {
      const double north = (location["latitude"].toDouble() - latitude) * metresPerDegree;
      // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it is half of
      // 111320 m, or 55660 m.
      const double east =
          (location["longitude"].toDouble() - longitude) * metresPerDegree * std::cos(latitude * M_PI / 180.0);
      enteredPlace |= std::hypot(north, east) < radius;
    }
  }
  EXPECT_TRUE(reachedSpot);
  EXPECT_TRUE(enteredPlace);
}

}  // namespace

}  // namespace demo_tour_test
