/*
 * Offers the navigation apps that can take a route and hands the chosen one a link. presentPicker
 * builds the sheet through createPicker, whose actions call launch when picked. launch takes its
 * link from queryString, or from desktopMapLink for the desktop's own map, and passes it to
 * UrlOpener with the schemes allowed. No route is kept between calls, since each action carries
 * its own copy. A failure reaches the completion as an Error, and createNotOpenedAlert builds an
 * alert that can be shown for it.
 */
#include "ui/objects/KartePicker.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SchemeHandlers.h"
#include "platform/app/UrlOpener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrlQuery>

namespace Karte {

namespace {

const QString geoScheme = QStringLiteral("geo");
const QString webMap = QStringLiteral("https://www.openstreetmap.org/");

// Taken from the parsed URL, so whatever follows the scheme is dropped. A text without a scheme
// gives an empty string, which isInstalled counts as not installed.
QString schemeOf(App app) { return QUrl(urlScheme(app)).scheme().toLower(); }

// The links the guide may hand to other applications: its navigation apps, geo: and the web map.
QStringList navigationSchemes() {
  QStringList schemes{geoScheme, QStringLiteral("https")};
  // appleMaps adds no scheme of its own: its links are geo: or https, and both are already in the
  // list.
  for (App app : allApps())
    if (app != App::appleMaps) schemes << schemeOf(app);
  return schemes;
}

}  // namespace

bool isInstalled(App app) {
  // The web map stands in when there is no geo: handler, so this entry is offered without asking
  // the desktop.
  if (app == App::appleMaps) return true;
  const QString scheme = schemeOf(app);
  return !scheme.isEmpty() && SchemeHandlers::hasHandler(scheme);
}

QUrl desktopMapLink(const std::optional<Location>& origin, const Location& destination, std::optional<Mode> mode) {
  // A geo: link knows no origin and no mode; only a bare destination goes to the desktop's map.
  if (!origin && SchemeHandlers::hasHandler(geoScheme))
    return QUrl(QStringLiteral("geo:") + destination.plainCoordString());
  // With an origin the link goes to the directions page; without one it stays at the root, which
  // shows a marker.
  QUrl url(webMap + (origin ? QStringLiteral("directions") : QString()));
  QUrlQuery query;
  if (origin) {
    // Bicycling, transit and a missing mode add no engine, which leaves the choice to the site.
    // Comparing an empty optional with a mode is false, so no separate check is needed.
    if (mode == Mode::walking) query.addQueryItem(QStringLiteral("engine"), QStringLiteral("fossgis_osrm_foot"));
    if (mode == Mode::driving || mode == Mode::taxi)
      query.addQueryItem(QStringLiteral("engine"), QStringLiteral("fossgis_osrm_car"));
    // From 52.5, 13.4 to 48.1, 11.6 the value is "52.5,13.4;48.1,11.6": the origin first, with a
    // semicolon between the points.
    query.addQueryItem(QStringLiteral("route"),
                       origin->plainCoordString() + QLatin1Char(';') + destination.plainCoordString());
  } else {
    // The query sets the marker and the fragment sets the view, so both need the place: 52.5, 13.4
    // gives mlat=52.5, mlon=13.4 and map=17/52.5/13.4.
    query.addQueryItem(QStringLiteral("mlat"), plainNumberText(destination.latitude()));
    query.addQueryItem(QStringLiteral("mlon"), plainNumberText(destination.longitude()));
    url.setFragment(QStringLiteral("map=17/") + plainNumberText(destination.latitude()) + QLatin1Char('/') +
                    plainNumberText(destination.longitude()));
  }
  url.setQuery(query);
  return url;
}

std::optional<Error> launch(App app, const std::optional<Location>& origin, const Location& destination,
                            std::optional<Mode> mode) {
  // The picker has already left out apps that do not accept the mode, but launch can also be
  // called directly.
  if (!supports(app, mode)) return Error::unsupportedMode;
  QUrl url;
  if (app == App::appleMaps) {
    // desktopMapLink does not check coordinates, so it is done here; for the other apps
    // queryString answers none for such a place.
    if (!destination.isValid() || (origin && !origin->isValid())) return Error::notOpened;
    url = desktopMapLink(origin, destination, mode);
  } else {
    const auto link = queryString(app, origin, destination, mode);
    if (!link) return Error::notOpened;
    // Strict parsing makes a malformed link an invalid URL instead of quietly repairing it.
    url = QUrl(*link, QUrl::StrictMode);
  }
  if (UrlOpener::shared()->openWithSchemes(url, navigationSchemes())) return std::nullopt;
  // Only the app's name goes to the log, not the link with its coordinates.
  Log::print(QStringLiteral("Navigation app not opened: ") + name(app));
  return Error::notOpened;
}

std::shared_ptr<SequencedAlert> createPicker(const std::optional<Location>& origin, const Location& destination,
                                             std::optional<Mode> mode, const std::optional<QString>& title,
                                             const std::optional<QString>& message, const QString& cancelTitle,
                                             SequencedAlert::Style style, PickerCompletion completion) {
  auto alert = SequencedAlert::alertControllerWithTitle(title.value_or(QString()), message.value_or(QString()), style);
  for (App app : allApps()) {
    // Decided when the sheet is built. If a handler disappears before the user picks, launch
    // reports notOpened.
    if (!isInstalled(app) || !supports(app, mode)) continue;
    // The route and the completion are captured by value, because the action runs after the
    // caller's references may be gone.
    alert->addAction(SequencedAlert::Action::create(
        name(app), SequencedAlert::Action::Style::defaultStyle, [app, origin, destination, mode, completion] {
          const auto error = launch(app, origin, destination, mode);
          if (completion) completion(app, error);
        }));
  }
  // Cancel has no handler, so the completion is not called when the user backs out.
  alert->addAction(SequencedAlert::Action::create(cancelTitle, SequencedAlert::Action::Style::cancel, {}));
  return alert;
}

std::shared_ptr<SequencedAlert> createNotOpenedAlert(const Location& destination) {
  // Formatted once, so the text copied to the clipboard is the same as the one in the message.
  const QString place = destination.plainCoordString();
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizedString(QStringLiteral("placeNotOpenedTitle"), QStringLiteral("Map")),
      localizedString(QStringLiteral("placeNotOpenedMessageFormat"), QStringLiteral("Map")).arg(place),
      SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(
      localizedString(QStringLiteral("copyPlace"), QStringLiteral("Map")), SequencedAlert::Action::Style::defaultStyle,
      [place] { QGuiApplication::clipboard()->setText(place); }));
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                  SequencedAlert::Action::Style::cancel, {}));
  return alert;
}

void presentPicker(const std::optional<Location>& origin, const Location& destination, std::optional<Mode> mode,
                   const std::optional<QString>& title, const std::optional<QString>& message,
                   const QString& cancelTitle, SequencedAlert::Style style, PickerCompletion completion) {
  auto alert = createPicker(origin, destination, mode, title, message, cancelTitle, style, std::move(completion));
  // The captured pointer keeps the sheet alive until the main queue gets to it. The inner function
  // returns this same sheet, so its apps are those found at the time of the call.
  MainQueue::async([alert] {
    enqueueSequencedAlert(QStringLiteral("NavigationAppPicker"), [alert] { return alert; });
    presentNextSequencedAlert();
  });
}

}  // namespace Karte
