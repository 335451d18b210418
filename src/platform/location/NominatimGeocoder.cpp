/*
 * Answers a coordinate from memory or by a single HTTP request at a time. reverseGeocodeLocation()
 * settles what needs no network and queues the rest, startNext() sends the oldest waiting request
 * once the spacing allows, and finish() stores a place, posts the completion and calls startNext()
 * again. Nothing here takes a lock, so the queue, the answers and the network manager belong to
 * the thread the object lives in.
 */
#include "platform/location/NominatimGeocoder.h"

#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/ReplyDeadline.h"
#include "platform/app/SharedInstance.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

#include <cmath>

NominatimGeocoder::NominatimGeocoder(const QUrl& serviceUrl) : _serviceUrl(serviceUrl) {
  _nextTurn.setSingleShot(true);
  connect(&_nextTurn, &QTimer::timeout, this, &NominatimGeocoder::startNext);
}

std::shared_ptr<NominatimGeocoder> NominatimGeocoder::shared() {
  return SharedInstance<NominatimGeocoder>::get([] { return fromDefaults(*DefaultsStore::shared()); });
}

// A variable that is set but empty still wins and yields an empty URL, which switches geocoding
// off.
std::shared_ptr<NominatimGeocoder> NominatimGeocoder::fromDefaults(DefaultsStore& defaults) {
  // The environment beats the defaults: tests and offline installations switch the service off with it.
  const QString url = qEnvironmentVariableIsSet(urlVariable) ? qEnvironmentVariable(urlVariable)
                                                             : defaults.stringValue(urlKey).value_or(defaultUrl);
  return std::make_shared<NominatimGeocoder>(QUrl(url));
}

// Whole numbers make a key that can be hashed and compared exactly: latitudes 48.208491 and
// 48.208494 both become 4820849.
NominatimGeocoder::Key NominatimGeocoder::keyOf(double latitude, double longitude) {
  // About a metre: closer coordinates share one answer.
  return {std::llround(latitude * 1e5), std::llround(longitude * 1e5)};
}

void NominatimGeocoder::reverseGeocodeLocation(double latitude, double longitude, Completion completion) {
  if (_serviceUrl.isEmpty()) {
    MainQueue::async([completion] { completion({}, notConfiguredError); });
    return;
  }
  // NaN needs the finiteness test, because its comparisons with 90 and 180 are false and would let
  // it through to the rounding in keyOf().
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180) {
    MainQueue::async([completion] { completion({}, noPlaceError); });
    return;
  }
  if (const auto found = _answers.constFind(keyOf(latitude, longitude)); found != _answers.constEnd()) {
    MainQueue::async([completion, place = *found] { completion({place}, std::nullopt); });
    return;
  }
  // The request in flight has already left _waiting and is not counted. With eight waiting, a
  // ninth pushes out the front one, whose completion still runs, with supersededError.
  if (int(_waiting.size()) >= maxWaitingRequests) {
    Log::print(QStringLiteral("Reverse geocoding request dropped for a newer one"));
    MainQueue::async([completion = std::move(_waiting.front().completion)] { completion({}, supersededError); });
    _waiting.pop_front();
  }
  _waiting.push_back({latitude, longitude, std::move(completion)});
  startNext();
}

void NominatimGeocoder::startNext() {
  // Returning without sending loses nothing: finish() or the timer calls again while requests
  // wait.
  if (_busy || _waiting.empty() || _nextTurn.isActive()) return;
  // The interval runs from the start of one request to the start of the next. If the last one
  // began 300 ms ago, the timer is set to 700 ms; the first request finds the clock invalid and
  // goes out at once.
  if (_sinceLastRequest.isValid() && _sinceLastRequest.elapsed() < minimumIntervalMilliseconds) {
    _nextTurn.start(int(minimumIntervalMilliseconds - _sinceLastRequest.elapsed()));
    return;
  }
  Request request = std::move(_waiting.front());
  _waiting.pop_front();
  // An answer that came while this one waited makes the request unnecessary.
  if (const auto found = _answers.constFind(keyOf(request.latitude, request.longitude)); found != _answers.constEnd()) {
    MainQueue::async([completion = request.completion, place = *found] { completion({place}, std::nullopt); });
    // No request was sent, so the next one may follow directly; the recursion ends with the queue.
    startNext();
    return;
  }
  QUrl url = _serviceUrl;
  // Starting from the URL's own query keeps parameters that the configured address already
  // carries.
  QUrlQuery query(url);
  query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
  // Fixed notation keeps small values out of exponent form, such as 1e-05.
  query.addQueryItem(QStringLiteral("lat"), QString::number(request.latitude, 'f', 7));
  query.addQueryItem(QStringLiteral("lon"), QString::number(request.longitude, 'f', 7));
  query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
  url.setQuery(query);
  QNetworkRequest httpRequest(url);
  httpRequest.setHeader(QNetworkRequest::UserAgentHeader,
                        (QCoreApplication::applicationName().isEmpty() ? QStringLiteral("guide")
                                                                       : QCoreApplication::applicationName()) +
                            QStringLiteral(" (reverse geocoding)"));
  httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  _busy = true;
  _sinceLastRequest.start();
  QNetworkReply* reply = _network.get(httpRequest);
  ReplyDeadline::set(reply, _deadlineMilliseconds);
  // Aborting still emits finished, so finish() runs, clears _busy and answers the request.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > maxAnswerBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, request = std::move(request)] { finish(reply, request); });
}

void NominatimGeocoder::finish(QNetworkReply* reply, Request request) {
  reply->deleteLater();
  _busy = false;
  QString error;
  std::optional<Place> place;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Tested first, so that a reply past its deadline is logged as such whatever error or status it
  // carries.
  if (ReplyDeadline::hasPassed(*reply)) {
    error = offlineError;
    Log::print(QStringLiteral("Reverse geocoding failed: no whole answer within %1 ms").arg(_deadlineMilliseconds));
  } else if (reply->error() != QNetworkReply::NoError && status == 0) {
    error = offlineError;
    Log::print(QStringLiteral("Reverse geocoding failed: ") + Log::outside(reply->errorString()));
  } else if (status != 200) {
    error = offlineError;
    Log::print(QStringLiteral("Reverse geocoding failed: HTTP status ") + QString::number(status));
  } else {
    // Reading one byte past the limit lets placeOf() tell a full answer from an oversized one:
    // 262144 bytes pass, 262145 are refused.
    place = placeOf(reply->read(maxAnswerBytes + 1), error);
  }
  // Errors are not remembered, so the same coordinate can be asked for again.
  if (place) _answers.insert(keyOf(request.latitude, request.longitude), *place);
  MainQueue::async([completion = request.completion, place, error] {
    if (place) {
      completion({*place}, std::nullopt);
    } else {
      completion({}, error);
    }
  });
  startNext();
}

std::optional<Geocoder::Place> NominatimGeocoder::placeOf(const QByteArray& answer, QString& error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
  if (answer.size() > maxAnswerBytes || parseError.error != QJsonParseError::NoError || !document.isObject()) {
    error = malformedError;
    Log::print(QStringLiteral("Reverse geocoding answer unreadable: ") + Log::outside(QString::fromUtf8(answer.left(200))));
    return std::nullopt;
  }
  const QJsonObject object = document.object();
  if (object.contains(QStringLiteral("error"))) {
    // The service's way of saying that the coordinate lies nowhere it knows (the open sea).
    error = noPlaceError;
    return std::nullopt;
  }
  const QJsonObject address = object.value(QStringLiteral("address")).toObject();
  // A missing key, a value that is not a string and a blank string all come out as no text.
  auto text = [](const QJsonObject& from, const QString& key) -> std::optional<QString> {
    const QString value = from.value(key).toString().trimmed();
    return value.isEmpty() ? std::nullopt : std::optional(value);
  };
  Place place;
  // A named place (a museum, a park) goes by its name; anything else by its street address.
  place.name = text(object, QStringLiteral("name"));
  // Road "Ring" with number "5" gives "Ring 5"; a number without a road gives no name.
  if (!place.name) {
    const auto road = text(address, QStringLiteral("road"));
    const auto number = text(address, QStringLiteral("house_number"));
    if (road) place.name = number ? *road + QLatin1Char(' ') + *number : *road;
  }
  // The order decides: with both a city and a village in the address, the city becomes the
  // locality.
  for (const char* key : {"city", "town", "village", "municipality", "hamlet"}) {
    if ((place.locality = text(address, QString::fromLatin1(key)))) break;
  }
  return place;
}
