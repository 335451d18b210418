/*
 * Tests the sheet that offers navigation apps and the launching behind it, from the choice of an
 * app to the URL handed to the system. The fixture puts a recording opener in place of the shared
 * one, so no link leaves the test and a refusal by the system can be played. Which apps are
 * offered depends on the URL schemes registered with a temporary desktop and on the travel mode.
 * Presented sheets go through the sequenced alert queue, which the last test reads after draining
 * the main queue.
 */
#include "core/AlertQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"
#include "support/TestSupport.h"
#include "ui/objects/KartePicker.h"
#include "ui/objects/MapNavigationManager.h"

#include <gtest/gtest.h>

namespace karte_picker_test {

using Karte::App;
using Karte::Mode;

namespace {

// Stands in for the system's URL opener: it notes the URL and answers with accepts, so a test sets
// accepts to false to play a desktop that refuses.
class RecordingOpener : public UrlOpener {
 public:
  QList<QUrl> opened;
  bool accepts = true;

 protected:
  bool openWithSystem(const QUrl& url) override {
    opened << url;
    return accepts;
  }
};

class KartePickerTest : public testing::Test {
 protected:
  // Members are initialised before the constructor body runs, so opener already exists here
  // although it is declared further down.
  KartePickerTest() { SharedInstance<UrlOpener>::replace(opener); }

  static QStringList titles(const SequencedAlert& alert) {
    QStringList result;
    for (const auto& action : alert.actions()) result << action->title();
    return result;
  }
  // Builds the sheet without presenting it, so a test can read its actions and tap them without
  // the alert queue.
  std::shared_ptr<SequencedAlert> picker(std::optional<Mode> mode, Karte::PickerCompletion completion = {}) {
    return Karte::createPicker(std::nullopt, destination, mode, std::nullopt, std::nullopt, "Cancel",
                               SequencedAlert::Style::actionSheet, std::move(completion));
  }

  TemporaryDesktop desktop;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  // Latitude comes first, then longitude.
  const Karte::Location destination{QGeoCoordinate(48.8584, 2.2945)};
};

}  // namespace

TEST_F(KartePickerTest, TheSheetOffersWhatTheDesktopCanOpenForTheMode) {
  // Installed apps are still filtered by mode: in the transit row Waze has a handler but is left
  // out, since it refuses transit. Apple Maps is listed without a handler, yet it refuses
  // bicycling, which leaves Cancel alone in the last row.
  const struct {
    const char* name;
    QStringList handlers;
    std::optional<Mode> mode;
    QStringList titles;
  } cases[] = {
      {"no mode", {"waze", "comgooglemaps", "moovit"}, {}, {"Apple Maps", "Google Maps", "Waze", "Moovit", "Cancel"}},
      {"transit", {"citymapper", "waze"}, Mode::transit, {"Apple Maps", "Citymapper", "Cancel"}},
      {"bicycling, nothing installed", {}, Mode::bicycling, {"Cancel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A desktop for each row keeps the handlers of one row out of the next.
    TemporaryDesktop own;
    for (const QString& scheme : c.handlers) own.addSchemeHandler(scheme);
    EXPECT_EQ(titles(*picker(c.mode)), c.titles);
  }
}

TEST_F(KartePickerTest, ChoosingAnAppOpensItsLinkAndTellsTheOutcome) {
  desktop.addSchemeHandler("waze");
  std::vector<std::pair<App, std::optional<Karte::Error>>> chosen;
  auto alert = picker(Mode::driving, [&](App app, std::optional<Karte::Error> error) { chosen.push_back({app, error}); });
  ASSERT_EQ(titles(*alert), (QStringList{"Apple Maps", "Waze", "Cancel"}));
  // Actions are tapped by their place in the sheet: 0 is Apple Maps, 1 is Waze and 2 is Cancel.
  // The check of the titles above makes sure of that.
  alert->tapAction(1);
  EXPECT_EQ(opener->opened, QList<QUrl>{QUrl("waze://?ll=48.8584,2.2945&navigate=yes")});
  // Stops the test here if the completion did not run, as the next lines index into the vector.
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].first, App::waze);
  EXPECT_FALSE(chosen[0].second);

  opener->accepts = false;
  picker(Mode::driving, [&](App app, std::optional<Karte::Error> error) { chosen.push_back({app, error}); })->tapAction(1);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[1].second, Karte::Error::notOpened) << "a link the desktop refused is no success";

  // The count stays at 2 because Cancel does not call the completion, so a caller cannot wait for
  // it to learn that the sheet was dismissed.
  picker(Mode::driving, [&](App app, std::optional<Karte::Error> error) { chosen.push_back({app, error}); })->tapAction(2);
  EXPECT_EQ(chosen.size(), 2u) << "cancel tells nothing";
}

TEST_F(KartePickerTest, TheDesktopMapGetsAGeoLinkOrTheWebMap) {
  const Karte::Location origin(QGeoCoordinate(52.52, 13.405));
  // The geo link is used when a handler exists and no origin is given. With an origin the link
  // goes to the web directions even though the handler is there, and the mode picks the engine:
  // walking gives foot, taxi gives car.
  const struct {
    const char* name;
    bool geoHandler;
    bool withOrigin;
    std::optional<Mode> mode;
    const char* link;
  } cases[] = {
      {"geo handler", true, false, {}, "geo:48.8584,2.2945"},
      {"no geo handler", false, false, {}, "https://www.openstreetmap.org/?mlat=48.8584&mlon=2.2945#map=17/48.8584/2.2945"},
      {"origin needs directions", true, true, Mode::walking,
       "https://www.openstreetmap.org/directions?engine=fossgis_osrm_foot&route=52.52,13.405;48.8584,2.2945"},
      {"taxi drives", false, true, Mode::taxi,
       "https://www.openstreetmap.org/directions?engine=fossgis_osrm_car&route=52.52,13.405;48.8584,2.2945"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDesktop own;
    if (c.geoHandler) own.addSchemeHandler("geo");
    // The opener is shared by the rows, so its list is emptied to let the size check below count
    // this row's link alone.
    opener->opened.clear();
    // launch returns an optional error, so an empty result means that the link was accepted.
    EXPECT_FALSE(Karte::launch(App::appleMaps, c.withOrigin ? std::optional(origin) : std::nullopt, destination, c.mode));
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened[0].toString().toStdString(), c.link);
  }
}

// Places within metres of the prime meridian or the equator: the desktop's map gets plain decimals, never 1e-05.
TEST_F(KartePickerTest, TheDesktopMapsLinksWritePlainDecimals) {
  const Karte::Location greenwich(QGeoCoordinate(51.4778, -0.00001));
  const Karte::Location onTheEquator(QGeoCoordinate(0.00005, 9.0));
  // No mode is passed for these rows, so the directions link has no engine parameter, unlike those
  // in the test above.
  const struct {
    const char* name;
    bool geoHandler;
    std::optional<Karte::Location> origin;
    Karte::Location destination;
    const char* link;
  } cases[] = {
      {"geo link", true, {}, greenwich, "geo:51.4778,-0.00001"},
      {"web map", false, {}, onTheEquator,
       "https://www.openstreetmap.org/?mlat=0.00005&mlon=9.0#map=17/0.00005/9.0"},
      {"web directions", false, onTheEquator, greenwich,
       "https://www.openstreetmap.org/directions?route=0.00005,9.0;51.4778,-0.00001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDesktop own;
    if (c.geoHandler) own.addSchemeHandler("geo");
    EXPECT_EQ(Karte::desktopMapLink(c.origin, c.destination, std::nullopt).toString().toStdString(), c.link);
  }
}

TEST_F(KartePickerTest, AnAppIsNotLaunchedForAModeItRefuses) {
  EXPECT_EQ(Karte::launch(App::appleMaps, std::nullopt, destination, Mode::bicycling), Karte::Error::unsupportedMode);
  EXPECT_EQ(Karte::launch(App::waze, std::nullopt, destination, Mode::transit), Karte::Error::unsupportedMode);
  // The mode is checked before a link is opened, so a refused launch leaves the opener untouched.
  EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(KartePickerTest, TheSheetAppearsLaterAndNotWithoutAWindow) {
  Karte::presentPicker(std::nullopt, destination, std::nullopt, std::nullopt, std::nullopt, "Cancel",
                       SequencedAlert::Style::actionSheet, {});
  // Presenting is put off to the main queue: nothing is pending until the queue has been drained.
  EXPECT_FALSE(AlertQueue::sequenced().isPending("NavigationAppPicker"));
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("NavigationAppPicker"));
  // Without this the alert from the first half would still be pending and the last check would
  // fail.
  AlertQueue::sequenced().clear();

  MapNavigationManager::navigate(std::nullopt, {48.8584, 2.2945}, std::nullopt, std::nullopt, std::nullopt, "Cancel",
                                 SequencedAlert::Style::actionSheet, {});
  drainMainQueue();
  EXPECT_FALSE(AlertQueue::sequenced().isPending("NavigationAppPicker"));
}

}  // namespace karte_picker_test
