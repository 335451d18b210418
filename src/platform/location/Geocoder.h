#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Turns a coordinate into places. The plain geocoder has no service and answers with an error; a service
// (or a test fake) derives from it.
class Geocoder {
 public:
  struct Place {
    std::optional<QString> name;
    std::optional<QString> locality;
  };
  // Either places or an error; may be called on any thread.
  using Completion = std::function<void(const std::vector<Place>& places, const std::optional<QString>& error)>;
  using Maker = std::function<std::shared_ptr<Geocoder>()>;

  static std::shared_ptr<Geocoder> create() { return std::make_shared<Geocoder>(); }
  virtual ~Geocoder() = default;

  virtual void reverseGeocodeLocation(double latitude, double longitude, Completion completion);

  static inline const QString notConfiguredError = QStringLiteral("No geocoding service is configured");
};
