/*
 * Checks the reverse geocoder against loopback servers: how it reads answers, what it sends, and
 * how it spaces, keeps and drops requests. The fixture's ask appends each answer to a list, and
 * answered runs the wait until enough have come, since answers arrive only after the call has
 * returned. Most tests script the server's reply; one talks to the content server running as a
 * process of its own. Errors are compared by the geocoder's own constants, so the tests do not
 * repeat their texts.
 */
#include "platform/LoopbackHttpServer.h"
#include "platform/location/NominatimGeocoder.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"

#include <QUrlQuery>

#include <cmath>

#include <gtest/gtest.h>

namespace nominatim_geocoder_test {

namespace {

// One call of the completion handler. In these tests an error comes with an empty list of places,
// and a success with exactly one place.
struct Answer {
  std::vector<Geocoder::Place> places;
  std::optional<QString> error;
};

class NominatimGeocoderTest : public testing::Test {
 protected:
  void ask(NominatimGeocoder& geocoder, double latitude, double longitude) {
    geocoder.reverseGeocodeLocation(latitude, longitude, [this](const auto& places, const auto& error) {
      answers.push_back({places, error});
    });
  }
  // Waits for at least this many answers in total, not for new ones, so a test that asks in stages
  // counts on from the earlier answers.
  bool answered(size_t count) {
    return waitUntil([&] { return answers.size() >= count; });
  }

  std::vector<Answer> answers;
};

LoopbackHttpServer::Response json(const QByteArray& body) { return {200, "application/json", body}; }

}  // namespace

TEST_F(NominatimGeocoderTest, AnswersBecomeNameAndLocality) {
  // An empty name is replaced by road and house number, as in "Hauptstraße 5", and a village
  // serves as locality where there is no city. A missing locality is no error, while a reply that
  // is not a JSON object is told apart from one that knows no place.
  const struct {
    const char* name;
    QByteArray body;
    std::optional<QString> placeName, locality, error;
  } cases[] = {
      {"named place", R"({"name":"Deutsches Museum","address":{"road":"Museumsinsel","house_number":"1","city":"München"}})",
       "Deutsches Museum", "München", {}},
      {"street address", R"({"name":"","address":{"road":"Hauptstraße","house_number":"5","village":"Au"}})",
       "Hauptstraße 5", "Au", {}},
      {"name but no locality", R"({"name":"Lighthouse","address":{}})", "Lighthouse", {}, {}},
      {"nothing known", R"({"error":"Unable to geocode"})", {}, {}, NominatimGeocoder::noPlaceError},
      {"not JSON", "<html>busy</html>", {}, {}, NominatimGeocoder::malformedError},
      {"JSON but no object", "[1,2]", {}, {}, NominatimGeocoder::malformedError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    LoopbackHttpServer server([&](const QString&) { return json(c.body); });
    // Every case asks for the same coordinate. A geocoder shared between them would answer from
    // what it kept of the first case, and would hold back each further request for its turn.
    NominatimGeocoder geocoder(server.url("/reverse"));
    ask(geocoder, 48.1299, 11.5834);
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(answers[0].error, c.error);
    if (c.error) {
      EXPECT_TRUE(answers[0].places.empty());
      continue;
    }
    ASSERT_EQ(answers[0].places.size(), 1u);
    EXPECT_EQ(answers[0].places[0].name, c.placeName);
    EXPECT_EQ(answers[0].places[0].locality, c.locality);
  }
}

// The demo runs offline: the content server's stand-in names the places of its own content, the museum for
// anything in its area, and knows no place elsewhere.
TEST_F(NominatimGeocoderTest, TheStandInNamesTheDemosMuseumAndNoPlaceFarFromIt) {
  ContentServerProcess server;
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  NominatimGeocoder geocoder(QUrl(QString("http://127.0.0.1:%1/reverse").arg(server.port())));
  const struct {
    const char* name;
    double latitude, longitude;
    std::optional<QString> placeName, error;
  } cases[] = {
      {"the museum's entrance", 48.137430, 11.575490, "City Museum", {}},
      {"a street away", 48.1390, 11.5790, "City Museum", {}},
      {"another continent", -33.8568, 151.2153, {}, NominatimGeocoder::noPlaceError},
  };
  // All three requests go to one geocoder at once and are sent one after another, so the wait
  // below has to cover the pauses between them as well. The loop after it pairs answers with cases
  // by index, which relies on answers coming in the order asked.
  for (const auto& c : cases) ask(geocoder, c.latitude, c.longitude);
  ASSERT_TRUE(answered(std::size(cases))) << server.errorOutput().toStdString();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(answers[i].error, cases[i].error);
    // Without a place there is no first element to read, so the name counts as absent.
    EXPECT_EQ(answers[i].places.empty() ? std::nullopt : answers[i].places[0].name, cases[i].placeName);
  }
}

TEST_F(NominatimGeocoderTest, TheRequestNamesTheCoordinateAndTheClient) {
  LoopbackHttpServer server([](const QString&) { return json(R"({"name":"X"})"); });
  NominatimGeocoder geocoder(server.url("/reverse"));
  ask(geocoder, -33.8568, 151.2153);
  ASSERT_TRUE(answered(1));
  ASSERT_EQ(server.requests().size(), 1);
  const QUrlQuery query(QUrl(server.requests()[0]));
  // Coordinates are written with seven decimals, padded with zeros, and keep their sign.
  EXPECT_EQ(query.queryItemValue("lat"), "-33.8568000");
  EXPECT_EQ(query.queryItemValue("lon"), "151.2153000");
  EXPECT_EQ(query.queryItemValue("format"), "jsonv2");
  // For a missing entry value(0) gives an empty string, so a request without a user agent fails
  // the check instead of reading past the end of the list.
  EXPECT_FALSE(server.userAgents().value(0).isEmpty());
}

TEST_F(NominatimGeocoderTest, AnswersAreKeptAndRequestsWaitTheirTurn) {
  LoopbackHttpServer server([](const QString&) { return json(R"({"name":"Somewhere"})"); });
  NominatimGeocoder geocoder(server.url("/reverse"));
  ask(geocoder, 1, 2);
  ask(geocoder, 3, 4);
  ASSERT_TRUE(answered(1));
  // Both requests were made together, but only the first may have reached the server by the time
  // its answer is here. The other is counted as waiting until its turn comes.
  EXPECT_EQ(server.requests().size(), 1) << "the second request waits for its second";
  EXPECT_EQ(geocoder.waitingRequestCount(), 1);
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(server.requests().size(), 2);

  // With the server gone, a third answer without an error can only come from what the geocoder
  // kept. The latitude differs by 0.000001 degrees, about 11 centimetres.
  server.close();
  ask(geocoder, 1.000001, 2);  // the same place, closer than a metre
  ASSERT_TRUE(answered(3));
  EXPECT_FALSE(answers[2].error);
  ASSERT_EQ(answers[2].places.size(), 1u);
  EXPECT_EQ(answers[2].places[0].name, "Somewhere");
  EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(NominatimGeocoderTest, OfflineSwitchedOffAndImpossibleCoordinatesGiveErrors) {
  LoopbackHttpServer down([](const QString&) { return json("{}"); });
  // Closed before any request, so its address is well formed but nothing answers there.
  down.close();
  LoopbackHttpServer failing([](const QString&) { return LoopbackHttpServer::Response{503, "text/plain", "busy"}; });
  const struct {
    const char* name;
    QUrl url;
    double latitude;
    QString error;
  } cases[] = {
      {"offline", down.url("/reverse"), 10, NominatimGeocoder::offlineError},
      {"service failing", failing.url("/reverse"), 10, NominatimGeocoder::offlineError},
      {"switched off", QUrl(), 10, Geocoder::notConfiguredError},
      {"not a latitude", failing.url("/reverse"), std::nan(""), NominatimGeocoder::noPlaceError},
      {"beyond the pole", failing.url("/reverse"), 91, NominatimGeocoder::noPlaceError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answers.clear();
    // A new geocoder for each case, since three of them use the same address and must not share
    // kept answers or waiting times.
    NominatimGeocoder geocoder(c.url);
    ask(geocoder, c.latitude, 20);
    EXPECT_TRUE(answers.empty()) << "the answer comes later, never inside the call";
    ASSERT_TRUE(answered(1));
    EXPECT_EQ(answers[0].error, c.error);
    EXPECT_TRUE(answers[0].places.empty());
  }
  // Three cases point at this server, but only the one with latitude 10 may reach it; had NaN and
  // 91 been sent too, the count would be 3.
  EXPECT_EQ(failing.requests().size(), 1) << "impossible coordinates are not sent";
}

TEST_F(NominatimGeocoderTest, AnAnswerNotWholeByTheDeadlineIsAnErrorAndTheNextRequestGoesOut) {
  LoopbackHttpServer server([](const QString& path) {
    LoopbackHttpServer::Response response = json(R"({"name":"Trickle Tower","address":{"city":"Slowtown"}})");
    // The first answer comes at a byte every 50 ms, about three seconds in all: readable, but far too late.
    if (QUrlQuery(QUrl(path)).queryItemValue("lat").startsWith("1.")) response.trickleMilliseconds = 50;
    return response;
  });
  NominatimGeocoder geocoder(server.url("/reverse"));
  // The scripted body has 54 bytes, so at 50 ms each it takes about 2.7 seconds, nine times this
  // deadline. Bytes keep arriving all the while, so a limit on silence alone would not end the
  // request.
  geocoder.setDeadline(300);
  const LogCapture log;
  ask(geocoder, 1, 2);
  // Asked while the first is still under way, so it is answered only if giving up on the first
  // frees the turn. Its latitude is sent as 3.0000000, which the server does not slow down.
  ask(geocoder, 3, 4);

  // The whole answer would come after about three seconds and name the place: the error alone tells the deadline.
  ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0].error, NominatimGeocoder::offlineError);
  EXPECT_TRUE(log.contains("Reverse geocoding failed: no whole answer within 300 ms"))
      << log.lines().join('\n').toStdString();
  ASSERT_TRUE(answered(2));
  ASSERT_EQ(answers[1].places.size(), 1u);
  EXPECT_EQ(answers[1].places[0].name, "Trickle Tower");
}

TEST_F(NominatimGeocoderTest, TheQueueKeepsOnlyTheNewestRequests) {
  LoopbackHttpServer server([](const QString&) { return json(R"({"name":"Somewhere"})"); });
  NominatimGeocoder geocoder(server.url("/reverse"));
  std::vector<std::pair<int, std::optional<QString>>> results;
  // The loop below includes this number, so it makes maxWaitingRequests + 5 requests: number 0
  // goes out, maxWaitingRequests + 4 try to wait, and four have to give way. The index also serves
  // as latitude, so it must not exceed 90, or the request would be refused as impossible.
  const int asked = NominatimGeocoder::maxWaitingRequests + 4;
  for (int i = 0; i <= asked; ++i) {
    geocoder.reverseGeocodeLocation(i, i,
                                    [&results, i](const auto&, const auto& error) { results.emplace_back(i, error); });
  }
  EXPECT_EQ(geocoder.waitingRequestCount(), NominatimGeocoder::maxWaitingRequests);

  // The first went out at once; of those that wait, the four oldest gave way, at once and in order.
  std::vector<int> dropped;
  ASSERT_TRUE(waitUntil([&] {
    // The check runs again and again over all results so far, so the list is rebuilt each time;
    // otherwise the same index would be collected twice.
    dropped.clear();
    for (const auto& [index, error] : results)
      if (error == NominatimGeocoder::supersededError) dropped.push_back(index);
    // Accepting more than four lets a fifth dropped request show up in the comparison below.
    return dropped.size() >= 4;
  }));
  EXPECT_EQ(dropped, std::vector<int>({1, 2, 3, 4}));
}

}  // namespace nominatim_geocoder_test
