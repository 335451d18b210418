/*
 * Tests the pure part of the navigation links: from an app, an optional origin, a destination and
 * an optional mode to the text of a deep link, without opening anything. Most cases are tables of
 * inputs and exact links, compared through one helper that writes a missing link as a marker text.
 * The rest covers the escaping of names, the writing of numbers and the raw texts of modes and
 * apps.
 */
#include "ui/objects/Karte.h"

#include <gtest/gtest.h>

#include <cmath>

namespace karte_test {

using Karte::App;
using Karte::Mode;

namespace {

// A location takes its coordinate, then a name, then an address; the last two may be left out.
const Karte::Location mainHall({48.8584, 2.2945}, QStringLiteral("Main Hall"));

std::string link(App app, const std::optional<Karte::Location>& origin, const Karte::Location& destination,
                 std::optional<Mode> mode = {}) {
  return Karte::queryString(app, origin, destination, mode).value_or(QStringLiteral("<none>")).toStdString();
}

}  // namespace

TEST(KarteTest, EachAppGetsItsDeepLinkToANamedDestination) {
  // Two formats are easy to get wrong. Navigon takes longitude before latitude, and dbnavigator
  // takes whole microdegrees with X as the longitude: 2.2945 becomes ZX=2294500 and 48.8584
  // becomes ZY=48858400.
  const struct {
    App app;
    const char* link;
  } cases[] = {
      {App::appleMaps, "<none>"},
      {App::googleMaps, "comgooglemaps://maps?daddr=48.8584,2.2945"},
      {App::citymapper, "citymapper://directions?endcoord=48.8584,2.2945&endname=Main%20Hall"},
      {App::transit, "transit://directions?to=48.8584,2.2945"},
      {App::lyft, "lyft://ridetype?id=lyft&destination[latitude]=48.8584&destination[longitude]=2.2945"},
      {App::uber,
       "uber://?action=setPickup&dropoff[latitude]=48.8584&dropoff[longitude]=2.2945&dropoff[nickname]=Main%20Hall&"
       "pickup=my_location"},
      {App::navigon, "navigon://coordinate/Main%20Hall/2.2945/48.8584"},
      {App::waze, "waze://?ll=48.8584,2.2945&navigate=yes"},
      {App::dbnavigator, "dbnavigator://query?ZKOORD=1&ZNAME=Main%20Hall&ZX=2294500&ZY=48858400&start"},
      {App::yandex, "yandexnavi://build_route_on_map?lat_to=48.8584&lon_to=2.2945"},
      {App::moovit, "moovit://directions?dest_lat=48.8584&dest_lon=2.2945&dest_name=Main%20Hall"},
  };
  // An app added to allApps without a row here fails at this line.
  ASSERT_EQ(std::size(cases), Karte::allApps().size());
  for (const auto& c : cases) {
    SCOPED_TRACE(Karte::rawValue(c.app).toStdString());
    EXPECT_EQ(link(c.app, std::nullopt, mainHall), c.link);
  }
}

TEST(KarteTest, OriginAddressAndModeShapeTheLinks) {
  const Karte::Location addressed({48.8584, 2.2945}, std::nullopt, QStringLiteral("1 Park Road"));
  const Karte::Location origin({52.52, 13.405}, QStringLiteral("Start"));
  // Having neither name nor address, it shows what is left out: moovit drops dest_name, while
  // navigon needs a path segment there and gets the word Destination.
  const Karte::Location bare({-0.1234567, 13});
  // Microdegrees are cut, not rounded: -0.1234567 gives -123456.7 and is written as -123456. The
  // last two rows give no link at all, one for a latitude that is not a number, the other for an
  // origin whose latitude of 95 lies beyond 90.
  const struct {
    const char* name;
    App app;
    std::optional<Karte::Location> origin;
    Karte::Location destination;
    std::optional<Mode> mode;
    const char* link;
  } cases[] = {
      {"address without origin", App::googleMaps, {}, addressed, {}, "comgooglemaps://maps?center=48.8584,2.2945&daddr=1%20Park%20Road"},
      {"origin wins over address", App::googleMaps, Karte::Location({52.52, 13.405}), addressed, {},
       "comgooglemaps://maps?daddr=48.8584,2.2945&saddr=52.52,13.405"},
      {"taxi drives", App::googleMaps, {}, mainHall, Mode::taxi, "comgooglemaps://maps?daddr=48.8584,2.2945&directionsmode=driving"},
      {"taxi for uber", App::uber, origin, bare, Mode::taxi,
       "uber://?action=setPickup&dropoff[latitude]=-0.1234567&dropoff[longitude]=13.0&pickup[latitude]=52.52&"
       "pickup[longitude]=13.405"},
      {"driving refused", App::citymapper, {}, mainHall, Mode::driving, "<none>"},
      {"bicycling refused", App::appleMaps, {}, mainHall, Mode::bicycling, "<none>"},
      {"microdegrees cut toward zero", App::dbnavigator, origin, bare, {},
       "dbnavigator://query?SKOORD=1&SNAME=Start&SX=13405000&SY=52520000&ZKOORD=1&ZX=13000000&ZY=-123456&start"},
      {"unnamed navigon", App::navigon, {}, bare, {}, "navigon://coordinate/Destination/13.0/-0.1234567"},
      {"moovit origin", App::moovit, origin, bare, {},
       "moovit://directions?dest_lat=-0.1234567&dest_lon=13.0&orig_name=Start&origin_lat=52.52&origin_lon=13.405"},
      {"no number", App::waze, {}, Karte::Location({std::nan(""), 2}), {}, "<none>"},
      {"no real origin", App::transit, Karte::Location({95, 2}), mainHall, {}, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(link(c.app, c.origin, c.destination, c.mode), c.link);
  }
}

TEST(KarteTest, NamesCannotAddParametersOrPathSegments) {
  // The name holds characters that separate parts of a URL. Left as they are, & would start a new
  // parameter and / a new segment in navigon's path; é becomes two escapes because its UTF-8 form
  // has two bytes.
  const Karte::Location tricky({1, 2}, QStringLiteral("Café & Bar=1+2/3?ß;x"));
  EXPECT_EQ(link(App::moovit, std::nullopt, tricky),
            "moovit://directions?dest_lat=1.0&dest_lon=2.0&dest_name=Caf%C3%A9%20%26%20Bar%3D1%2B2%2F3%3F%C3%9F%3Bx");
  EXPECT_EQ(link(App::navigon, std::nullopt, tricky),
            "navigon://coordinate/Caf%C3%A9%20%26%20Bar%3D1%2B2%2F3%3F%C3%9F%3Bx/2.0/1.0");
}

TEST(KarteTest, NumberTextsReadBackAsTheSameNumber) {
  // The texts are as short as reading back allows, so 0.1 + 0.2 needs 17 digits while 48.8584
  // stays as typed. Whole numbers keep a .0, and the exponent form begins below 0.0001, with at
  // least two exponent digits.
  const struct {
    double value;
    const char* text;
  } cases[] = {{13, "13.0"}, {5e-05, "5e-05"}, {0.0001, "0.0001"}, {-0.1234567, "-0.1234567"},
               {48.8584, "48.8584"}, {0, "0.0"}, {-1.5e-7, "-1.5e-07"}, {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Karte::numberText(c.value).toStdString(), c.text);
  }
}

TEST(KarteTest, ModesAndAppsFromTheirRawTexts) {
  // Each app must come back from its own raw text, so two apps cannot share one.
  for (App app : Karte::allApps()) EXPECT_EQ(Karte::appFromRawValue(Karte::rawValue(app)), app);
  EXPECT_EQ(Karte::modeFromRawValue("taxi"), Mode::taxi);
  // Raw texts are matched with their case, and an unknown text gives an empty result instead of a
  // default.
  EXPECT_FALSE(Karte::modeFromRawValue("Taxi"));
  EXPECT_FALSE(Karte::appFromRawValue("maps"));
  EXPECT_EQ(Karte::identifier(Mode::bicycling, App::googleMaps), "bicycling");
  // A mode the app has no word for gives no identifier.
  EXPECT_FALSE(Karte::identifier(Mode::walking, App::waze));
  EXPECT_TRUE(Karte::supports(App::lyft, std::nullopt));
  EXPECT_FALSE(Karte::supports(App::waze, Mode::transit));
}

}  // namespace karte_test
