#pragma once

#include "platform/location/Geocoder.h"
#include "support/TestSupport.h"

#include <vector>

// Keeps every request until the test answers it, as a slow service would; answers may come in any order.
class HeldGeocoder : public Geocoder {
 public:
  struct Request {
    double latitude;
    double longitude;
    Completion completion;
  };

  void reverseGeocodeLocation(double latitude, double longitude, Completion completion) override {
    requests.push_back({latitude, longitude, std::move(completion)});
  }
  void answer(size_t index, const Place& place) {
    requests.at(index).completion({place}, std::nullopt);
    drainMainQueue();
  }
  void fail(size_t index) {
    requests.at(index).completion({}, QStringLiteral("offline"));
    drainMainQueue();
  }

  std::vector<Request> requests;
};
