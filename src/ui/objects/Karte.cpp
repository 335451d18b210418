/*
 * Builds links that open a route in one of several map and transport apps. A single table holds
 * the text value, display name, URL scheme and travel modes of each app, and the lookups all read
 * it. queryString is the main path: it rejects unsupported modes and unusable coordinates, then
 * gathers the app's parameters, which query encodes and joins behind the scheme. Nothing is opened
 * here; the result is text, or nullopt when no link can be made.
 */
#include "ui/objects/Karte.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <map>

namespace Karte {

namespace {

struct AppFacts {
  App app;
  const char* raw;
  const char* name;
  const char* scheme;
  std::vector<Mode> modes;
};

// The rows must stand in the order of App's enumerators, without gaps, because factsOf uses the
// enum value as the index. A new app needs its row at the matching place.
const std::vector<AppFacts>& facts() {
  using enum Mode;
  static const std::vector<AppFacts> table = {
      {App::appleMaps, "appleMaps", "Apple Maps", "", {walking, driving, transit, taxi}},
      {App::googleMaps, "googleMaps", "Google Maps", "comgooglemaps://", {walking, bicycling, driving, transit, taxi}},
      {App::citymapper, "citymapper", "Citymapper", "citymapper://", {transit}},
      {App::transit, "transit", "Transit App", "transit://", {transit}},
      {App::lyft, "lyft", "Lyft", "lyft://", {taxi}},
      {App::uber, "uber", "Uber", "uber://", {taxi}},
      {App::navigon, "navigon", "Navigon", "navigon://", {walking, driving}},
      {App::waze, "waze", "Waze", "waze://", {driving}},
      {App::dbnavigator, "dbnavigator", "DB Navigator", "dbnavigator://", {transit}},
      {App::yandex, "yandex", "Yandex.Navi", "yandexnavi://", {walking, bicycling, driving, transit, taxi}},
      {App::moovit, "moovit", "Moovit", "moovit://", {walking, bicycling, driving, transit, taxi}},
  };
  return table;
}

const AppFacts& factsOf(App app) { return facts()[static_cast<size_t>(app)]; }

// Indexed by Mode's value, and modeFromRawValue turns an index back into a Mode, so the order must
// match the enum.
const char* const modeNames[] = {"walking", "bicycling", "driving", "transit", "taxi"};

// Microdegrees cut toward zero.
QString microdegrees(double value) { return QString::number(static_cast<qint64>(std::trunc(value * 1000000.0))); }

// Parameters sorted by their text and joined; each key occurs once.
using Parameters = std::map<QString, QString>;

// Values are encoded but keys go in as written, so brackets as in "pickup[latitude]" stay. The
// sort compares whole "key=value" texts, which can differ from the map's key order: "a1=" comes
// before "a=", though the key "a" precedes "a1".
QString query(const Parameters& parameters) {
  QStringList pairs;
  for (const auto& [key, value] : parameters) pairs << key + QLatin1Char('=') + percentEncoded(value);
  pairs.sort();
  return pairs.join(QLatin1Char('&'));
}

// A missing value leaves the key out altogether, while a present but empty one still gives "key=".
void addOptional(Parameters& parameters, const QString& key, const std::optional<QString>& value) {
  if (value) parameters[key] = *value;
}

}  // namespace

const std::vector<App>& allApps() {
  static const std::vector<App> apps = [] {
    std::vector<App> list;
    for (const auto& entry : facts()) list.push_back(entry.app);
    return list;
  }();
  return apps;
}

QString rawValue(App app) { return QString::fromLatin1(factsOf(app).raw); }
QString rawValue(Mode mode) { return QString::fromLatin1(modeNames[static_cast<size_t>(mode)]); }

// The comparison is exact and case-sensitive: "uber" is found, "Uber" gives nullopt.
std::optional<App> appFromRawValue(const QString& text) {
  for (const auto& entry : facts())
    if (text == QLatin1String(entry.raw)) return entry.app;
  return std::nullopt;
}

std::optional<Mode> modeFromRawValue(const QString& text) {
  for (size_t i = 0; i < std::size(modeNames); ++i)
    if (text == QLatin1String(modeNames[i])) return static_cast<Mode>(i);
  return std::nullopt;
}

QString name(App app) { return QString::fromUtf8(factsOf(app).name); }
QString urlScheme(App app) { return QString::fromLatin1(factsOf(app).scheme); }

bool supports(App app, std::optional<Mode> mode) {
  // No mode means no particular wish, which any app can meet.
  if (!mode) return true;
  const auto& modes = factsOf(app).modes;
  return std::find(modes.begin(), modes.end(), *mode) != modes.end();
}

// Small non-zero magnitudes switch to an exponent: 0.00005 gives "5e-05", while 0.0001 and 0 stay
// plain as "0.0001" and "0.0". to_chars writes the shortest digits that read back as the same
// double and ignores the locale, so the decimal mark is a point.
QString numberText(double value) {
  if (value == 0 || std::abs(value) >= 0.0001) return plainNumberText(value);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString plainNumberText(double value) {
  // Any double fits: the largest has 309 digits, the smallest some 330 after the point.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  QString text = QString::fromLatin1(buffer, result.ptr - buffer);
  // Whole numbers keep a decimal part, so 52 becomes "52.0".
  if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
  return text;
}

// Encoding works on UTF-8 bytes, so one letter may become several escapes: "ü" gives "%C3%BC" and
// a space "%20". The comma is kept, which leaves a coordinate pair readable. The result is pure
// ASCII, so fromLatin1 loses nothing.
QString percentEncoded(const QString& value) {
  // Letters, digits and the marks that neither separate parameters (& = ; +) nor paths and queries (/ ?).
  return QString::fromLatin1(value.toUtf8().toPercentEncoding("!$'()*,:@"));
}

QString Location::coordString() const { return numberText(latitude()) + QLatin1Char(',') + numberText(longitude()); }

QString Location::plainCoordString() const {
  return plainNumberText(latitude()) + QLatin1Char(',') + plainNumberText(longitude());
}

// The limits themselves count as valid, so the poles and the 180th meridian pass.
bool Location::isValid() const {
  return std::isfinite(latitude()) && std::isfinite(longitude()) && std::abs(latitude()) <= 90 &&
         std::abs(longitude()) <= 180;
}

// Only Google Maps has mode identifiers here, and it gets a taxi ride as "driving".
std::optional<QString> identifier(Mode mode, App app) {
  if (app != App::googleMaps) return std::nullopt;
  return mode == Mode::taxi ? QStringLiteral("driving") : rawValue(mode);
}

// The mode acts as a filter for every app, but only the Google Maps link carries it. Navigon and
// Waze links leave the origin out.
std::optional<QString> queryString(App app, const std::optional<Location>& origin, const Location& destination,
                                   std::optional<Mode> mode) {
  if (!supports(app, mode) || app == App::appleMaps) return std::nullopt;
  // A coordinate that is no number would give a link to nowhere, and microdegrees no integer at all.
  if (!destination.isValid() || (origin && !origin->isValid())) return std::nullopt;
  const QString scheme = urlScheme(app);
  const Location& to = destination;
  Parameters p;
  switch (app) {
    case App::appleMaps:
      return std::nullopt;
    case App::googleMaps:
      if (origin) {
        p[QStringLiteral("saddr")] = origin->coordString();
        p[QStringLiteral("daddr")] = to.coordString();
      } else if (to.address) {
        // Without an origin, an address is preferred as the destination, and the coordinate goes
        // along as the map's centre.
        p[QStringLiteral("daddr")] = *to.address;
        p[QStringLiteral("center")] = to.coordString();
      } else {
        p[QStringLiteral("daddr")] = to.coordString();
      }
      // The dereference holds because identifier returns a value for every mode when the app is
      // Google Maps.
      if (mode) p[QStringLiteral("directionsmode")] = *identifier(*mode, app);
      return scheme + QStringLiteral("maps?") + query(p);
    case App::citymapper:
      p[QStringLiteral("endcoord")] = to.coordString();
      addOptional(p, QStringLiteral("endname"), to.name);
      addOptional(p, QStringLiteral("endaddress"), to.address);
      if (origin) {
        p[QStringLiteral("startcoord")] = origin->coordString();
        addOptional(p, QStringLiteral("startname"), origin->name);
        addOptional(p, QStringLiteral("startaddress"), origin->address);
      }
      return scheme + QStringLiteral("directions?") + query(p);
    case App::transit:
      p[QStringLiteral("to")] = to.coordString();
      if (origin) p[QStringLiteral("from")] = origin->coordString();
      return scheme + QStringLiteral("directions?") + query(p);
    case App::lyft:
      p[QStringLiteral("destination[latitude]")] = numberText(to.latitude());
      p[QStringLiteral("destination[longitude]")] = numberText(to.longitude());
      if (origin) {
        p[QStringLiteral("pickup[latitude]")] = numberText(origin->latitude());
        p[QStringLiteral("pickup[longitude]")] = numberText(origin->longitude());
      }
      // The fixed id stands ahead of the sorted parameters. The "&" after it never dangles, as the
      // destination is always among them.
      return scheme + QStringLiteral("ridetype?id=lyft&") + query(p);
    case App::uber:
      p[QStringLiteral("action")] = QStringLiteral("setPickup");
      p[QStringLiteral("dropoff[latitude]")] = numberText(to.latitude());
      p[QStringLiteral("dropoff[longitude]")] = numberText(to.longitude());
      addOptional(p, QStringLiteral("dropoff[nickname]"), to.name);
      if (origin) {
        p[QStringLiteral("pickup[latitude]")] = numberText(origin->latitude());
        p[QStringLiteral("pickup[longitude]")] = numberText(origin->longitude());
      } else {
        // "pickup" and the bracketed pickup keys exclude each other: either the origin's
        // coordinates are sent or this marker is.
        p[QStringLiteral("pickup")] = QStringLiteral("my_location");
      }
      return scheme + QStringLiteral("?") + query(p);
    case App::navigon:
      // This link is a path, not a query, with longitude before latitude: 52.5, 13.5 without a
      // name ends in "coordinate/Destination/13.5/52.5". Encoding turns a slash in the name into
      // "%2F", so it cannot add a path segment.
      return scheme + QStringLiteral("coordinate/") + percentEncoded(to.name.value_or(QStringLiteral("Destination"))) +
             QLatin1Char('/') + numberText(to.longitude()) + QLatin1Char('/') + numberText(to.latitude());
    case App::waze:
      // Written without query, so the order stays as given; numberText yields nothing that needs
      // encoding.
      return scheme + QStringLiteral("?ll=") + numberText(to.latitude()) + QLatin1Char(',') +
             numberText(to.longitude()) + QStringLiteral("&navigate=yes");
    case App::dbnavigator:
      p[QStringLiteral("ZKOORD")] = QStringLiteral("1");
      addOptional(p, QStringLiteral("ZNAME"), to.name);
      // Y is the latitude and X the longitude, both as whole microdegrees: 52.5, 13.5 gives
      // ZY=52500000 and ZX=13500000.
      p[QStringLiteral("ZY")] = microdegrees(to.latitude());
      p[QStringLiteral("ZX")] = microdegrees(to.longitude());
      if (origin) {
        p[QStringLiteral("SKOORD")] = QStringLiteral("1");
        addOptional(p, QStringLiteral("SNAME"), origin->name);
        p[QStringLiteral("SY")] = microdegrees(origin->latitude());
        p[QStringLiteral("SX")] = microdegrees(origin->longitude());
      }
      // "start" has no value, so it cannot go through the key and value map and is appended
      // afterwards.
      return scheme + QStringLiteral("query?") + query(p) + QStringLiteral("&start");
    case App::yandex:
      p[QStringLiteral("lat_to")] = numberText(to.latitude());
      p[QStringLiteral("lon_to")] = numberText(to.longitude());
      if (origin) {
        p[QStringLiteral("lat_from")] = numberText(origin->latitude());
        p[QStringLiteral("lon_from")] = numberText(origin->longitude());
      }
      return scheme + QStringLiteral("build_route_on_map?") + query(p);
    case App::moovit:
      p[QStringLiteral("dest_lat")] = numberText(to.latitude());
      p[QStringLiteral("dest_lon")] = numberText(to.longitude());
      addOptional(p, QStringLiteral("dest_name"), to.name);
      if (origin) {
        p[QStringLiteral("origin_lat")] = numberText(origin->latitude());
        p[QStringLiteral("origin_lon")] = numberText(origin->longitude());
        // The key spellings are part of the link's format: the name goes under "orig_name", the
        // coordinates under "origin_lat" and "origin_lon".
        addOptional(p, QStringLiteral("orig_name"), origin->name);
      }
      return scheme + QStringLiteral("directions?") + query(p);
  }
  return std::nullopt;
}

}  // namespace Karte
