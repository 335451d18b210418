#pragma once

#include "model/ActivatorData.h"
#include "model/AddressableProtocol.h"
#include "model/ServerChangeSenderProtocol.h"

#include <QImage>

#include <memory>
#include <optional>

// An activator of one of the user's own objects: new, or the device's copy of a server activator, which is then
// its master and supplies every tag and the acquisition the copy does not hold itself.
class ActivatorLocalData : public ActivatorData, public AddressableProtocol, public ServerChangeSenderProtocol {
 public:
  static std::shared_ptr<ActivatorLocalData> initWithCoordinates(double latitude, double longitude, double radius,
                                                                 bool noLocation, const QString& activatorType);
  static std::shared_ptr<ActivatorLocalData> initLocationActivator(double latitude, double longitude, double radius,
                                                                   bool noLocation);
  static std::shared_ptr<ActivatorLocalData> initDirectionActivator(double latitude, double longitude, double radius,
                                                                    bool noLocation);
  static std::shared_ptr<ActivatorLocalData> initDriveThruActivator(double latitude, double longitude, double radius,
                                                                    bool noLocation);
  static std::shared_ptr<ActivatorLocalData> initBeaconActivator(qint64 beaconId);
  static std::shared_ptr<ActivatorLocalData> initCodeActivator(const QString& code);
  // The caller has trained the picture model under the same id; the picture becomes the activator's sight file.
  static std::shared_ptr<ActivatorLocalData> initSightActivator(const QString& activatorId,
                                                                const AcquisitionInfo& acquisitionInfo,
                                                                const QImage& picture, double focusCenterX,
                                                                double focusCenterY, float focusRadius);
  static std::shared_ptr<ActivatorLocalData> initLocalCopy(const std::shared_ptr<ActivatorData>& source);
  static std::shared_ptr<ActivatorLocalData> initClone(const ActivatorData& source);
  // An empty activator for decoding from a file or a message.
  static std::shared_ptr<ActivatorLocalData> create(QString activatorId = {});

  // The own acquisition, else the master's.
  std::shared_ptr<AcquisitionData> acquisitionData() const override;
  // The place the tags give, else the master's; it is also the place whose address is shown.
  std::optional<LocationArea> location() const override;

  std::optional<QString> addressText() const override;
  // Stores the cache without notifying.
  void setAddressText(const std::optional<QString>& text) override { _addressLocationText = text; }
  // The answer arrives later on the main queue and notifies without counting as a user edit.
  void resolveAddress() override;

  void tagDidChange(const QString& key) override;

  ConsistencyState checkConsistency(ChangeScope scope, const IssueCallback& report) override;
  // A trained picture that no located device would look for: taken without a location fix, for an object without a
  // place and outside any spot.
  bool isPictureWithoutPlace() const;
  // Whether a picture activator made on this device has no picture file here: no message can carry the picture to
  // the server.
  bool lacksOwnPicture() const;

  bool hasChangesToCommit(ChangeScope scope, bool flag) const override;
  bool commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) override;
  void revertChanges(ChangeScope scope) override;
  // Drops the own tags, creation time and acquisition the master now holds; the caller runs it inside a batch.
  void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) override;
  // The master leaves with its object for good: what the copy showed through it becomes its own (its own values
  // win), so that the activator and its trained picture stay; it then has no master.
  void keepShownValues(const ActivatorData& departing);

  // The file form keeps the cached "address"; a message carries the picture as "recogImage" and throws when a
  // picture activator has no readable picture, so that no message goes out without it.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

 protected:
  bool isServerClass(const HierarchicalObject& master) const override;

 private:
  explicit ActivatorLocalData(QString activatorId) : ActivatorData(std::move(activatorId)) {}

  std::shared_ptr<ActivatorLocalData> self();
  std::shared_ptr<ActivatorData> masterActivator() const;

  std::optional<QString> _addressLocationText;
};
