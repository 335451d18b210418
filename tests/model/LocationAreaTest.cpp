/*
 * Pins down the two written forms of a location area, the tag text and the JSON object, and the
 * distance between two areas. The text form is read leniently as to labels and surplus fields but
 * strictly as to numbers, while JSON decoding reports what is wrong and where. Both forms are
 * repeated under comma-decimal locales, since a decimal comma would collide with the comma that
 * separates the fields. The last test reaches the same parser through a tagged item and its
 * master.
 */
#include "model/LocationArea.h"

#include "core/DecodingError.h"
#include "model/TaggableData.h"
#include "support/SavedLocale.h"

#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace location_area_test {

namespace {

using Type = ApproxLocation::ApproximationType;

// In metres. The expected distances rest on this sphere: 0.001 degrees of latitude is 6371000 * pi
// / 180 * 0.001, about 111.194927.
constexpr double earthRadius = 6371000.0;

void expectArea(const std::optional<LocationArea>& actual, const std::optional<LocationArea>& expected) {
  ASSERT_EQ(actual.has_value(), expected.has_value());
  // Once both sides are known to agree on having a value, an empty pair has nothing more to
  // compare.
  if (!expected) return;
  EXPECT_DOUBLE_EQ(actual->latitude, expected->latitude);
  EXPECT_DOUBLE_EQ(actual->longitude, expected->longitude);
  EXPECT_DOUBLE_EQ(actual->radius, expected->radius);
}

TEST(LocationAreaTest, TagTextParsing) {
  struct Case {
    QString text;
    std::optional<LocationArea> area;
  };
  const LocationArea munich{48.1, 11.5, 20};
  // Position decides, not the label: "lon:11.5,lat:48.1" yields latitude 11.5. Labels are dropped
  // wherever they stand, even behind a number, but only in lower case. Whatever follows the third
  // field is ignored, while an empty field among the first three fails. Numbers may have a sign, a
  // bare leading or trailing point and an exponent, so "-.5,5.,1E-3" is -0.5, 5 and 0.001. Blanks,
  // units, doubled signs, an unfinished exponent and digits outside ASCII are refused.
  const std::vector<Case> cases = {
      {"lat:48.100000,lon:11.500000,rad:20.000000", munich},
      {"48.1,11.5,20", munich},
      {"lon:11.5,lat:48.1,rad:20", LocationArea{11.5, 48.1, 20}},
      {"lat:48.1,lon:11.5,rad:20,lat:1", munich},
      {"48.1,11.5,20,", munich},
      {"lat:48.1lat:,lon:11.5,rad:20", munich},
      {"+48.1,-11.5,2e1", LocationArea{48.1, -11.5, 20}},
      {"-.5,5.,1E-3", LocationArea{-0.5, 5, 0.001}},
      {"", std::nullopt},
      {"lat:48.1, lon:11.5,rad:20", std::nullopt},
      {"lat:48.1,lon:11.5,rad:20 ", std::nullopt},
      {"\t48.1,11.5,20", std::nullopt},
      {"48.1,11.5", std::nullopt},
      {"48.1,,11.5,20", std::nullopt},
      {"48.1,11.5,20m", std::nullopt},
      {"48,1;11,5;20", std::nullopt},
      {"LAT:48.1,lon:11.5,rad:20", std::nullopt},
      {"48.1,11.5,2\u0660", std::nullopt},
      {QString::fromUtf8("48.1,11.5,\xEF\xBC\x92\xEF\xBC\x90"), std::nullopt},
      {"+-48.1,11.5,20", std::nullopt},
      {"++48.1,11.5,20", std::nullopt},
      {"48.1e,11.5,20", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    expectArea(LocationArea::fromTagText(c.text), c.area);
  }
}

TEST(LocationAreaTest, TagTextHasSixDecimalsAndReadsBack) {
  struct Case {
    LocationArea area;
    QString text;
  };
  // The tiny negative longitude rounds to zero but keeps its sign in the text.
  const std::vector<Case> cases = {
      {{48.1, 11.5, 5}, "lat:48.100000,lon:11.500000,rad:5.000000"},
      {{-33.8688, 151.2093, 0.25}, "lat:-33.868800,lon:151.209300,rad:0.250000"},
      {{0, -0.0000004, 1e6}, "lat:0.000000,lon:-0.000000,rad:1000000.000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(c.area.tagText(), c.text);
    const auto read = LocationArea::fromTagText(c.text);
    ASSERT_TRUE(read);
    // Half a unit of the sixth decimal is the most that rounding can take away; -0.0000004 comes
    // back as zero, which is off by 4e-7.
    EXPECT_NEAR(read->latitude, c.area.latitude, 5e-7);
    EXPECT_NEAR(read->longitude, c.area.longitude, 5e-7);
    EXPECT_NEAR(read->radius, c.area.radius, 5e-7);
  }
}

// The application adopts the user's locale; a comma-decimal locale must change neither form.
class LocationAreaLocaleTest : public testing::Test {
 protected:
  static void expectLocaleIndependentForms() {
    // The values have fractions, so a decimal comma would show up in either form.
    const LocationArea area{48.1, -11.5, 20.25};
    EXPECT_EQ(area.tagText(), "lat:48.100000,lon:-11.500000,rad:20.250000");
    expectArea(LocationArea::fromTagText("lat:48.1,lon:-11.5,rad:20.25"), area);
    const QByteArray json = QJsonDocument(area.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(json, R"({"latitude":48.1,"longitude":-11.5,"radius":20.25})");
    EXPECT_EQ(LocationArea::fromJson(QJsonDocument::fromJson(json).object()), area);
  }

 private:
  const SavedLocale _savedLocale;
};

TEST_F(LocationAreaLocaleTest, FormsIgnoreTheDefaultQtLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Makes sure the default locale really uses a comma; with a point the checks below would prove
  // nothing.
  ASSERT_EQ(QLocale().decimalPoint(), ",");
  expectLocaleIndependentForms();
}

TEST_F(LocationAreaLocaleTest, FormsIgnoreTheCLibraryLocale) {
  // The build compiles the locale into its own folder; the C library looks there first.
  qputenv("LOCPATH", GUIDE_TEST_LOCALE_DIR);
  // The search path has to be set before this call, which returns null when the locale cannot be
  // found. The assertion keeps the test from passing under an unchanged locale.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 in " GUIDE_TEST_LOCALE_DIR;
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  expectLocaleIndependentForms();
}

TEST(LocationAreaTest, DistanceIsTheChordNarrowedOrWidenedByBothRadii) {
  struct Case {
    const char* name;
    LocationArea a;
    LocationArea b;
    double average;
    double minimum;
    double maximum;
  };
  // The distance runs straight through the sphere and not along its surface: a quarter turn gives
  // the radius times the square root of 2, about 9010 km, where the arc would be about 10008 km.
  const double quarterChord = earthRadius * std::sqrt(2.0);
  // The minimum subtracts both radii and stops at 0: 111.19 - 200 gives 0, while the maximum adds
  // them to 311.19. Negative radii are used as they are, so -10 and -20 turn the minimum into
  // 141.19 and the maximum into 81.19, the smaller of the two.
  const std::vector<Case> cases = {
      {"itself", {48.1, 11.5, 5}, {48.1, 11.5, 5}, 0, 0, 10},
      {"equator quarter", {0, 0, 100}, {0, 90, 50}, quarterChord, quarterChord - 150, quarterChord + 150},
      {"opposite sides", {0, 0, 0}, {0, 180, 0}, 2 * earthRadius, 2 * earthRadius, 2 * earthRadius},
      {"poles", {90, 0, 0}, {-90, 45, 0}, 2 * earthRadius, 2 * earthRadius, 2 * earthRadius},
      {"0.001 degrees", {48, 11, 0}, {48.001, 11, 0}, 111.194927, 111.194927, 111.194927},
      {"overlapping", {48, 11, 100}, {48.001, 11, 100}, 111.194927, 0, 311.194927},
      {"negative radii", {48, 11, -10}, {48.001, 11, -20}, 111.194927, 141.194927, 81.194927},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.a.distance(c.b, Type::average), c.average, 1e-4);
    EXPECT_NEAR(c.a.distance(c.b, Type::minimum), c.minimum, 1e-4);
    EXPECT_NEAR(c.a.distance(c.b, Type::maximum), c.maximum, 1e-4);
    // The order of the two areas must not matter.
    EXPECT_DOUBLE_EQ(c.b.distance(c.a, Type::average), c.a.distance(c.b, Type::average));
  }
}

TEST(LocationAreaTest, JsonRoundTripAndStrictDecoding) {
  const LocationArea area{-12.5, 130.25, 0};
  const QJsonObject json = area.toJson();
  EXPECT_EQ(json, QJsonObject({{"latitude", -12.5}, {"longitude", 130.25}, {"radius", 0.0}}));
  EXPECT_EQ(LocationArea::fromJson(json), area);

  struct Case {
    QJsonObject json;
    DecodingError::Kind kind;
    QStringList codingPath;
  };
  // The caller's path is put in front of the reported one. A missing key is reported at the object
  // itself, whereas a null or a wrong type adds the key concerned, as in location, longitude.
  const QStringList at = {"location"};
  const std::vector<Case> cases = {
      {{{"latitude", 1.0}, {"longitude", 2.0}}, DecodingError::Kind::keyNotFound, at},
      {{{"latitude", 1.0}, {"longitude", QJsonValue()}, {"radius", 3.0}}, DecodingError::Kind::valueNotFound,
       {"location", "longitude"}},
      {{{"latitude", "1.0"}, {"longitude", 2.0}, {"radius", 3.0}}, DecodingError::Kind::typeMismatch,
       {"location", "latitude"}},
      {{{"lat", 1.0}, {"lon", 2.0}, {"rad", 3.0}}, DecodingError::Kind::keyNotFound, at},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QJsonDocument(c.json).toJson(QJsonDocument::Compact).toStdString());
    try {
      LocationArea::fromJson(c.json, at);
      // Reached only when decoding did not throw, which is a failure for every row here.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.codingPath(), c.codingPath);
    }
  }
}

TEST(LocationAreaTest, TaggedItemReadsItsAreaFromTheTag) {
  const QString key = "ObjectCoords";
  auto master = TaggableData::create();
  auto item = TaggableData::create();
  item->setMaster(master);
  EXPECT_EQ(item->locationArea(key), std::nullopt);

  // The item has no value of its own yet, so the area is read from the master's tag.
  master->setTagValue(key, QString("lat:48.100000,lon:11.500000,rad:20.000000"));
  expectArea(item->locationArea(key), LocationArea{48.1, 11.5, 20});

  // A value of the item's own hides the master's even when it cannot be parsed: the result is no
  // area, not the master's area.
  item->setTagValue(key, QString("somewhere"));
  EXPECT_EQ(item->locationArea(key), std::nullopt);
  item->setTagValue(key, QString(""));
  EXPECT_EQ(item->locationArea(key), std::nullopt);
}

}  // namespace

}  // namespace location_area_test
