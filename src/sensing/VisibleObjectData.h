#pragma once

#include <QPointF>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class DetectedObjectData;

// One item of the camera overlay, in pixels of the portrait camera frame. Built once and only read
// afterwards, so it may be handed between threads.
class VisibleObjectData {
 public:
  enum class ObjectType { physicalObject, barcode, qrCode };
  using Map = std::map<QString, std::shared_ptr<VisibleObjectData>>;

  static std::shared_ptr<VisibleObjectData> create(std::weak_ptr<DetectedObjectData> detectedData, QPointF position,
                                                   double size, double angle, ObjectType type,
                                                   std::optional<QString> activatorId);

  // The recogniser's quality of the sighting; 1 for a code or a sighting that is gone.
  double quality() const;
  // The quality after fading with the sighting's age; 1 for a code or a sighting that is gone.
  double currentQuality() const;

  // Angle, activator and sighting do not take part.
  bool operator==(const VisibleObjectData& other) const;
  // The same ids, each with an equal item: nothing visible changed.
  static bool sameItems(const Map& a, const Map& b);

  // None for a code.
  const std::weak_ptr<DetectedObjectData> detectedData;
  const QPointF position;
  // A picture's radius; a code's whole length.
  const double size;
  // Radians.
  const double angle;
  const ObjectType type;
  // The sight activator of a picture; none for a code.
  const std::optional<QString> activatorId;

 private:
  VisibleObjectData(std::weak_ptr<DetectedObjectData> detectedData_, QPointF position_, double size_, double angle_,
                    ObjectType type_, std::optional<QString> activatorId_)
      : detectedData(std::move(detectedData_)),
        position(position_),
        size(size_),
        angle(angle_),
        type(type_),
        activatorId(std::move(activatorId_)) {}
};
