/*
 * Turns coordinates into a name and a city: each request asks the maker for a geocoder, and the
 * outcome is queued on the main queue. The coordinates become the current location before any
 * answer arrives and stay so when the geocoder fails.
 */
#include "model/LocationServices.h"

#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/NominatimGeocoder.h"

std::shared_ptr<LocationServices> LocationServices::shared() {
  return SharedInstance<LocationServices>::get([] { return create([] { return NominatimGeocoder::shared(); }); });
}

void LocationServices::reverseGeocode(std::optional<double> latitude, std::optional<double> longitude,
                                      Completion completion) {
  if (!latitude || !longitude) return;
  LocationFix fix;
  fix.latitude = *latitude;
  fix.longitude = *longitude;
  _currentLocation = fix;
  const auto geocoder = _makeGeocoder();
  // The geocoder lives until it has answered.
  geocoder->reverseGeocodeLocation(
      *latitude, *longitude,
      [geocoder, completion = std::move(completion)](const std::vector<Geocoder::Place>& places,
                                                     const std::optional<QString>& error) {
        // Unset texts go with an error. An empty map means that the geocoder answered, but there
        // was no place or the first one had neither name nor locality.
        std::optional<PlaceTexts> texts;
        if (!error) {
          texts.emplace();
          if (!places.empty() && places.front().name) (*texts)[nameKey] = *places.front().name;
          if (!places.empty() && places.front().locality) (*texts)[cityKey] = *places.front().locality;
        }
        MainQueue::async([completion, texts, error] { completion(texts, error); });
      });
}
