/*
 * Checks how an activator's tags and optional acquisition data together decide its kind, the ways
 * it can be activated, its location, its texts and its score against a filter. Most tests build
 * JSON, decode it into an activator and compare the answers with a table of cases, so nearly every
 * check also runs through the file decoder. Later tests turn to the file form itself: writing and
 * reading back, legacy layouts, and rejected input that must leave the object unchanged. The last
 * ones work with real files in the data directory, where the id becomes part of the file name.
 * Language settings and the file system manager are shared objects, so those tests set up the
 * state they need before asking the activator.
 */
#include "model/ActivatorData.h"

#include "core/AppUtilities.h"
#include "core/DecodingError.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/ReferenceDate.h"
#include "model/FilterData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <set>

namespace activator_data_test {

namespace {

using Type = ActivatorData::ActivatorType;
using Kind = ActivatorData::ActivationKind;
using TagList = std::map<QString, QString>;

// Common reference point: location tests place activators on it or at a measured distance from it,
// and filters are centred on it.
const QGeoCoordinate origin(48.137, 11.575);

// Builds a picture's acquisition data with its device location at the given place. Distance and
// field-of-view size are parameters because their product is the radius of the location derived
// from a picture, for example 20 x 0.5 = 10 m.
std::shared_ptr<ActivatorData::AcquisitionData> acquisitionAt(const QGeoCoordinate& place,
                                                              std::optional<double> distanceToObject,
                                                              double objectFovSize) {
  auto info = AcquisitionInfo::create();
  info->deviceLocation = ApproxLocation::create();
  info->deviceLocation->latitude = place.latitude();
  info->deviceLocation->longitude = place.longitude();
  info->opticalAxis = Vector3d{0, 1, 0};
  info->objectFovSize = objectFovSize;
  // Without a distance the field stays unset, which selects the default distance in the radius
  // calculation. The same number is passed three times so that the value carries no spread.
  if (distanceToObject) info->distanceToObject = ApproxNumber(*distanceToObject, *distanceToObject, *distanceToObject);
  return ActivatorData::AcquisitionData::create(*info, QPointF(320, 240), 100.0F);
}

// Each call builds a new object, so a test may change the result, as the one that resets the
// device location does, without affecting other cases. Its derived radius is 10 m.
std::shared_ptr<ActivatorData::AcquisitionData> someAcquisition() { return acquisitionAt(origin, 20.0, 0.5); }

// Uses the same file context as decoded(), so the two can be chained for round trips.
QJsonObject encoded(const ActivatorData& activator) {
  QJsonObject json;
  activator.encode(json, CodingContext::file());
  return json;
}

// A DecodingError passes straight through to the caller, which lets a test wrap this call in
// EXPECT_THROW.
std::shared_ptr<ActivatorData> decoded(const QJsonObject& json) {
  auto activator = ActivatorData::create();
  activator->decode(json, CodingContext::file());
  return activator;
}

// Acquisition data can only be given to a plain activator through its file form.
std::shared_ptr<ActivatorData> activatorWith(const TagList& tags,
                                             const std::shared_ptr<ActivatorData::AcquisitionData>& acquisition) {
  // Tags go in exactly as given, so an empty text stays a present tag and differs from a missing
  // one. Several cases depend on that difference.
  QJsonObject tagObject;
  for (const auto& [key, value] : tags) tagObject.insert(key, value);
  // The creation time is an explicit null, so displayed texts contain no date until a test sets
  // one.
  QJsonObject json{{"activatorId", "A1"}, {"creationTime", QJsonValue()}, {"tags", tagObject}};
  // With no acquisition the key is left out altogether. The explicit null form has its own test
  // further down.
  if (acquisition) {
    QJsonObject acquisitionJson;
    acquisition->encode(acquisitionJson);
    json.insert("acquisitionData", acquisitionJson);
  }
  return decoded(json);
}

// Asks about every kind in allActivationKinds and collects the ones that match. Since the result
// is a set, the order in which a case lists its expected kinds does not matter.
std::set<Kind> answeredKinds(const ActivatorData& activator) {
  std::set<Kind> kinds;
  for (const auto kind : ActivatorData::allActivationKinds) {
    if (activator.matchesActivation(kind)) kinds.insert(kind);
  }
  return kinds;
}

// Produces the coordinates tag through LocationArea's own text form, so the cases need not repeat
// its syntax.
QString coordsText(const QGeoCoordinate& place, double radius) {
  return LocationArea{place.latitude(), place.longitude(), radius}.tagText();
}

// Returns one named entry of the legacy file. An unknown name or unreadable file yields an empty
// object, which the decoder rejects for lack of an id, so names must match the keys in the file
// exactly.
QJsonObject fixture(const QString& name) {
  QFile file(fixturePath(QStringLiteral("model/ActivatorData/legacy-forms.json")));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object().value(name).toObject();
}

}  // namespace

// A recognised tag wins even over acquisition data: "code" with a picture stays a code. A missing
// or unknown tag falls back to sight when there is acquisition data and to code when there is
// none. Matching is case-sensitive, so "Sight" without a picture ends up as code.
TEST(ActivatorDataTest, KindComesFromTheTagElseFromTheAcquisitionData) {
  struct Case {
    std::optional<QString> tag;
    bool withAcquisition;
    Type expected;
  };
  const std::vector<Case> cases{
      {"sight", false, Type::sight},         {"code", true, Type::code},
      {"location", true, Type::location},    {"direction", false, Type::direction},
      {"driveThru", false, Type::driveThru}, {std::nullopt, true, Type::sight},
      {std::nullopt, false, Type::code},     {"beacon", true, Type::sight},
      {"Sight", false, Type::code},          {"", false, Type::code},
  };
  for (const auto& c : cases) {
    TagList tags;
    // The tag is added only when the case has one, which keeps the missing tag apart from the
    // empty text.
    if (c.tag) tags[ActivatorData::activatorTypeKey] = *c.tag;
    const auto activator = activatorWith(tags, c.withAcquisition ? someAcquisition() : nullptr);
    EXPECT_EQ(activator->activatorType(), c.expected) << c.tag.value_or("(none)").toStdString();
    // The fallback is never written back into the tag.
    EXPECT_EQ(activator->tagValue(ActivatorData::activatorTypeKey), c.tag);
  }
}

// Reading an unset tag can return a default, while ForeignCode and UnlockObject have none and must
// stay empty. Their mere presence changes behaviour or meaning elsewhere, so a made-up value would
// not be neutral.
TEST(ActivatorDataTest, BeaconSettingsReadTheirDefaultsUntilSet) {
  const auto beacon = activatorWith({{"ActivatorType", "location"}, {"BeaconId", "7"}}, nullptr);
  const std::vector<std::pair<QString, std::optional<QString>>> defaults{
      {"BeaconsCount", "1"}, {"BeaconSignal", "-60"}, {"BeaconTolerance", "10"},
      {"AutoPlay", "true"},  {"ForeignCode", std::nullopt}, {"UnlockObject", std::nullopt}};
  for (const auto& [key, value] : defaults) EXPECT_EQ(beacon->tagValue(key), value) << key.toStdString();

  // A stored value takes precedence over the default "1".
  beacon->setTagValue(ActivatorData::beaconsCountKey, "3");
  EXPECT_EQ(beacon->tagValue(ActivatorData::beaconsCountKey), "3");
}

// The kind used here is the resolved one: an activator without tags or acquisition counts as a
// code and is therefore offered ForeignCode, while one with a picture counts as a sight and is
// not.
TEST(ActivatorDataTest, TagEditorIsOfferedTheKeysThatApplyToTheKind) {
  const auto code = activatorWith({{"ActivatorType", "code"}}, nullptr);
  const auto kindless = activatorWith({}, nullptr);
  const auto sight = activatorWith({}, someAcquisition());
  const auto beacon = activatorWith({{"ActivatorType", "location"}, {"BeaconId", "7"}}, nullptr);
  // Differs from beacon only in lacking BeaconId, so the last loop shows that this tag alone
  // brings in the three beacon settings.
  const auto place = activatorWith({{"ActivatorType", "location"}}, nullptr);

  // Description_ and TargetType_ are offered with their bare trailing underscore, whereas a
  // finished key such as Description_de is refused in the next loop.
  for (const QString key : {"IsEnabled", "Description", "Description_", "Comment", "RequireHeadset", "TargetType_",
                            "UnlockObject", "ActivationObjectId", "BeaconId", "ObjectCoords"}) {
    EXPECT_TRUE(sight->supportsTag(key)) << key.toStdString();
  }
  for (const QString key : {"AutoPlay", "ActivatorType", "Description_de", "Language", "Unknown"}) {
    EXPECT_FALSE(beacon->supportsTag(key)) << key.toStdString();
  }
  EXPECT_TRUE(code->supportsTag("ForeignCode"));
  EXPECT_TRUE(kindless->supportsTag("ForeignCode"));
  EXPECT_FALSE(sight->supportsTag("ForeignCode"));
  for (const QString key : {"BeaconsCount", "BeaconSignal", "BeaconTolerance"}) {
    EXPECT_TRUE(beacon->supportsTag(key)) << key.toStdString();
    EXPECT_FALSE(place->supportsTag(key)) << key.toStdString();
  }
}

// Several kinds can apply to one activator at once, so each case lists the complete set and an
// extra kind fails as surely as a missing one.
TEST(ActivatorDataTest, ActivationKindsFollowTagsKindAndAcquisition) {
  struct Case {
    const char* name;
    TagList tags;
    bool withAcquisition;
    std::set<Kind> expected;
  };
  const QString coords = coordsText(origin, 50);
  // A plain picture answers to recognition, place and direction. Coordinates take away its
  // direction, a beacon takes away its place, and a spot takes away both. Tags count by presence
  // here: an empty foreign code still makes a foreign code, and unparsable coordinates still give
  // geolocation. An explicit code with a picture keeps the geolocation but loses recognition and
  // direction.
  const std::vector<Case> cases{
      {"own code", {{"ActivatorType", "code"}}, false, {Kind::ownCode}},
      {"foreign code", {{"ActivatorType", "code"}, {"ForeignCode", "X"}}, false, {Kind::foreignCode}},
      {"empty foreign code", {{"ActivatorType", "code"}, {"ForeignCode", ""}}, false, {Kind::foreignCode}},
      {"kindless without acquisition", {}, false, {Kind::ownCode}},
      {"place", {{"ActivatorType", "location"}, {"ObjectCoords", coords}}, false, {Kind::geolocation}},
      {"drive-through", {{"ActivatorType", "driveThru"}, {"ObjectCoords", coords}}, false, {Kind::geolocation}},
      {"direction", {{"ActivatorType", "direction"}, {"ObjectCoords", coords}}, false,
       {Kind::geolocation, Kind::direction}},
      {"unparsable coords still count", {{"ActivatorType", "location"}, {"ObjectCoords", "here"}}, false,
       {Kind::geolocation}},
      {"picture", {}, true, {Kind::imageRecognition, Kind::geolocation, Kind::direction}},
      {"picture with coords", {{"ObjectCoords", coords}}, true, {Kind::imageRecognition, Kind::geolocation}},
      {"picture with beacon", {{"BeaconId", "3"}}, true, {Kind::imageRecognition, Kind::direction, Kind::beacon}},
      {"picture with spot", {{"ActivationObjectId", "O2"}}, true, {Kind::imageRecognition, Kind::spot}},
      {"beacon", {{"ActivatorType", "location"}, {"BeaconId", "3"}}, false, {Kind::beacon}},
      {"spot of a code", {{"ActivatorType", "code"}, {"ActivationObjectId", "O2"}}, false,
       {Kind::ownCode, Kind::spot}},
      {"bare place", {{"ActivatorType", "location"}}, false, {}},
      {"code with acquisition", {{"ActivatorType", "code"}}, true, {Kind::geolocation, Kind::ownCode}},
  };
  for (const auto& c : cases) {
    const auto activator = activatorWith(c.tags, c.withAcquisition ? someAcquisition() : nullptr);
    EXPECT_EQ(answeredKinds(*activator), c.expected) << c.name;
  }
}

// The expected texts come from the same localisation table as the real ones, so the test holds
// whatever the language and checks only the choice of kinds, their order and the format.
TEST(ActivatorDataTest, DescriptionListsTheAnsweredKindsOnOneLine) {
  const QString format = localizedString("activatedSingleLineFormat", "TaggableData");
  const auto text = [](Kind kind) { return ActivatorData::localizedText(kind); };

  EXPECT_EQ(activatorWith({{"ActivatorType", "location"}}, nullptr)->activationDescription(),
            localizedString("activatedNone", "TaggableData"));
  EXPECT_EQ(activatorWith({{"ForeignCode", "X"}}, nullptr)->activationDescription(),
            format.arg(text(Kind::foreignCode)));
  // Order matters in this text, unlike in answeredKinds: the beacon comes before the direction.
  const QStringList pictureWithBeacon{text(Kind::imageRecognition), text(Kind::beacon), text(Kind::direction)};
  EXPECT_EQ(activatorWith({{"BeaconId", "3"}}, someAcquisition())->activationDescription(),
            format.arg(pictureWithBeacon.join(", ")));

  const auto code = activatorWith({}, nullptr);
  // The second argument governs whether a text is returned: 0 gives an empty list, 5 gives the
  // activation description as the single entry.
  EXPECT_TRUE(code->contextTexts(std::nullopt, 0).isEmpty());
  EXPECT_EQ(code->contextTexts(std::nullopt, 5), QStringList{code->activationDescription()});
}

// Coordinates that parse win and bring their own radius. Otherwise the device location of the
// picture is used, unless a beacon, foreign code or spot is set, in which case there is no
// location at all.
TEST(ActivatorDataTest, LocationFromCoordsElseFromWhereThePictureWasTaken) {
  struct Case {
    const char* name;
    TagList tags;
    std::shared_ptr<ActivatorData::AcquisitionData> acquisition;
    std::optional<double> expectedRadius;
  };
  // The picture's radius is distance times field-of-view size: 20 x 0.5 = 10. Without a distance,
  // size 0.5 gives 5, which corresponds to a default distance of 10 m. The foreign code is empty
  // on purpose, since its presence alone rules out a location.
  const std::vector<Case> cases{
      {"coords with their radius", {{"ObjectCoords", coordsText(origin, 75)}}, someAcquisition(), 75.0},
      {"picture 20 m away, size 0.5", {}, acquisitionAt(origin, 20.0, 0.5), 10.0},
      {"picture without distance", {}, acquisitionAt(origin, std::nullopt, 0.5), 5.0},
      {"unparsable coords fall through", {{"ObjectCoords", "lat:x"}}, acquisitionAt(origin, 20.0, 0.5), 10.0},
      {"beacon", {{"BeaconId", "3"}}, someAcquisition(), std::nullopt},
      {"foreign code", {{"ForeignCode", ""}}, someAcquisition(), std::nullopt},
      {"spot", {{"ActivationObjectId", "O2"}}, someAcquisition(), std::nullopt},
      {"nothing to place it", {}, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto location = activatorWith(c.tags, c.acquisition)->location();
    // Comparing presence first, with an assertion that ends the test, guarantees that the expected
    // radius has a value whenever the lines below read it.
    ASSERT_EQ(location.has_value(), c.expectedRadius.has_value()) << c.name;
    if (!location) continue;
    EXPECT_DOUBLE_EQ(location->radius, *c.expectedRadius) << c.name;
    EXPECT_NEAR(location->latitude, origin.latitude(), 1e-9) << c.name;
    EXPECT_NEAR(location->longitude, origin.longitude(), 1e-9) << c.name;
  }

  // A picture whose device position is unknown gives no location, even though its distance and
  // size are set.
  auto withoutDeviceLocation = someAcquisition();
  withoutDeviceLocation->deviceLocation.reset();
  EXPECT_FALSE(activatorWith({}, withoutDeviceLocation)->location());
}

// The comparison is case-sensitive, and a missing tag means no unlocking.
TEST(ActivatorDataTest, UnlocksOnlyForTheExactTextTrue) {
  EXPECT_TRUE(activatorWith({{"UnlockObject", "true"}}, nullptr)->unlocksObject());
  EXPECT_FALSE(activatorWith({{"UnlockObject", "TRUE"}}, nullptr)->unlocksObject());
  EXPECT_FALSE(activatorWith({}, nullptr)->unlocksObject());
}

// The radius in a coordinates tag does not widen the match: a point 150 m away fails a 100 m
// filter even with radius 500. A picture's derived radius does count, so 119.5 m passes with 100 +
// 20 x 1 = 120 and 130 m fails.
TEST(ActivatorDataTest, LocationCriterionMeasuresFromTheActivatorsPointOnly) {
  struct Case {
    const char* name;
    TagList tags;
    std::shared_ptr<ActivatorData::AcquisitionData> acquisition;
    bool passes;
  };
  // The bearing is fixed at 60 degrees because only the distance from the filter's centre matters.
  const auto away = [](double metres) { return origin.atDistanceAndAzimuth(metres, 60); };
  // Without a distance, size 1 adds 10 m, so 105 m lies within 110. Beacons, foreign codes and
  // spots fail even when they are close by, because they are not activated by place. An activator
  // with nothing to place it passes, and unparsable coordinates fall back to the picture.
  const std::vector<Case> cases{
      {"coords 150 m away, radius 500", {{"ObjectCoords", coordsText(away(150), 500)}}, nullptr, false},
      {"coords 90 m away", {{"ObjectCoords", coordsText(away(90), 1)}}, nullptr, true},
      {"picture 119.5 m away, 20 x 1", {}, acquisitionAt(away(119.5), 20.0, 1.0), true},
      {"picture 130 m away, 20 x 1", {}, acquisitionAt(away(130), 20.0, 1.0), false},
      {"picture 105 m away, no distance, size 1", {}, acquisitionAt(away(105), std::nullopt, 1.0), true},
      {"near coords but a foreign code", {{"ForeignCode", "X"}, {"ObjectCoords", coordsText(origin, 1)}}, nullptr,
       false},
      {"beacon", {{"BeaconId", "3"}}, someAcquisition(), false},
      {"spot", {{"ActivationObjectId", "O2"}}, someAcquisition(), false},
      {"unparsable coords, picture far away", {{"ObjectCoords", "?"}}, acquisitionAt(away(1000), 20.0, 1.0), false},
      {"nothing to place it", {{"ActivatorType", "code"}}, nullptr, true},
  };
  auto filter = FilterData::create();
  filter->setLocationArea(LocationArea{origin.latitude(), origin.longitude(), 100});
  for (const auto& c : cases) {
    const auto conformity = activatorWith(c.tags, c.acquisition)->filterScore(*filter, true);
    EXPECT_EQ(conformity, c.passes ? FilterConformity::fullMatch : FilterConformity::noMatch) << c.name;
  }
}

// A variant that falls back to acquisition data it does not own, as a local copy falls back to its master's.
class BorrowingActivator : public ActivatorData {
 public:
  // The base class receives only the id, so it holds no acquisition data of its own. The borrowed
  // data is reachable solely through the override below.
  explicit BorrowingActivator(std::shared_ptr<AcquisitionData> borrowed)
      : ActivatorData("A1"), _borrowed(std::move(borrowed)) {}
  // Replaces the accessor that location() and activatorType() consult, which is how borrowed data
  // shapes those two answers.
  std::shared_ptr<AcquisitionData> acquisitionData() const override { return _borrowed; }

 private:
  std::shared_ptr<AcquisitionData> _borrowed;
};

// The borrowed picture lies 1000 m away, far beyond 100 + 20 m, so using it would give no match.
// The full match shows that the criterion looks at the activator's own data, finds none and lets
// it pass.
TEST(ActivatorDataTest, LocationCriterionIgnoresAcquisitionDataThatIsNotItsOwn) {
  const auto activator =
      std::make_shared<BorrowingActivator>(acquisitionAt(origin.atDistanceAndAzimuth(1000, 0), 20.0, 1.0));
  // Confirms that the borrowed data does yield a location and the sight kind; otherwise the full
  // match below would prove nothing.
  ASSERT_TRUE(activator->location());
  EXPECT_EQ(activator->activatorType(), Type::sight);

  auto filter = FilterData::create();
  filter->setLocationArea(LocationArea{origin.latitude(), origin.longitude(), 100});
  EXPECT_EQ(activator->filterScore(*filter, false), FilterConformity::fullMatch);
}

// An activator covers consecutive numbers starting at its beacon id, so id 10 with count 3 matches
// 10 to 12 but neither 9 nor 13. It passes if the filter lists a covered number.
TEST(ActivatorDataTest, BeaconCriterionCoversTheActivatorsRangeOfNumbers) {
  struct Case {
    std::optional<QString> beaconId;
    std::optional<QString> count;
    QSet<int> filterIds;
    bool passes;
  };
  // A missing or unreadable count acts as 1, and so does one below 1. Counts are capped at 10:
  // with 50, number 19 passes and 20 does not. Ids must be whole numbers, where a sign is accepted
  // but a space or decimal point is not. The 64-bit extremes must neither wrap when the range is
  // added nor be squeezed into a 32-bit filter number: the lowest one cut to 32 bits would become
  // 0.
  const std::vector<Case> cases{
      {"10", "3", {12}, true},
      {"10", "3", {13}, false},
      {"10", "3", {9}, false},
      {"10", std::nullopt, {12}, false},
      {"12", std::nullopt, {12}, true},
      {"10", "0", {12}, false},
      {"10", "-4", {10}, true},
      {"10", "50", {19}, true},
      {"10", "50", {20}, false},
      {"10", "three", {10}, true},
      {"+10", "3", {12}, true},
      {"-2", "3", {0}, true},
      {std::nullopt, "3", {12}, false},
      {"ten", "3", {12}, false},
      {" 10", "3", {12}, false},
      {"10.0", "3", {10}, false},
      {"99999999999999999999", "3", {12}, false},
      {"-9223372036854775808", "10", {0, 2147483647}, false},
      {"9223372036854775807", "10", {2147483647}, false},
  };
  for (const auto& c : cases) {
    TagList tags;
    if (c.beaconId) tags["BeaconId"] = *c.beaconId;
    if (c.count) tags["BeaconsCount"] = *c.count;
    auto filter = FilterData::create();
    filter->setBeaconIds(c.filterIds);
    // Only the score is compared, since these cases concern passing or failing and not the rest of
    // the rating.
    EXPECT_EQ(activatorWith(tags, nullptr)->filterScore(*filter, true).score, c.passes ? 1.0 : 0.0)
        << c.beaconId.value_or("(none)").toStdString() << " x " << c.count.value_or("(none)").toStdString();
  }
}

// Each case sets one criterion and leaves the other as nullopt, so a failure points to a single
// comparison. A missing tag compares as empty text, hence a filter that lists the empty id accepts
// an activator without a spot. Codes are compared case-sensitively.
TEST(ActivatorDataTest, CodeAndSpotCriteriaCompareWithMissingTagsAsEmptyText) {
  struct Case {
    const char* name;
    TagList tags;
    std::optional<QString> foreignCode;
    std::optional<QSet<QString>> activationObjects;
    bool passes;
  };
  const std::vector<Case> cases{
      {"empty code, no tag", {}, "", std::nullopt, true},
      {"code, no tag", {}, "X", std::nullopt, false},
      {"same code", {{"ForeignCode", "X"}}, "X", std::nullopt, true},
      {"other case", {{"ForeignCode", "X"}}, "x", std::nullopt, false},
      {"spot listed", {{"ActivationObjectId", "O2"}}, std::nullopt, QSet<QString>{"O1", "O2"}, true},
      {"spot not listed", {{"ActivationObjectId", "O3"}}, std::nullopt, QSet<QString>{"O1", "O2"}, false},
      {"no spot, empty id listed", {}, std::nullopt, QSet<QString>{""}, true},
      {"no spot", {}, std::nullopt, QSet<QString>{"O1"}, false},
  };
  for (const auto& c : cases) {
    auto filter = FilterData::create();
    filter->setForeignCode(c.foreignCode);
    filter->setActivationObjectIds(c.activationObjects);
    EXPECT_EQ(activatorWith(c.tags, nullptr)->filterScore(*filter, true).score, c.passes ? 1.0 : 0.0) << c.name;
  }
}

// Passing the beacon criterion is not enough by itself: the general criteria are still applied
// afterwards, so a disabled activator with the right beacon gets no match.
TEST(ActivatorDataTest, PassingActivatorGetsTheCommonCriteriaRating) {
  auto filter = FilterData::create();
  filter->setBeaconIds(QSet<int>{3});
  filter->setEnabledOnly(true);
  EXPECT_EQ(activatorWith({{"BeaconId", "3"}}, nullptr)->filterScore(*filter, true), (FilterConformity{1.0, 1}));
  EXPECT_EQ(activatorWith({{"BeaconId", "3"}, {"IsEnabled", "false"}}, nullptr)->filterScore(*filter, true),
            FilterConformity::noMatch);
}

TEST(ActivatorDataTest, DescriptionFollowsTheVisitorsLanguages) {
  // The list is in order of preference and lives in the shared settings, so it must be set before
  // any description is requested. The language-independent entry comes last, which makes the plain
  // Description the final choice.
  SettingsManager::shared()->setLanguages({{"de", "de-DE"}, {"en", "en-GB"}, {independentLanguageId(), ""}});
  const auto activator =
      activatorWith({{"Description_en", "Door"}, {"Description_fr", "Porte"}, {"Description", "plain"}}, nullptr);
  // German is preferred but has no text, so English is next. Asking for French returns it although
  // it is not in the list, while asking for Italian, which has no text, goes back to the list and
  // gives "Door".
  EXPECT_EQ(activator->descriptionText(std::nullopt), "Door");
  EXPECT_EQ(activator->descriptionText(QString("fr")), "Porte");
  EXPECT_EQ(activator->descriptionText(QString("it")), "Door");
  EXPECT_EQ(activatorWith({{"Description", "plain"}}, nullptr)->descriptionText(std::nullopt), "plain");
  EXPECT_FALSE(activatorWith({}, nullptr)->descriptionText(std::nullopt));
}

// Sorting prefers the comment, the other two types prefer the description. An overview may fall
// back to the comment, but the public display must not, because a comment is an internal note.
TEST(ActivatorDataTest, DisplayTextPicksByDisplayType) {
  using Display = TaggableData::DisplayType;
  const auto both = activatorWith({{"Comment", "note"}, {"Description", "Door"}, {"Language", "de"}}, nullptr);
  EXPECT_EQ(both->displayText(Display::sorting, std::nullopt), "note");
  EXPECT_EQ(both->displayText(Display::overview, std::nullopt), "Door");
  EXPECT_EQ(both->displayText(Display::publicDisplay, std::nullopt), "Door");

  const auto commented = activatorWith({{"Comment", "note"}}, nullptr);
  EXPECT_EQ(commented->displayText(Display::overview, std::nullopt), "note");
  EXPECT_EQ(commented->displayText(Display::publicDisplay, std::nullopt), "");

  // With a creation time set, the public display falls back to the date instead of empty text.
  // Only the year is checked, which leaves the date format open.
  commented->setCreationTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
  const QString date = commented->displayText(Display::publicDisplay, std::nullopt);
  EXPECT_TRUE(date.contains("2024")) << date.toStdString();
  EXPECT_EQ(commented->displayText(Display::sorting, std::nullopt), "note");
}

TEST(ActivatorDataTest, AcquisitionFromPlainInfoCopiesItAndTakesTheFocus) {
  auto info = AcquisitionInfo::create();
  info->deviceLocation = ApproxLocation::create();
  info->deviceLocation->latitude = 10;
  info->headingAccuracy = 0.3;
  info->rotationAngle = 1.5;
  info->distanceToObject = ApproxNumber(4, 3, 5);
  const auto acquisition = ActivatorData::AcquisitionData::create(*info, QPointF(120, 80), 60.0F);
  // The cast selects the comparison of the base type, leaving the focus fields out of it.
  EXPECT_TRUE(static_cast<const AcquisitionInfo&>(*acquisition) == *info);
  // This compares pointers, so it requires a separate location object. Together with the equality
  // above it shows that equality looks at the location's contents and not its address.
  EXPECT_NE(acquisition->deviceLocation, info->deviceLocation);
  EXPECT_EQ(acquisition->focusCenter, QPointF(120, 80));
  EXPECT_EQ(acquisition->focusRadius, 60.0F);

  const auto fresh = ActivatorData::AcquisitionData::create();
  EXPECT_EQ(fresh->focusCenter, QPointF(0, 0));
  EXPECT_EQ(fresh->focusRadius, 0.0F);
}

// The fractions used, such as 120.25 and 60.75, are exact in binary, so the round trip can be
// compared for equality without a tolerance, even for the float radius.
TEST(ActivatorDataTest, WrittenActivatorReadsBackEqual) {
  auto acquisition = acquisitionAt(origin, 12.5, 0.25);
  acquisition->focusCenter = QPointF(120.25, 80.5);
  acquisition->focusRadius = 60.75F;
  const auto original = activatorWith({{"ActivatorType", "sight"}, {"Description_de", "Tür"}}, acquisition);
  original->setCreationTime(ReferenceDate::dateFromSecondsSinceReferenceDate(700000000.25));
  original->setContentRank(2.5);

  const QJsonObject json = encoded(*original);
  EXPECT_EQ(json.value("activatorId"), "A1");
  // These keys belong to the old layout and may be read but not written. The focus now sits inside
  // acquisitionData, as the next checks confirm.
  for (const char* legacy : {"sightId", "focusCenter", "focusRadius"}) EXPECT_FALSE(json.contains(legacy)) << legacy;
  const QJsonObject acquisitionJson = json.value("acquisitionData").toObject();
  EXPECT_EQ(acquisitionJson.value("focusCenter").toArray(), (QJsonArray{120.25, 80.5}));
  EXPECT_EQ(acquisitionJson.value("focusRadius").toDouble(), 60.75);

  // Goes through real JSON text instead of reusing the object in memory, so number formatting and
  // the non-ASCII letter are covered as well.
  const auto copy = decoded(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
  EXPECT_TRUE(*copy == *original);
  ASSERT_TRUE(copy->acquisitionData());
  EXPECT_EQ(copy->acquisitionData()->focusRadius, 60.75F);
}

// An explicit null is read as no acquisition data, and the key is still written out so that the
// file form keeps its full set of keys.
TEST(ActivatorDataTest, MissingAcquisitionDataIsWrittenAsNull) {
  const QJsonObject json{{"activatorId", "C1"}, {"creationTime", QJsonValue()}, {"tags", QJsonObject()},
                         {"acquisitionData", QJsonValue()}};
  const auto activator = decoded(json);
  EXPECT_FALSE(activator->acquisitionData());
  const QJsonObject written = encoded(*activator);
  ASSERT_TRUE(written.contains("acquisitionData"));
  EXPECT_TRUE(written.value("acquisitionData").isNull());
}

// Old files may carry the id as sightId, or the focus next to the acquisition data. Both are
// accepted on reading, and saving turns them into the current layout.
TEST(ActivatorDataTest, LegacyIdAndFocusForms) {
  const auto sightId = decoded(fixture("sightIdOnly"));
  EXPECT_EQ(sightId->activatorId(), "4F1C2A9E-7B3D-4E55-9A61-0C2D8E7F1A23");
  EXPECT_EQ(sightId->tagValue("Comment"), "entrance");
  EXPECT_FALSE(encoded(*sightId).contains("sightId"));

  const auto focus = decoded(fixture("focusBesideAcquisition"));
  ASSERT_TRUE(focus->acquisitionData());
  EXPECT_EQ(focus->acquisitionData()->focusCenter, QPointF(120, 80));
  EXPECT_EQ(focus->acquisitionData()->focusRadius, 60.0F);
  ASSERT_TRUE(focus->acquisitionData()->deviceLocation);
  EXPECT_EQ(focus->acquisitionData()->deviceLocation->latitude, 48.137);
  EXPECT_EQ(focus->acquisitionData()->distanceToObject, ApproxNumber(20, 18, 22));
  EXPECT_EQ(focus->activatorType(), Type::sight);
  const QJsonObject rewritten = encoded(*focus);
  EXPECT_FALSE(rewritten.contains("focusCenter"));
  EXPECT_TRUE(rewritten.value("acquisitionData").toObject().contains("focusCenter"));

  // A focus centre needs its radius, so half a focus is an error and is not filled in with a
  // default.
  EXPECT_THROW(decoded(fixture("focusBesideAcquisitionWithoutRadius")), DecodingError);
}

// Decoding is all or nothing: whichever part is unreadable, the exception must leave the earlier
// content in place.
TEST(ActivatorDataTest, UnreadableFormsFailAndLeaveTheActivatorAsItWas) {
  // Returns a new, complete object on each call, so every case breaks just one aspect of an
  // otherwise readable form.
  const auto valid = [] {
    return QJsonObject{{"activatorId", "X1"}, {"creationTime", QJsonValue()}, {"tags", QJsonObject{{"k", "v"}}}};
  };
  struct Case {
    const char* name;
    QJsonObject json;
  };
  std::vector<Case> cases;
  cases.push_back({"no id at all", valid()});
  cases.back().json.remove("activatorId");
  cases.push_back({"id of the wrong type", valid()});
  cases.back().json["activatorId"] = 5;
  // Reading these as "no acquisition data" would turn a picture into a code and lose the picture on saving.
  cases.push_back({"acquisition of the wrong type", valid()});
  cases.back().json["acquisitionData"] = "broken";
  cases.push_back({"acquisition without its required keys", valid()});
  cases.back().json["acquisitionData"] = QJsonObject{{"focusCenter", QJsonArray{1, 2}}, {"focusRadius", 3}};
  cases.push_back({"focus centre with one coordinate", valid()});
  // This acquisition has all its required keys, and the focus beside it uses the legacy place. The
  // one-element centre is therefore the only thing left to fail on.
  cases.back().json["acquisitionData"] = QJsonObject{{"opticalAxis", QJsonObject{{"x", 0}, {"y", 1}, {"z", 0}}},
                                                     {"headingAccuracy", 0}, {"objectFovSize", 1},
                                                     {"rotationAngle", 0}};
  cases.back().json["focusCenter"] = QJsonArray{1};
  cases.back().json["focusRadius"] = 3;
  cases.push_back({"tags missing", valid()});
  cases.back().json.remove("tags");

  for (const auto& c : cases) {
    // Starts with content that differs from every case, both in tags and acquisition, so a partial
    // assignment would show up in the comparison of the encoded forms.
    const auto activator = activatorWith({{"Comment", "before"}}, someAcquisition());
    const QJsonObject before = encoded(*activator);
    EXPECT_THROW(activator->decode(c.json, CodingContext::file()), DecodingError) << c.name;
    EXPECT_EQ(encoded(*activator), before) << c.name;
  }
}

// Both functions return no path when the id is empty or would lead out of the data directory, so
// callers must check the result before using it.
TEST(ActivatorDataTest, FilesAreNamedAfterTheActivatorInTheDataDirectory) {
  const QDir data(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data));
  EXPECT_EQ(ActivatorData::modelFileURL("A1"), data.filePath("A1.modelAkaze.yaml"));
  EXPECT_EQ(ActivatorData::sightImageURL("A1"), data.filePath("A1.sight.jpg"));
  EXPECT_FALSE(ActivatorData::sightImageURL("../A1"));
  EXPECT_FALSE(ActivatorData::modelFileURL(""));
}

// Files survive only if the replacement is an activator with the same id, since it goes on using
// the same file names. No replacement, another id or a plain TaggableData all lead to deletion.
TEST(ActivatorDataTest, DeleteFilesKeepsThemOnlyForAReplacementOfTheSameId) {
  struct Case {
    const char* name;
    std::shared_ptr<TaggableData> replacing;
    bool kept;
  };
  // The last case deletes the files, which is what makes the extra call after the loop run with
  // none present.
  const std::vector<Case> cases{
      {"same id", ActivatorData::create("A1"), true},
      {"other id", ActivatorData::create("A2"), false},
      {"removed", nullptr, false},
      {"not an activator", TaggableData::create(), false},
  };
  for (const auto& c : cases) {
    // Dereferencing relies on "A1" being a usable id, for which both functions return a path.
    const auto paths = {*ActivatorData::sightImageURL("A1"), *ActivatorData::modelFileURL("A1")};
    for (const auto& path : paths) {
      // Creates an empty file, which is enough because only existence is tested. The handle closes
      // at the end of each pass, before deleteFiles runs.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ActivatorData::create("A1")->deleteFiles(c.replacing.get());
    for (const auto& path : paths) EXPECT_EQ(QFile::exists(path), c.kept) << c.name;
  }
  // Missing files are no failure.
  ActivatorData::create("A1")->deleteFiles(nullptr);
}

TEST(ActivatorDataTest, IdLeavingTheDataDirectoryTouchesNoFile) {
  const QString home = FileSystemManager::shared()->rootPath();
  // This is the file that "../A1" would reach from a data directory lying directly under the root
  // path.
  const QString outside = QDir(home).filePath("A1.sight.jpg");
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  // Capturing has to start before the deletion, because the last check expects the refused id to
  // leave a line in the log.
  LogCapture log;
  ActivatorData::create("../A1")->deleteFiles(nullptr);
  EXPECT_TRUE(QFile::exists(outside));
  EXPECT_FALSE(log.lines().isEmpty());
}

}  // namespace activator_data_test
