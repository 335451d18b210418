/*
 * Checks the JSON form of FilterData in both directions: what encode writes, what decode restores,
 * and how decode answers missing, null or damaged values. Several tests start from a stored
 * fixture and change single keys of it, since decode refuses an object that lacks a required key.
 * Two keys are lenient and at worst leave a note in a DecodingReport; the other damage tried here
 * throws a DecodingError and must leave the filter unchanged. Masters are not part of the JSON, so
 * tests that need one attach it after decoding.
 */
#include "model/FilterData.h"

#include "core/DecodingError.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace filter_json_test {

namespace {

using State = FilterData::FilterState;

// Unreadable text yields an empty object instead of an error, so callers notice it through the
// keys that are then missing.
QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject encoded(const FilterData& filter) {
  QJsonObject json;
  filter.encode(json, CodingContext::file());
  return json;
}

std::shared_ptr<FilterData> decoded(const QJsonObject& json) {
  auto filter = FilterData::create();
  filter->decode(json, CodingContext::file());
  return filter;
}

QDateTime utc(const char* text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

// Numbers in files must not follow the user's locale, so every case runs under one with a decimal comma.
class FilterJsonTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale("de_DE")); }
  void TearDown() override { QLocale::setDefault(_previousLocale); }

  static QJsonObject playingFilterFixture() {
    QFile file(fixturePath(QStringLiteral("filter/PlayingFilter.json")));
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void; if the file does
    // not open, the caller gets an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return parse(file.readAll());
  }

 private:
  // Copies the default locale while the fixture object is built, which is before SetUp changes it;
  // TearDown depends on that order.
  const QLocale _previousLocale;
};

}  // namespace

TEST_F(FilterJsonTest, NewFilterWritesAllKeysWithNullsAndEmptyMaps) {
  const auto filter =
      FilterData::create(FilterData::GroupDefaultMode::anyPublic, FilterData::LanguageDefaultMode::known);
  const QJsonObject expected = parse(R"({
    "enabledOnly": null, "favouriteOnly": null, "minActivationTime": null, "maxActivationTime": null,
    "objectClasses": null, "activationRoles": null, "targetTypes": {}, "languageIds": {},
    "languageDefaultMode": "known", "flagPresetIds": {}, "flagsFilter": {}, "minAccessingTime": null,
    "maxAccessingTime": null, "minCreationTime": null, "maxCreationTime": null, "locationArea": null,
    "minRecordingDuration": null, "maxRecordingDuration": null, "creatorIds": null, "groupIds": {},
    "groupDefaultMode": "anyPublic", "searchText": null, "foreignCode": null, "beaconIds": null})");
  // A slip in the literal would make parse return an empty object; the count catches that before
  // the comparison.
  ASSERT_EQ(expected.size(), 24);
  EXPECT_EQ(encoded(*filter), expected);
}

TEST_F(FilterJsonTest, EveryStoredFieldSurvivesTheTripAndLinksDoNot) {
  auto filter = FilterData::create(FilterData::GroupDefaultMode::disabled, FilterData::LanguageDefaultMode::disabled);
  filter->setFavouriteOnly(true);
  filter->setMinActivationTime(utc("2001-01-01T00:00:01.500Z"));
  filter->setMaxActivationTime(utc("2024-05-17T10:30:00.250Z"));
  filter->setObjectClasses(QSet<QString>{"painting", ""});
  filter->setActivationRoles(QSet<QString>{});
  filter->setTargetTypeEnabled("android", false);
  filter->setLanguageEnabled("de", true);
  filter->setFlagPresetId("museum", QString("family"));
  filter->setFlagState("museum", "forChildren", State::obligatory);
  // One second before 2001 begins, hence -1 in the text below; the maximum creation time is that
  // very moment and gives 0.
  filter->setMinAccessingTime(utc("2000-12-31T23:59:59.000Z"));
  filter->setMaxAccessingTime(utc("2030-01-01T00:00:00.000Z"));
  filter->setMinCreationTime(utc("1999-03-04T05:06:07.800Z"));
  filter->setMaxCreationTime(utc("2001-01-01T00:00:00.000Z"));
  filter->setLocationArea(LocationArea{48.137154, 11.576124, 250.5});
  filter->setMinRecordingDuration(2.5);
  filter->setMaxRecordingDuration(90.75);
  filter->setCreatorIds(QSet<QString>{"u1", "u2"});
  filter->setGroupEnabled("museum", true);
  filter->setSearchText(QString("Turm"));
  filter->setForeignCode(QString("4006381333931"));
  filter->setBeaconIds(QSet<int>{18247, 3});
  // This id set and the next two are filled to show that they are not written: after the trip they
  // read as unset.
  filter->setActivationObjectIds(QSet<QString>{"a"});
  filter->setRelatedObjectIds(QSet<QString>{"r"});
  filter->setParentObjectIds(QSet<QString>{"p"});

  const QByteArray text = QJsonDocument(encoded(*filter)).toJson(QJsonDocument::Compact);
  // The pattern includes the comma that separates keys, so a number with more digits, a decimal
  // comma or quotes around it would not match.
  EXPECT_TRUE(text.contains(R"("minActivationTime":1.5,)")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"("minRecordingDuration":2.5,)")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"("maxCreationTime":0,)")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"("minAccessingTime":-1,)")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"("latitude":48.137154)")) << text.toStdString();

  const auto restored = decoded(parse(text));
  EXPECT_EQ(encoded(*restored), encoded(*filter));
  EXPECT_EQ(restored->minCreationTime(), filter->minCreationTime());
  EXPECT_EQ(restored->maxActivationTime(), utc("2024-05-17T10:30:00.250Z"));
  EXPECT_EQ(restored->beaconIds(), (QSet<int>{3, 18247}));
  EXPECT_EQ(restored->flagState("museum", "forChildren"), State::obligatory);
  EXPECT_FALSE(restored->activationObjectIds());
  EXPECT_FALSE(restored->relatedObjectIds());
  EXPECT_FALSE(restored->parentObjectIds());
  EXPECT_FALSE(restored->locationName());
  EXPECT_EQ(restored->changeCounter(), 0) << "reading announces nothing";
}

TEST_F(FilterJsonTest, DateNumbersCountFrom2001) {
  struct Case {
    double seconds;
    QDateTime date;
  };
  // -86400.5 is one day and half a second before 2001, so 23:59:59.500 on 30 December. 737719200
  // is 8538 days and ten hours, which lands on 18 May 2024 at 10:00. The fractions .5 and .125 are
  // exact in binary, so the test can compare doubles for equality on the way back.
  const std::vector<Case> cases{
      {0, utc("2001-01-01T00:00:00.000Z")},
      {-86400.5, utc("2000-12-30T23:59:59.500Z")},
      {737719200.125, utc("2024-05-18T10:00:00.125Z")},
  };
  for (const auto& c : cases) {
    QJsonObject json = playingFilterFixture();
    json["minCreationTime"] = c.seconds;
    const auto filter = decoded(json);
    EXPECT_EQ(filter->minCreationTime(), c.date) << c.seconds;
    EXPECT_EQ(encoded(*filter)["minCreationTime"].toDouble(), c.seconds);
  }
}

TEST_F(FilterJsonTest, OwnFlagsComeBackAsStored) {
  for (const bool enabledOnly : {true, false}) {
    // One flag is set per round and both getters are compared, so a decoder that mixed up the two
    // keys would be caught.
    auto filter = FilterData::create();
    if (enabledOnly)
      filter->setEnabledOnly(true);
    else
      filter->setFavouriteOnly(true);
    const auto restored = decoded(encoded(*filter));
    EXPECT_EQ(restored->ownEnabledOnly(), filter->ownEnabledOnly());
    EXPECT_EQ(restored->ownFavouriteOnly(), filter->ownFavouriteOnly());
  }
}

TEST_F(FilterJsonTest, StoredPlayingFilterReadsOnItsMaster) {
  auto master = FilterData::create(FilterData::GroupDefaultMode::anyPublic);
  master->setEnabledOnly(true);
  master->setTargetTypes({"ios"});
  const auto filter = decoded(playingFilterFixture());
  // Attached after decoding, since a master is not stored; the reads below then reach the master
  // where the filter itself has nothing set.
  filter->setMasterData(master);

  EXPECT_TRUE(filter->enabledOnly());
  EXPECT_EQ(filter->targetTypes(), QSet<QString>{"ios"});
  EXPECT_EQ(filter->groupDefaultMode(), FilterData::GroupDefaultMode::anyPublic) << "null mode is the master's";
  EXPECT_TRUE(filter->isGroupEnabled("museum"));
  EXPECT_FALSE(filter->isGroupEnabled("zoo"));
  EXPECT_TRUE(filter->isLanguageEnabled("de"));
  EXPECT_FALSE(filter->isLanguageEnabled("independent"));
  EXPECT_EQ(filter->flagPresetId("museum"), QString("family"));
  EXPECT_EQ(filter->flagsFilter().at("museum").at("inappropriate"), State::exclude);
  EXPECT_TRUE(filter->flagsFilter().at("zoo").empty()) << "an empty flag object is kept as an empty map";
}

TEST_F(FilterJsonTest, TargetTypeEntriesOverrideOnlyWhatTheyName) {
  auto master = FilterData::create();
  // The master turns ios off and the filter's own map turns web off. Both are absent from the
  // result, so an entry in the filter's map adds to the master's choices instead of replacing
  // them; types named by neither stay on.
  master->setTargetTypeEnabled("ios", false);
  QJsonObject json = playingFilterFixture();
  json["targetTypes"] = QJsonObject{{"web", false}};
  const auto filter = decoded(json);
  filter->setMasterData(master);
  EXPECT_EQ(filter->targetTypes(), (QSet<QString>{"android", "appleCar", "androidAuto"}));
}

TEST_F(FilterJsonTest, TwoKeysMayBeMissingOrDamaged) {
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> change;
    FilterData::LanguageDefaultMode mode;
    std::optional<LocationArea> area;
    bool noted;
  };
  using Mode = FilterData::LanguageDefaultMode;
  // Missing and null count as not given: the mode is known, the area is empty, and nothing is
  // noted. A value that is present but unusable gives the same fallback plus a note, for instance
  // an area with two numbers and no radius. No row expects an exception.
  const std::vector<Case> cases{
      {"both missing",
       [](QJsonObject& j) {
         j.remove("languageDefaultMode");
         j.remove("locationArea");
       },
       Mode::known, std::nullopt, false},
      {"both null",
       [](QJsonObject& j) {
         j["languageDefaultMode"] = QJsonValue();
         j["locationArea"] = QJsonValue();
       },
       Mode::known, std::nullopt, false},
      {"unknown mode", [](QJsonObject& j) { j["languageDefaultMode"] = "all"; }, Mode::known, std::nullopt, true},
      {"mode of another type", [](QJsonObject& j) { j["languageDefaultMode"] = 1; }, Mode::known, std::nullopt, true},
      {"mode given", [](QJsonObject& j) { j["languageDefaultMode"] = "disabled"; }, Mode::disabled, std::nullopt,
       false},
      {"area without radius",
       [](QJsonObject& j) { j["locationArea"] = QJsonObject{{"latitude", 1}, {"longitude", 2}}; }, Mode::known,
       std::nullopt, true},
      {"area with a text latitude",
       [](QJsonObject& j) { j["locationArea"] = QJsonObject{{"latitude", "1"}, {"longitude", 2}, {"radius", 3}}; },
       Mode::known, std::nullopt, true},
      {"area as text", [](QJsonObject& j) { j["locationArea"] = "lat:1,lon:2,rad:3"; }, Mode::known, std::nullopt,
       true},
      {"area given", [](QJsonObject& j) {
         j["locationArea"] = QJsonObject{{"latitude", 1.5}, {"longitude", -2}, {"radius", 30}};
       },
       Mode::known, LocationArea{1.5, -2, 30}, false},
  };
  for (const auto& c : cases) {
    QJsonObject json = playingFilterFixture();
    c.change(json);
    auto filter = FilterData::create();
    DecodingReport report;
    filter->decode(json, CodingContext::file(&report));
    EXPECT_EQ(filter->languageDefaultMode(), c.mode) << c.name;
    EXPECT_EQ(filter->locationArea(), c.area) << c.name;
    EXPECT_EQ(!report.isEmpty(), c.noted) << c.name << ": a value that is there but unread is noted";
  }
}

TEST_F(FilterJsonTest, DamagedInputFailsAndLeavesTheFilterAsItWas) {
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> change;
    DecodingError::Kind kind;
  };
  using Kind = DecodingError::Kind;
  // The kind tells the damage apart: keyNotFound for an absent key, valueNotFound for null where a
  // map must stand, typeMismatch for the wrong JSON type, dataCorrupted for the right type with an
  // impossible value, such as beacon 1.5. The two dates are numbers, but -1e16 seconds is -1e19
  // milliseconds, beyond the roughly -9.2e18 that a signed 64-bit count can hold, and 1e308 is far
  // larger still.
  const std::vector<Case> cases{
      {"no beacon ids", [](QJsonObject& j) { j.remove("beaconIds"); }, Kind::keyNotFound},
      {"no enabled-only", [](QJsonObject& j) { j.remove("enabledOnly"); }, Kind::keyNotFound},
      {"no group map", [](QJsonObject& j) { j.remove("groupIds"); }, Kind::keyNotFound},
      {"unknown group mode", [](QJsonObject& j) { j["groupDefaultMode"] = "public"; }, Kind::dataCorrupted},
      {"unknown flag state", [](QJsonObject& j) { j["flagsFilter"] = QJsonObject{{"g", QJsonObject{{"f", "never"}}}}; },
       Kind::dataCorrupted},
      {"null map", [](QJsonObject& j) { j["targetTypes"] = QJsonValue(); }, Kind::valueNotFound},
      {"text in a map", [](QJsonObject& j) { j["languageIds"] = QJsonObject{{"de", "true"}}; }, Kind::typeMismatch},
      {"flag as text", [](QJsonObject& j) { j["enabledOnly"] = "true"; }, Kind::typeMismatch},
      {"date as text", [](QJsonObject& j) { j["minActivationTime"] = "2024-01-01"; }, Kind::typeMismatch},
      {"date beyond any date", [](QJsonObject& j) { j["minActivationTime"] = 1e308; }, Kind::dataCorrupted},
      {"date before any date", [](QJsonObject& j) { j["maxCreationTime"] = -1e16; }, Kind::dataCorrupted},
      {"set as text", [](QJsonObject& j) { j["objectClasses"] = "painting"; }, Kind::typeMismatch},
      {"number in a text set", [](QJsonObject& j) { j["creatorIds"] = QJsonArray{"u1", 2}; }, Kind::typeMismatch},
      {"fraction as beacon", [](QJsonObject& j) { j["beaconIds"] = QJsonArray{1.5}; }, Kind::dataCorrupted},
      {"preset as number", [](QJsonObject& j) { j["flagPresetIds"] = QJsonObject{{"g", 1}}; }, Kind::typeMismatch},
  };
  // The modes and the values set below give the filter something to lose: if a failing decode
  // overwrote part of it, its encoding would differ from the snapshot.
  auto filter = FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::enabled);
  filter->setSearchText(QString("kept"));
  filter->setFlagState("g", "f", State::avoid);
  // Not part of the JSON, so the snapshot cannot show its loss; it gets a check of its own in the
  // loop.
  filter->setActivationObjectIds(QSet<QString>{"kept"});
  const QJsonObject before = encoded(*filter);
  for (const auto& c : cases) {
    QJsonObject json = playingFilterFixture();
    c.change(json);
    try {
      // The same filter goes through all the rows, so a failed read must also leave it intact for
      // the next one.
      filter->decode(json, CodingContext::file());
      // Reached only when decode accepts the damaged input; it records the failure and lets the
      // remaining rows run.
      ADD_FAILURE() << c.name << " was read";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
    }
    EXPECT_EQ(encoded(*filter), before) << c.name;
    EXPECT_EQ(filter->activationObjectIds(), QSet<QString>{"kept"}) << c.name;
  }
}

}  // namespace filter_json_test
