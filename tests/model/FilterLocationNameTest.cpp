/*
 * Checks how a filter gets the name of its location area by reverse geocoding. The fixture
 * installs a HeldGeocoder behind the shared LocationServices, so assigning an area leaves a
 * request waiting until the test answers or fails it by index. That gives the tests control over
 * what happens to the filter between question and answer: other areas assigned, the area cleared,
 * the filter released. The last test instead runs a NominatimGeocoder against a loopback HTTP
 * server to cover the reading of real replies. Both routes replace a process-wide instance, which
 * has to be reset afterwards.
 */
#include "model/FilterData.h"
#include "model/HeldGeocoder.h"
#include "model/LocationServices.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/NominatimGeocoder.h"
#include "platform/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace filter_location_name_test {

namespace {

// A place in the city, as the geocoder names it.
Geocoder::Place inCity(const std::optional<QString>& city) { return {QStringLiteral("Somewhere"), city}; }

class FilterLocationNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory captures the fixture and reads its geocoder member when it is called, so the
    // service must not outlive the test object; TearDown drops it.
    SharedInstance<LocationServices>::replace(LocationServices::create([this] { return geocoder; }));
  }
  // The held completions hold the geocoder that keeps them: a service that ends drops what it did not answer.
  void TearDown() override {
    geocoder->requests.clear();
    SharedInstance<LocationServices>::reset();
  }

  std::shared_ptr<HeldGeocoder> geocoder = std::make_shared<HeldGeocoder>();
  std::shared_ptr<FilterData> filter = FilterData::create();
  // The three areas differ in latitude, which lets a test tell from a request which area it was
  // made for.
  const LocationArea munich{48.137, 11.575, 500};
  const LocationArea berlin{52.52, 13.405, 300};
  const LocationArea hamburg{53.55, 9.99, 200};
};

TEST_F(FilterLocationNameTest, AnAssignedAreaIsNamedAfterTheCityAtItsCentre) {
  filter->setLocationArea(munich);
  ASSERT_EQ(geocoder->requests.size(), 1u);
  EXPECT_DOUBLE_EQ(geocoder->requests[0].latitude, munich.latitude);
  EXPECT_DOUBLE_EQ(geocoder->requests[0].longitude, munich.longitude);
  EXPECT_FALSE(filter->locationName());

  geocoder->answer(0, inCity(QStringLiteral("München")));
  EXPECT_EQ(filter->locationName(), QStringLiteral("München"));
  // The single count comes from the assignment itself; the answer adds none.
  EXPECT_EQ(filter->changeCounter(), 1) << "the name arrives without notice";
}

TEST_F(FilterLocationNameTest, AFailedLookUpClearsTheName) {
  filter->setLocationArea(munich);
  // A name is set first, so that the empty name at the end is a change and not just the initial
  // state. Answered requests stay in the list, which is why the look-up for Berlin has index 1.
  geocoder->answer(0, inCity(QStringLiteral("München")));
  filter->setLocationArea(berlin);
  geocoder->fail(1);
  EXPECT_FALSE(filter->locationName());
}

TEST_F(FilterLocationNameTest, NoAreaAsksForNothing) {
  filter->setLocationArea(std::nullopt);
  filter->clearFilterType(FilterData::FilterType::location);
  filter->resetAll();
  EXPECT_TRUE(geocoder->requests.empty());
}

// Moving a map under the filter's circle assigns an area at every step.
TEST_F(FilterLocationNameTest, AreasAssignedWhileALookUpIsOutAreAskedForOnceTheLatest) {
  filter->setLocationArea(munich);
  filter->setLocationArea(berlin);
  filter->setLocationArea(hamburg);
  EXPECT_EQ(geocoder->requests.size(), 1u) << "one request at a time";
  EXPECT_EQ(filter->changeCounter(), 3) << "every assignment is told at once";

  // Munich's answer arrives when Hamburg is the current area. It is dropped as a name but frees
  // the way for the next request, which goes straight to Hamburg; Berlin, assigned in between, is
  // skipped.
  geocoder->answer(0, inCity(QStringLiteral("München")));
  EXPECT_FALSE(filter->locationName()) << "an answer for a left area names nothing";
  ASSERT_EQ(geocoder->requests.size(), 2u);
  EXPECT_DOUBLE_EQ(geocoder->requests[1].latitude, hamburg.latitude);

  geocoder->answer(1, inCity(QStringLiteral("Hamburg")));
  EXPECT_EQ(filter->locationName(), QStringLiteral("Hamburg"));
  // An answer that matches the current area triggers no further request.
  EXPECT_EQ(geocoder->requests.size(), 2u);

  filter->setLocationArea(berlin);
  EXPECT_EQ(geocoder->requests.size(), 3u) << "after the answer the next area is asked for at once";
}

TEST_F(FilterLocationNameTest, AnAreaClearedWhileALookUpIsOutStaysUnnamed) {
  filter->setLocationArea(munich);
  filter->setLocationArea(std::nullopt);
  // With no area left, the late answer neither sets a name nor starts another look-up, so the
  // count stays at 1.
  geocoder->answer(0, inCity(QStringLiteral("München")));
  EXPECT_FALSE(filter->locationName());
  EXPECT_EQ(geocoder->requests.size(), 1u);
}

TEST_F(FilterLocationNameTest, TheAnswerKeepsTheFilterAlive) {
  std::weak_ptr<FilterData> weakFilter = filter;
  filter->setLocationArea(munich);
  filter.reset();
  // The pending completion holds a strong reference, so the filter outlives its last outside owner
  // until the answer is dealt with.
  EXPECT_FALSE(weakFilter.expired());
  geocoder->answer(0, inCity(QStringLiteral("München")));
  // HeldGeocoder calls a completion in place and keeps it in the list, so the filter is released
  // only once the list is cleared.
  geocoder->requests.clear();
  EXPECT_TRUE(weakFilter.expired());
}

TEST(FilterLocationNameServiceTest, TheGeocodingServiceNamesTheArea) {
  // A reply without a city falls back to the village, as with "Au". An error body under status 200
  // and a status of 500 both end without a name.
  const struct {
    const char* name;
    LoopbackHttpServer::Response response;
    std::optional<QString> expected;
  } cases[] = {
      {"city", {200, "application/json", R"({"name":"Marienplatz","address":{"city":"München"}})"}, "München"},
      {"village", {200, "application/json", R"({"name":"","address":{"road":"Dorfstraße","village":"Au"}})"}, "Au"},
      {"no place", {200, "application/json", R"({"error":"Unable to geocode"})"}, std::nullopt},
      {"service fault", {500, "text/plain", "busy"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const QString&) { return c.response; });
    const auto service = std::make_shared<NominatimGeocoder>(server.url("/reverse"));
    // Each case has its own server and URL, so the shared service is replaced in every round.
    SharedInstance<LocationServices>::replace(LocationServices::create([service] { return service; }));
    const auto filter = FilterData::create();
    const LocationArea area{48.137, 11.575, 500};
    filter->setLocationArea(area);
    // Two cases expect no name, which is also how a new filter starts. Planting "Before" once the
    // look-up has been started lets the wait below tell an answer without a name from an answer
    // still to come.
    filter->applyGeocodedLocationName(area, QVariantMap{{"City", "Before"}}, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return filter->locationName() != QStringLiteral("Before"); }));
    EXPECT_EQ(filter->locationName(), c.expected);
  }
  // This test runs without the fixture, so it has to drop the shared service itself.
  SharedInstance<LocationServices>::reset();
}

}  // namespace

}  // namespace filter_location_name_test
