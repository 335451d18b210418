#pragma once

#include "platform/location/Geocoder.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <memory>

class DefaultsStore;

// Reverse geocoding over HTTP with a Nominatim-compatible service. Public services allow one request a
// second from an identified client and ask that answers be kept, so one instance serves the whole
// process: requests wait their turn, and a coordinate asked for again is answered from memory.
class NominatimGeocoder : public QObject, public Geocoder {
  Q_OBJECT

 public:
  static inline const QString urlKey = QStringLiteral("geocoderUrl");
  static constexpr const char* urlVariable = "GUIDE_GEOCODER_URL";
  static inline const QString defaultUrl = QStringLiteral("https://nominatim.openstreetmap.org/reverse");
  static constexpr int minimumIntervalMilliseconds = 1000;
  static constexpr qint64 maxAnswerBytes = 256 * 1024;
  // The whole answer must have come by then: a service that trickles would otherwise hold the queue for good.
  static constexpr int defaultDeadlineMilliseconds = 20000;
  // Requests beyond these give way, oldest first: where the visitor was a minute ago is of no interest.
  static constexpr int maxWaitingRequests = 8;

  static inline const QString offlineError = QStringLiteral("The geocoding service cannot be reached");
  static inline const QString malformedError = QStringLiteral("The geocoding service gave no readable answer");
  static inline const QString noPlaceError = QStringLiteral("No place is known at this location");
  static inline const QString supersededError = QStringLiteral("Newer places were asked for");

  // An empty URL switches geocoding off: every request is answered with an error.
  explicit NominatimGeocoder(const QUrl& serviceUrl);
  // The process-wide geocoder, on the URL of the user defaults.
  static std::shared_ptr<NominatimGeocoder> shared();
  static std::shared_ptr<NominatimGeocoder> fromDefaults(DefaultsStore& defaults);

  // The completion runs on the main queue, never before this call returns.
  void reverseGeocodeLocation(double latitude, double longitude, Completion completion) override;

  int waitingRequestCount() const { return int(_waiting.size()); }
  void setDeadline(int milliseconds) { _deadlineMilliseconds = milliseconds; }

 private:
  struct Request {
    double latitude;
    double longitude;
    Completion completion;
  };
  using Key = QPair<qint64, qint64>;

  static Key keyOf(double latitude, double longitude);
  void startNext();
  void finish(QNetworkReply* reply, Request request);
  static std::optional<Place> placeOf(const QByteArray& answer, QString& error);

  QUrl _serviceUrl;
  QNetworkAccessManager _network;
  QHash<Key, Place> _answers;
  std::deque<Request> _waiting;
  bool _busy = false;
  QElapsedTimer _sinceLastRequest;
  QTimer _nextTurn;
  int _deadlineMilliseconds = defaultDeadlineMilliseconds;
};
