/*
 * Checks how LocationServices turns a geocoder's answer into name and city texts, with a fake
 * geocoder driven by a shared script of places, error and recorded requests. A test fills the
 * script first and then calls the fixture's geocode, which drains the main queue before it reads
 * the answer. One more test covers services created without a geocoder maker.
 */
#include "model/FakeGeocoder.h"
#include "model/LocationServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace location_services_test {

namespace {

struct Answer {
  std::optional<LocationServices::PlaceTexts> texts;
  std::optional<QString> error;
};

class LocationServicesTest : public ::testing::Test {
 protected:
  std::optional<Answer> geocode(std::optional<double> latitude, std::optional<double> longitude) {
    std::optional<Answer> answer;
    // The callback writes to a local by reference, which holds only because the queue is drained
    // before this function returns. An empty result means that no callback ran, unlike an answer
    // that carries an error.
    services->reverseGeocode(latitude, longitude, [&answer](const auto& texts, const auto& error) {
      answer = Answer{texts, error};
    });
    drainMainQueue();
    return answer;
  }

  // Must stay declared before services: members are initialised in order, and the maker needs the
  // script.
  std::shared_ptr<FakeGeocoder::Script> script = std::make_shared<FakeGeocoder::Script>();
  std::shared_ptr<LocationServices> services = LocationServices::create(FakeGeocoder::maker(script));
};

TEST_F(LocationServicesTest, AnswersTheFirstPlacesNameAndCityOnTheMainQueue) {
  script->places = {{QStringLiteral("Marienplatz"), QStringLiteral("München")}, {QStringLiteral("Other"), {}}};
  bool answeredAtOnce = false;
  services->reverseGeocode(48.137, 11.575, [&](const auto&, const auto&) { answeredAtOnce = true; });
  // Nothing has drained the main queue since the request, so an answer at this point would have
  // come from inside the call itself.
  EXPECT_FALSE(answeredAtOnce);

  const auto answer = geocode(48.137, 11.575);
  ASSERT_TRUE(answer && answer->texts);
  EXPECT_FALSE(answer->error);
  EXPECT_EQ(*answer->texts, (LocationServices::PlaceTexts{{"Name", "Marienplatz"}, {"City", "München"}}));
  ASSERT_TRUE(services->currentLocation());
  EXPECT_DOUBLE_EQ(services->currentLocation()->latitude, 48.137);
  EXPECT_DOUBLE_EQ(services->currentLocation()->longitude, 11.575);
}

TEST_F(LocationServicesTest, LeavesOutTextsThePlaceLacks) {
  script->places = {{std::nullopt, QStringLiteral("München")}};
  const auto answer = geocode(48.0, 11.0);
  ASSERT_TRUE(answer && answer->texts);
  EXPECT_EQ(*answer->texts, (LocationServices::PlaceTexts{{"City", "München"}}));
}

TEST_F(LocationServicesTest, PassesTheErrorOn) {
  script->error = QStringLiteral("offline");
  const auto answer = geocode(48.0, 11.0);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->texts);
  EXPECT_EQ(answer->error, QStringLiteral("offline"));
}

TEST_F(LocationServicesTest, WithoutACoordinateNothingIsAsked) {
  EXPECT_FALSE(geocode(std::nullopt, 11.0));
  EXPECT_FALSE(geocode(48.0, std::nullopt));
  EXPECT_TRUE(script->requests.empty());
  EXPECT_FALSE(services->currentLocation());
}

TEST(UnconfiguredGeocoderTest, AnswersAnError) {
  const auto services = LocationServices::create();
  std::optional<QString> error;
  services->reverseGeocode(1.0, 2.0, [&](const auto&, const auto& answeredError) { error = answeredError; });
  drainMainQueue();
  EXPECT_EQ(error, Geocoder::notConfiguredError);
}

}  // namespace

}  // namespace location_services_test
