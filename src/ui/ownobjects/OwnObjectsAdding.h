#pragma once

#include "model/ObjectData.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApproxLocation;
class ListElementSignalDelegate;
class ObjectLocalData;
class SequencedAlert;

// Adding own objects from the own-objects screen: a plain object, a place at the beacon heard best, or a place
// at the camera's location when that is known precisely. Each asks for a description first; the new object
// belongs to the signed-in user and the default group for new objects and opens in the object editor at once.
class OwnObjectsAdding : public std::enable_shared_from_this<OwnObjectsAdding> {
 public:
  enum class Kind { plainObject, beaconPlace, geoPlace };
  using DescriptionCompletion = std::function<void(bool confirmed, std::optional<QString> text)>;

  static inline const QString sheetAlertId = QStringLiteral("AddObjectMenu");
  static inline const QString descriptionAlertId = QStringLiteral("RequestDescription");
  // A geo place needs a location better than this, in metres; so does the position a beacon place is given.
  static constexpr double preciseAccuracy = 10.0;
  static constexpr double beaconPlaceRadius = 20.0;
  static constexpr double geoPlaceRadius = 5.0;
  static constexpr int shortestDescription = 5;

  // The screen: it opens the new object in the editor and reloads its current tab.
  std::weak_ptr<ListElementSignalDelegate> editor;
  std::function<void()> reloadScreen;
  // Where the device is: the beacon of the strongest spot near by and the camera's last location. By default
  // the device position manager's.
  std::function<std::optional<int>()> strongestBeacon;
  std::function<std::shared_ptr<const ApproxLocation>()> cameraLocation;

  static std::shared_ptr<OwnObjectsAdding> create() { return std::shared_ptr<OwnObjectsAdding>(new OwnObjectsAdding()); }

  // The header's add button: the sheet, or, without a signed-in user or a group to create in, a message that
  // says so before anything is typed.
  void offerAddObject();
  // The text key of what is missing for adding, if anything.
  static std::optional<QString> missingPrerequisiteKey();
  std::shared_ptr<SequencedAlert> makeAddObjectSheet();
  void requestDescription(Kind kind, std::optional<int> beaconNumber, std::shared_ptr<const ApproxLocation> location);
  // The prompt enables its own add action from five user-perceived characters on.
  static std::shared_ptr<SequencedAlert> makeRequestDescriptionAlert(const DescriptionCompletion& completion);

  void addPlainObject(bool confirmed, const std::optional<QString>& text);
  void addBeaconPlace(bool confirmed, const std::optional<QString>& text, int beaconNumber);
  void addGeoPlace(bool confirmed, const std::optional<QString>& text, const ApproxLocation& location);
  // None without a signed-in user or a default group.
  std::shared_ptr<ObjectLocalData> createObject(const QString& description, ObjectData::ObjectClass objectClass);

 private:
  OwnObjectsAdding();

  static bool isPrecise(const ApproxLocation& location);
  static void addActivator(ObjectLocalData& object, const std::shared_ptr<class ActivatorLocalData>& activator);
};
