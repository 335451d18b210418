/*
 * Checks PlannedPlaceData, a FilterData with a name that supports only some kinds of criteria.
 * Most of the storage checks compare whole encoded JSON objects instead of single fields, so a
 * value that is lost or changed shows without a check of its own. The same sample place is built
 * afresh wherever one is needed, and its encoded form serves as the reference.
 */
#include "settings/PlannedPlaceData.h"

#include "core/DecodingError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <vector>

namespace planned_place_data_test {

namespace {

using Type = FilterData::FilterType;

QJsonObject encoded(const FilterData& filter) {
  QJsonObject json;
  filter.encode(json, CodingContext::file());
  return json;
}

// A place as the planned-places screen starts it, with a name and a few criteria of each supported kind.
std::shared_ptr<PlannedPlaceData> editedPlace() {
  auto place = PlannedPlaceData::create();
  place->setDescription(QStringLiteral("Old town, Saturday"));
  place->setTargetTypes({QStringLiteral("ios")});
  place->setEnabledOnly(true);
  // A fixed start makes each call encode to the same JSON; the current time would make two sample
  // places differ.
  const QDateTime start = QDateTime::fromString("2026-05-02T10:00:00Z", Qt::ISODate);
  place->setMinActivationTime(start);
  // 604800 seconds are 7 times 86400, so the span is seven days.
  place->setMaxActivationTime(start.addSecs(604800));
  place->setObjectClassSelected(QStringLiteral("painting"), false);
  place->setLanguageEnabled(QStringLiteral("de"), true);
  place->setGroupEnabled(QStringLiteral("G-PRIVATE"), true);
  place->setFlagState(QStringLiteral("G-PRIVATE"), QStringLiteral("kids"), FilterData::FilterState::exclude);
  return place;
}

}  // namespace

TEST(PlannedPlaceDataTest, SupportsOnlyTheCriteriaOfAPlace) {
  const std::vector<Type> supported{Type::activationTime, Type::location, Type::objectClass,
                                    Type::language,       Type::contentFlags, Type::groups};
  const auto place = PlannedPlaceData::create();
  const auto plain = FilterData::create();
  // Goes through the raw values from 0 up to beaconId, so the bound has to move if a kind is added
  // after that one. The plain filter is asked beside the place to show that the restriction comes
  // from the place.
  for (int raw = 0; raw <= static_cast<int>(Type::beaconId); ++raw) {
    const auto kind = static_cast<Type>(raw);
    const bool expected = std::find(supported.begin(), supported.end(), kind) != supported.end();
    EXPECT_EQ(place->supportsFilterType(kind), expected) << raw;
    EXPECT_TRUE(plain->supportsFilterType(kind)) << raw;
  }
}

TEST(PlannedPlaceDataTest, NewPlaceHasNoNameNoMasterAndPublicGroupsByDefault) {
  const auto place = PlannedPlaceData::create();
  EXPECT_EQ(place->description(), QString());
  EXPECT_EQ(place->masterData(), nullptr);
  EXPECT_EQ(place->ownGroupDefaultMode(), FilterData::GroupDefaultMode::anyPublic);
  EXPECT_EQ(place->languageDefaultMode(), FilterData::LanguageDefaultMode::known);
  // Default modes do not count as local settings: the modes checked above are in force, yet no
  // kind reports itself as set.
  for (int raw = 0; raw <= static_cast<int>(Type::beaconId); ++raw) {
    EXPECT_FALSE(place->isFilterTypeSetLocally(static_cast<Type>(raw))) << raw;
  }
}

TEST(PlannedPlaceDataTest, EncodesTheNameBesideTheFilterKeys) {
  const auto place = editedPlace();
  QJsonObject json = encoded(*place);
  QJsonObject filterPart;
  // Naming the base class skips the override, so this part holds the filter keys without the name.
  place->FilterData::encode(filterPart, CodingContext::file());

  // The name and 24 filter keys. Taking the name out on the next line leaves just the part that
  // must equal the base class's own output.
  EXPECT_EQ(json.size(), 25);
  EXPECT_EQ(json.take("description"), QJsonValue("Old town, Saturday"));
  EXPECT_EQ(json, filterPart);
}

TEST(PlannedPlaceDataTest, DecodingKeepsTheNameAndTheOwnCriteria) {
  const QJsonObject json = encoded(*editedPlace());
  auto read = PlannedPlaceData::create();
  read->decode(json, CodingContext::file());

  EXPECT_EQ(read->description(), QStringLiteral("Old town, Saturday"));
  EXPECT_EQ(read->masterData(), nullptr);
  EXPECT_EQ(encoded(*read), json);
}

TEST(PlannedPlaceDataTest, RefusesAFormWithoutTextNameOrWithADamagedFilterAndStaysAsItWas) {
  struct Case {
    const char* name;
    QString key;
    std::optional<QJsonValue> value;  // absent removes the key
    DecodingError::Kind kind;
  };
  // An absent key, a null and a value of the wrong type are three different errors. An empty
  // QJsonValue is a JSON null, while std::nullopt removes the key.
  const std::vector<Case> cases{
      {"name missing", "description", std::nullopt, DecodingError::Kind::keyNotFound},
      {"name null", "description", QJsonValue(), DecodingError::Kind::valueNotFound},
      {"name a number", "description", QJsonValue(7), DecodingError::Kind::typeMismatch},
      {"filter key missing", "groupIds", std::nullopt, DecodingError::Kind::keyNotFound},
      {"filter key of another kind", "targetTypes", QJsonValue("ios"), DecodingError::Kind::typeMismatch},
  };
  const QJsonObject good = encoded(*editedPlace());
  for (const auto& c : cases) {
    QJsonObject damaged = good;
    if (c.value) {
      damaged.insert(c.key, *c.value);
    } else {
      damaged.remove(c.key);
    }
    auto place = editedPlace();
    try {
      place->decode(damaged, CodingContext::file());
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.name;
    }
    EXPECT_EQ(encoded(*place), good) << c.name;
  }
}

}  // namespace planned_place_data_test
