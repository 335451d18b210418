/*
 * Builds activators from coordinates, a beacon, a code, a picture or another activator, and lays
 * the user's edits over a master. An activator without a master counts as new: commitChanges()
 * sends it as an addition, while a copy sends only its own tags. Once the master holds a value,
 * dropSyncedValues() removes the own one; revertChanges() clears a copy's tags, or has the object
 * remove a new activator. The cached address belongs to the place in force, and resolveAddress()
 * does nothing while a text is cached, so code that changes the place has to clear the text first.
 */
#include "model/ActivatorLocalData.h"

#include "core/AppUtilities.h"
#include "core/FileStore.h"
#include "model/LocationServices.h"
#include "model/ObjectLocalData.h"
#include "model/PictureModelDelegate.h"
#include "model/UserSettingsDelegate.h"
#include "platform/app/Log.h"
#include "platform/app/RegisteredDelegate.h"

#include <QFile>
#include <QFileInfo>

#include <set>
#include <stdexcept>

namespace {

const QString recogImageKey = QStringLiteral("recogImage");

// An enum class variable can hold other integers too: a cast value such as 3 gives false here, and
// the callers then do nothing.
bool isKnownScope(ChangeScope scope) {
  return scope == ChangeScope::own || scope == ChangeScope::children || scope == ChangeScope::all;
}

// An absent or unrecognised type text gives false, so the consistency check raises no warning
// about a type it cannot judge.
bool isTypeWithoutAcquisition(const std::optional<QString>& typeText) {
  const auto type = typeText ? ActivatorData::activatorTypeFromRawValue(*typeText) : std::nullopt;
  return type && type != ActivatorData::ActivatorType::sight;
}

// Unlike the server's comparison, a changed focus circle counts: it is a new framing of the trained picture.
bool isSynchronized(const std::shared_ptr<ActivatorData::AcquisitionData>& own,
                    const std::shared_ptr<ActivatorData::AcquisitionData>& master) {
  // Two absent acquisitions count as equal, a single absent one does not. Past this line both
  // pointers can be dereferenced.
  if (!own || !master) return !own && !master;
  return own->isNearlyEqual(*master) && own->focusCenter == master->focusCenter &&
         own->focusRadius == master->focusRadius;
}

}  // namespace

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::create(QString activatorId) {
  // std::make_shared cannot reach the private constructor, hence the plain new.
  return std::shared_ptr<ActivatorLocalData>(new ActivatorLocalData(std::move(activatorId)));
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initWithCoordinates(double latitude, double longitude,
                                                                            double radius, bool noLocation,
                                                                            const QString& activatorType) {
  auto activator = create(newIdentifier());
  activator->setTagValue(activatorTypeKey, activatorType);
  activator->setCreationTime(QDateTime::currentDateTimeUtc());
  // With noLocation the three numbers are ignored and no place tag is written.
  if (!noLocation) activator->setTagValue(objectCoordsKey, LocationArea{latitude, longitude, radius}.tagText());
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initLocationActivator(double latitude, double longitude,
                                                                              double radius, bool noLocation) {
  return initWithCoordinates(latitude, longitude, radius, noLocation, rawValue(ActivatorType::location));
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initDirectionActivator(double latitude, double longitude,
                                                                               double radius, bool noLocation) {
  return initWithCoordinates(latitude, longitude, radius, noLocation, rawValue(ActivatorType::direction));
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initDriveThruActivator(double latitude, double longitude,
                                                                               double radius, bool noLocation) {
  return initWithCoordinates(latitude, longitude, radius, noLocation, rawValue(ActivatorType::driveThru));
}

// A beacon activator has the location type; what sets it apart is the beacon tag, which holds the
// id as decimal text, 42 as "42".
std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initBeaconActivator(qint64 beaconId) {
  auto activator = create(newIdentifier());
  activator->setTagValue(activatorTypeKey, rawValue(ActivatorType::location));
  activator->setCreationTime(QDateTime::currentDateTimeUtc());
  activator->setTagValue(beaconIdKey, QString::number(beaconId));
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initCodeActivator(const QString& code) {
  auto activator = create(newIdentifier());
  activator->setTagValue(activatorTypeKey, rawValue(ActivatorType::code));
  activator->setCreationTime(QDateTime::currentDateTimeUtc());
  activator->setTagValue(foreignCodeKey, code);
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initSightActivator(const QString& activatorId,
                                                                           const AcquisitionInfo& acquisitionInfo,
                                                                           const QImage& picture, double focusCenterX,
                                                                           double focusCenterY, float focusRadius) {
  auto activator = create(activatorId);
  activator->setTagValue(activatorTypeKey, rawValue(ActivatorType::sight));
  activator->setAcquisitionData(
      AcquisitionData::create(acquisitionInfo, QPointF(focusCenterX, focusCenterY), focusRadius));
  activator->setCreationTime(QDateTime::currentDateTimeUtc());
  const QByteArray jpeg = FileStore::jpegData(picture);
  const auto path = sightImageURL(activatorId);
  // Without JPEG bytes or a path nothing is written, yet the activator is still returned;
  // lacksOwnPicture() tells whether the file is there.
  if (!jpeg.isEmpty() && path) FileStore::writeAtomically(*path, jpeg);
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initLocalCopy(const std::shared_ptr<ActivatorData>& source) {
  auto activator = create(source->activatorId());
  // In developer mode a source without a type has one derived from its content: an acquisition
  // makes it sight even if it also has a foreign code, a foreign code alone makes it code, and
  // anything else is location. The type is set on the copy; the source stays as it is.
  if (UserSettingsDelegate::registered()->isDeveloperModeInForce() && !source->tagValue(activatorTypeKey)) {
    ActivatorType type = ActivatorType::location;
    // The qualified call bypasses the override in this class, so an acquisition that a local
    // source merely reads from its master does not count.
    if (source->ActivatorData::acquisitionData())
      type = ActivatorType::sight;
    else if (source->tagValue(foreignCodeKey))
      type = ActivatorType::code;
    activator->setTagValue(activatorTypeKey, rawValue(type));
  }
  activator->setMaster(source);
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::initClone(const ActivatorData& source) {
  auto activator = create(newIdentifier());
  // A clone is the user's own new activator: with a creation time of its own it is never taken for a copy of a server
  // activator that the server no longer has, even where the source came without one.
  activator->setCreationTime(source.creationTime().value_or(QDateTime::currentDateTimeUtc()));
  // This virtual call includes an acquisition the source reads from its master. The clone gets a
  // new object built from it, so the two activators do not share one.
  if (const auto acquisition = source.acquisitionData())
    activator->setAcquisitionData(
        AcquisitionData::create(*acquisition, acquisition->focusCenter, acquisition->focusRadius));
  // The clone takes what the source shows, the user's own edits included; values equal to a default drop out.
  std::set<QString> keys;
  // The keys of source and master are merged first, and tagValue() then decides which value wins.
  // If the source holds a = 1 and its master a = 2 and b = 3, the keys are a and b, and the clone
  // is given a = 1 and b = 3.
  for (const auto& entry : source.tags()) keys.insert(entry.first);
  if (const auto sourceMaster = std::dynamic_pointer_cast<ActivatorData>(source.master())) {
    for (const auto& entry : sourceMaster->tags()) keys.insert(entry.first);
  }
  for (const auto& key : keys) {
    if (const auto value = source.tagValue(key)) activator->setTagValue(key, value);
  }
  // The picture's path follows from the activator id, so the clone needs a file of its own under
  // its new id.
  const auto from = sightImageURL(source.activatorId());
  const auto to = sightImageURL(activator->activatorId());
  if (from && to) FileStore::copy(*from, *to);
  return activator;
}

std::shared_ptr<ActivatorLocalData> ActivatorLocalData::self() {
  // A shared_ptr must already own the object, otherwise shared_from_this() throws; self()
  // therefore must not be reached from the constructor.
  return std::static_pointer_cast<ActivatorLocalData>(shared_from_this());
}

// Null when there is no master or it is not an activator; the methods below take null to mean a
// new activator.
std::shared_ptr<ActivatorData> ActivatorLocalData::masterActivator() const {
  return std::dynamic_pointer_cast<ActivatorData>(master());
}

std::shared_ptr<ActivatorData::AcquisitionData> ActivatorLocalData::acquisitionData() const {
  if (const auto& own = ownAcquisitionData()) return own;
  const auto activatorMaster = masterActivator();
  return activatorMaster ? activatorMaster->acquisitionData() : nullptr;
}

std::optional<LocationArea> ActivatorLocalData::location() const {
  // The qualified name is needed: a plain location() would call this override again without end.
  if (auto area = ActivatorData::location()) return area;
  const auto activatorMaster = masterActivator();
  return activatorMaster ? activatorMaster->location() : std::nullopt;
}

std::optional<QString> ActivatorLocalData::addressText() const {
  if (_addressLocationText) return _addressLocationText;
  if (const auto area = location()) return coordinatesText(*area);
  return std::nullopt;
}

void ActivatorLocalData::resolveAddress() {
  if (_addressLocationText) return;
  const auto area = location();
  if (!area) return;
  // The request holds only a weak reference, so it does not keep a removed activator alive; an
  // answer that comes after its end is dropped.
  const auto weakSelf = std::weak_ptr<ActivatorLocalData>(self());
  LocationServices::shared()->reverseGeocode(
      area->latitude, area->longitude,
      [weakSelf, latitude = area->latitude, longitude = area->longitude](
          const std::optional<LocationServices::PlaceTexts>& texts, const std::optional<QString>& /*error*/) {
        const auto activator = weakSelf.lock();
        // If the address was asked for at (48.1, 11.5) and the place tag has since moved to (48.2,
        // 11.5), this answer is discarded, and the request started by tagDidChange() supplies the
        // text for the new place.
        if (!activator || !texts || !activator->standsAt(latitude, longitude)) return;
        const auto name = texts->find(LocationServices::nameKey);
        // Without a name the cache stays empty, and addressText() goes on giving the coordinates.
        if (name == texts->end()) return;
        activator->_addressLocationText = name->second;
        activator->markChanged(false, false);
      });
}

void ActivatorLocalData::tagDidChange(const QString& key) {
  if (key == objectCoordsKey) {
    // The place may now come from the master if the own tag was removed; resolveAddress() asks for
    // whichever place location() gives.
    _addressLocationText.reset();
    resolveAddress();
  }
  ActivatorData::tagDidChange(key);
}

ConsistencyState ActivatorLocalData::checkConsistency(ChangeScope scope, const IssueCallback& report) {
  if (!isKnownScope(scope)) return ConsistencyState::ok;
  auto state = ConsistencyState::ok;
  if (coversOwnData(scope)) {
    // The state runs through the checks: a new check has to pass it to reportIssue() and store the
    // result, or the earlier findings are lost.
    state = checkTaggedItem(*this, report);
    if (activatorType() == ActivatorType::sight && !acquisitionData())
      state = reportIssue(
          report, state,
          {ConsistencyState::error, issueMessage(QStringLiteral("consistAcquisitionNotSetFormat"), *this), {}, this});
    if (isPictureWithoutPlace())
      state = reportIssue(
          report, state,
          {ConsistencyState::error, issueMessage(QStringLiteral("consistPictureWithoutPlaceFormat"), *this), {}, this});
    const auto recogniser = RegisteredDelegate<PictureModelDelegate>::get();
    // Without a registered recogniser this check is skipped, and the picture is not reported as
    // unusable.
    if (activatorType() == ActivatorType::sight && recogniser && recogniser->isUnusablePicture(activatorId()))
      state = reportIssue(
          report, state,
          {ConsistencyState::error, issueMessage(QStringLiteral("consistPictureUnusableFormat"), *this), {}, this});
  }
  // Unlike the checks above, this one runs for each known scope, children included.
  if (isTypeWithoutAcquisition(tagValue(activatorTypeKey)) && acquisitionData()) {
    // The repair may be run long after the check, so it holds a strong reference that keeps the
    // activator alive until the repair itself is released.
    const Repair dropOwnAcquisition = [activator = self()] {
      activator->setAcquisitionData(nullptr);
      activator->markChanged(false, true);
    };
    state = reportIssue(report, state,
                        {ConsistencyState::warning,
                         issueMessage(QStringLiteral("consistAcquisitionNotResetFormat"), *this), dropOwnAcquisition,
                         this});
  }
  return state;
}

// A located device looks only for the pictures taken near it, or near their object: one taken without a location fix
// is found there only through its object's place, or through a spot.
bool ActivatorLocalData::isPictureWithoutPlace() const {
  const auto acquisition = acquisitionData();
  if (activatorType() != ActivatorType::sight || !acquisition || acquisition->deviceLocation ||
      tagValue(activationObjectIdKey))
    return false;
  const auto object = std::dynamic_pointer_cast<ObjectData>(parent());
  // Without a parent object there is no place to fall back on, so the picture counts as having
  // none.
  return !object || !object->locationArea(objectCoordsKey);
}

bool ActivatorLocalData::lacksOwnPicture() const {
  // With a master the answer is false whether or not the file exists here, because only a new
  // activator has to bring its picture along.
  if (masterActivator() || activatorType() != ActivatorType::sight) return false;
  const auto path = sightImageURL(activatorId());
  return !path || !QFileInfo::exists(*path);
}

bool ActivatorLocalData::hasChangesToCommit(ChangeScope scope, bool flag) const {
  if (flag || !coversOwnData(scope)) return false;
  // A new activator is itself the change, even without tags. A copy has something to send only
  // through its own tags; an own acquisition alone does not count. commitChanges() makes the same
  // distinction, so the two must be changed together.
  return !masterActivator() || !tags().empty();
}

bool ActivatorLocalData::commitChanges(ChangeScope scope, bool /*flag*/, const Emit& emitMessage) {
  if (!coversOwnData(scope)) return false;
  if (!masterActivator()) return sendAddNew(emitMessage);
  // With no own tags the && stops before sendSetTags(), so no empty change is emitted and the
  // result is false.
  return !tags().empty() && sendSetTags(emitMessage);
}

void ActivatorLocalData::revertChanges(ChangeScope scope) {
  if (!isKnownScope(scope)) return;
  // A new activator has no earlier state to return to, so its object removes it, for the children
  // scope as well. The object may have held the last reference, so nothing of this activator may
  // be touched after the call.
  if (!masterActivator()) {
    if (const auto object = std::dynamic_pointer_cast<ObjectLocalData>(parent()))
      object->removeActivator(activatorId());
    return;
  }
  if (scope == ChangeScope::children) return;
  // This test must come before the tags are cleared, or the address of the dropped place would
  // stay cached. Without an own place tag the place remains the master's, and the cached address
  // still fits it.
  if (tags().contains(objectCoordsKey)) _addressLocationText.reset();
  mutableTags().clear();
  resolveAddress();
  markChanged(false, true);
}

void ActivatorLocalData::dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) {
  const auto activatorMaster = std::dynamic_pointer_cast<ActivatorData>(master);
  if (!activatorMaster || !isKnownScope(scope)) return;
  if (coversOwnData(scope)) dropSyncedTags(*activatorMaster);
  // The own acquisition goes only when the master's matches it, focus circle included. While they
  // differ it stays and continues to hide the master's.
  if (ownAcquisitionData() && isSynchronized(ownAcquisitionData(), activatorMaster->ActivatorData::acquisitionData())) {
    setAcquisitionData(nullptr);
    markChanged(false, true);
  }
  resolveAddress();
}

void ActivatorLocalData::keepShownValues(const ActivatorData& departing) {
  auto& own = mutableTags();
  // try_emplace leaves existing keys alone: own a = 1 with departing a = 2 and b = 3 ends as a = 1
  // and b = 3.
  for (const auto& [key, value] : departing.tags()) own.try_emplace(key, value);
  if (!ownCreationTime()) setCreationTime(departing.ownCreationTime());
  if (!ownAcquisitionData()) setAcquisitionData(departing.acquisitionData());
  // The master is released last, since this reference may be what keeps the departing activator
  // alive while its values are read. From here on the activator counts as new, and commitChanges()
  // would send it as an addition.
  setMaster(nullptr);
  markChanged(false, true);
}

bool ActivatorLocalData::isServerClass(const HierarchicalObject& master) const {
  // Any ActivatorData passes, another local activator included.
  return dynamic_cast<const ActivatorData*>(&master) != nullptr;
}

void ActivatorLocalData::decode(const QJsonObject& json, const CodingContext& context) {
  ActivatorData::decode(json, context);
  const QJsonValue address = json.value(addressKey);
  // A missing key, a null and a value that is not a string all leave the cache empty; no request
  // is started here.
  _addressLocationText = address.isString() ? std::optional<QString>(address.toString()) : std::nullopt;
}

void ActivatorLocalData::encode(QJsonObject& json, const CodingContext& context) const {
  ActivatorData::encode(json, context);
  // The file form ends here, without the picture bytes. An absent address is written as null,
  // which decode() reads back as absent.
  if (!context.isServerMessage) {
    json.insert(addressKey, _addressLocationText ? QJsonValue(*_addressLocationText) : QJsonValue());
    return;
  }
  const auto path = sightImageURL(activatorId());
  const auto picture = path ? FileStore::read(*path) : std::nullopt;
  // Only a sight activator must have a picture. The JSON may already hold the base fields when
  // this throws, so the caller has to discard it.
  if (!picture && activatorType() == ActivatorType::sight) {
    Log::print(QStringLiteral("Picture of activator %1 cannot be read").arg(activatorId()));
    throw std::runtime_error("missing activator picture");
  }
  // A picture found is sent whatever the type; without one the key is still present, as null.
  // Base64 adds a third to the size, so 3 MB become 4 MB of text.
  json.insert(recogImageKey, picture ? QJsonValue(QString::fromLatin1(picture->toBase64())) : QJsonValue());
}
