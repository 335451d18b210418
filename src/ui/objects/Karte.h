#pragma once

#include <QGeoCoordinate>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// What the guide knows of navigation apps: which travel modes each accepts and the deep link that opens
// it with directions. Nothing here keeps state.
namespace Karte {

enum class Mode { walking, bicycling, driving, transit, taxi };
// In the order in which the picker offers them.
enum class App { appleMaps, googleMaps, citymapper, transit, lyft, uber, navigon, waze, dbnavigator, yandex, moovit };

const std::vector<App>& allApps();
QString rawValue(App app);
QString rawValue(Mode mode);
std::optional<App> appFromRawValue(const QString& text);
std::optional<Mode> modeFromRawValue(const QString& text);

// A place that can be an origin or a destination; a bare coordinate has neither name nor address.
struct Location {
  Location(const QGeoCoordinate& at, std::optional<QString> placeName = {}, std::optional<QString> postalAddress = {})
      : coordinate(at), name(std::move(placeName)), address(std::move(postalAddress)) {}

  double latitude() const { return coordinate.latitude(); }
  double longitude() const { return coordinate.longitude(); }
  // "latitude,longitude" in the number texts of the links.
  QString coordString() const;
  // The same in plain decimals, however small: what the desktop's map applications and people read.
  QString plainCoordString() const;
  bool isValid() const;

  QGeoCoordinate coordinate;
  std::optional<QString> name;
  std::optional<QString> address;
};

QString name(App app);
QString urlScheme(App app);
bool supports(App app, std::optional<Mode> mode);
// The deep link, or none: for appleMaps (the desktop's own map application is opened otherwise), for a
// mode the app does not accept, and for a place whose coordinate is no real one.
std::optional<QString> queryString(App app, const std::optional<Location>& origin, const Location& destination,
                                   std::optional<Mode> mode);
// The app's own name for the mode: only googleMaps has one.
std::optional<QString> identifier(Mode mode, App app);

// The shortest text that reads back as the same number, with a point (13.0) and an exponent below 0.0001.
QString numberText(double value);
// The shortest plain decimal text that reads back as the same number, with a point: 0.00001, not 1e-05.
QString plainNumberText(double value);
// Values keep only the characters that cannot change the link's structure.
QString percentEncoded(const QString& value);

}  // namespace Karte
