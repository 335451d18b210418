#pragma once

#include "model/AcquisitionInfo.h"
#include "model/LocationArea.h"
#include "model/TaggableData.h"

#include <QPointF>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// One way an object gets activated: a trained picture, a code, a place, a direction, a drive-through area,
// a beacon or the spot of another object. Apart from the id and the trained picture's acquisition, all of
// it lives in tags.
class ActivatorData : public TaggableData {
 public:
  class AcquisitionData;

  enum class ActivatorType { sight, code, location, direction, driveThru };
  static QString rawValue(ActivatorType type);
  static std::optional<ActivatorType> activatorTypeFromRawValue(const QString& text);

  enum class ActivationKind { imageRecognition, geolocation, direction, beacon, spot, ownCode, foreignCode };
  static constexpr std::array<ActivationKind, 7> allActivationKinds{
      ActivationKind::imageRecognition, ActivationKind::geolocation, ActivationKind::direction,
      ActivationKind::beacon,           ActivationKind::spot,        ActivationKind::ownCode,
      ActivationKind::foreignCode};
  static QString localizedText(ActivationKind kind);

  static inline const QString activationObjectIdKey = QStringLiteral("ActivationObjectId");
  static inline const QString unlockObjectKey = QStringLiteral("UnlockObject");
  static inline const QString activatorTypeKey = QStringLiteral("ActivatorType");
  static inline const QString beaconsCountKey = QStringLiteral("BeaconsCount");
  static inline const QString beaconSignalKey = QStringLiteral("BeaconSignal");
  static inline const QString beaconToleranceKey = QStringLiteral("BeaconTolerance");
  static inline const QString beaconIdKey = QStringLiteral("BeaconId");
  static inline const QString foreignCodeKey = QStringLiteral("ForeignCode");
  static inline const QString objectCoordsKey = QStringLiteral("ObjectCoords");

  static std::shared_ptr<ActivatorData> create(QString activatorId = {}) {
    return std::shared_ptr<ActivatorData>(new ActivatorData(std::move(activatorId)));
  }

  // The trained picture and the picture model in the data directory; absent for an id that may not become
  // a file name.
  static std::optional<QString> sightImageURL(const QString& activatorId);
  static std::optional<QString> modelFileURL(const QString& activatorId);

  const QString& activatorId() const { return _activatorId; }
  // A missing or unknown "ActivatorType" tag counts as sight with acquisition data, else as code.
  ActivatorType activatorType() const;
  virtual std::shared_ptr<AcquisitionData> acquisitionData() const { return _acquisitionData; }
  virtual std::optional<LocationArea> location() const;
  virtual bool unlocksObject() const;
  virtual bool matchesActivation(ActivationKind kind) const;
  // The kinds this activator answers, as one line.
  QString activationDescription() const;

  std::optional<QString> defaultTagValue(const QString& key) const override;
  std::optional<QString> descriptionText(const std::optional<QString>& languageId) const override;
  QString displayText(DisplayType type, const std::optional<QString>& languageId) const override;
  QStringList contextTexts(const std::optional<QString>& languageId, int count) const override;
  bool supportsTag(const QString& key) const override;
  // Keeps both files when the replacing item is an activator of the same id.
  void deleteFiles(const TaggableData* keeping) override;
  // The flag for sub-items does not apply to an activator.
  FilterConformity filterScore(const FilterData& filter, bool withSubitems) const override;

  // Reads the legacy "sightId" and the legacy focus keys beside "acquisitionData", never writes them.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

  bool operator==(const ActivatorData& other) const;

 protected:
  explicit ActivatorData(QString activatorId) : _activatorId(std::move(activatorId)) {}

  // The stored acquisition data, without any fallback.
  const std::shared_ptr<AcquisitionData>& ownAcquisitionData() const { return _acquisitionData; }

  void setAcquisitionData(std::shared_ptr<AcquisitionData> acquisitionData) {
    _acquisitionData = std::move(acquisitionData);
  }

 private:
  bool isTagSet(const QString& key) const { return tagValue(key).has_value(); }
  bool locationCriterionPasses(const LocationArea& filterArea) const;
  bool beaconCriterionPasses(const QSet<int>& beaconIds) const;
  std::optional<QString> descriptionInConfiguredLanguages() const;

  QString _activatorId;
  std::shared_ptr<AcquisitionData> _acquisitionData;
};

// How the trained picture was taken, and the circle of it that shows the object, in the picture's pixels.
class ActivatorData::AcquisitionData : public AcquisitionInfo {
 public:
  static std::shared_ptr<AcquisitionData> create() { return std::shared_ptr<AcquisitionData>(new AcquisitionData()); }
  // Copies the acquisition fields (the device location into a new instance) and takes the focus.
  static std::shared_ptr<AcquisitionData> create(const AcquisitionInfo& info, QPointF focusCenter, float focusRadius);

  // Both focus keys are required; throws DecodingError and then leaves every field as it was.
  void decode(const QJsonObject& json, const QStringList& codingPath = {}) override;
  void encode(QJsonObject& json) const override;

  bool operator==(const AcquisitionData& other) const;

  QPointF focusCenter;
  float focusRadius = 0.0F;

 protected:
  AcquisitionData() = default;
  explicit AcquisitionData(const AcquisitionInfo& info) : AcquisitionInfo(info) {}
};
