#pragma once

#include "platform/location/Geocoder.h"

// Answers every request with the places it is given, or with the error when one is set; records the coordinates.
class FakeGeocoder : public Geocoder {
 public:
  struct Script {
    std::vector<Place> places;
    std::optional<QString> error;
    std::vector<std::pair<double, double>> requests;
  };

  // Every geocoder made by the maker answers from the same script.
  static Maker maker(const std::shared_ptr<Script>& script) {
    return [script] { return std::make_shared<FakeGeocoder>(script); };
  }

  explicit FakeGeocoder(std::shared_ptr<Script> script) : _script(std::move(script)) {}

  void reverseGeocodeLocation(double latitude, double longitude, Completion completion) override {
    _script->requests.emplace_back(latitude, longitude);
    completion(_script->places, _script->error);
  }

 private:
  std::shared_ptr<Script> _script;
};
