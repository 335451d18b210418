#include "sensing/PhysicalObjectsManager.h"

#include "core/FileStore.h"
#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "model/ActivatorLocalData.h"
#include "model/ApproxLocation.h"
#include "model/ObjectLocalData.h"
#include "model/AccessRightsProtocol.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "model/WorldServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/HeapReuse.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/RegisteredDelegate.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DetectedObjectData.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/NearObjectsDelegate.h"
#include "sensing/VisibleObjectData.h"
#include "sensing/VisibleObjectsDelegate.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "server/DownloadsManager.h"
#include "server/GeodesicDistance.h"
#include "server/PreviewFocusDelegate.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

const QString objectCoordsKey = QStringLiteral("ObjectCoords");
const QString publicIdKey = QStringLiteral("PublicId");
const QString backgroundRole = QStringLiteral("background");

// relativePositions places both points this far along the optical axis in front of the camera.
constexpr double relativePositionsOffset = 0.2;
constexpr double defaultDistance = 1.0;
constexpr int defaultBeaconSignal = -65;
constexpr int defaultBeaconTolerance = 10;
constexpr int maxBeaconsCount = 10;
constexpr qint64 activeSpotLifetimeMs = 300 * 1000;
constexpr int modelBuilderNiceness = 10;
// How long the models that come meanwhile are gathered before the recogniser is told of them at once.
constexpr std::chrono::milliseconds modelArrivalBatchTime(100);
// Share of the frame's short side the aim circle covers at zoom 1.
constexpr double aimRadiusShare = 0.375;

std::optional<int> decimalInteger(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  bool ok = false;
  const int value = text->toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The place an "ObjectCoords" area stands for, its radius as the accuracy.
std::shared_ptr<ApproxLocation> areaLocation(const std::optional<LocationArea>& area, double altitude) {
  if (!area) return nullptr;
  auto location = ApproxLocation::create();
  location->latitude = area->latitude;
  location->longitude = area->longitude;
  location->altitude = altitude;
  location->horizontalAccuracy = area->radius;
  location->verticalAccuracy = -1;
  return location;
}

double focusedDistanceValue(const CameraViewInfo& pose) {
  return pose.focusedDistance ? pose.focusedDistance->value : defaultDistance;
}

QPointF midpoint(QPointF a, QPointF b) { return (a + b) / 2.0; }

double pointDistance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

double projectedAngle(QPointF top, QPointF bottom) { return std::atan2(-(top.x() - bottom.x()), top.y() - bottom.y()); }

// A site's address with the plain web scheme, followed by "/"; empty for an address that names no host.
QString plainSiteLinkPrefix(QUrl site) {
  if (!site.isValid() || site.host().isEmpty()) return {};
  site.setScheme(QStringLiteral("http"));
  return site.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
             .toString(QUrl::StripTrailingSlash) +
         QLatin1Char('/');
}

bool sameOrigin(const QString& line, const QString& prefix) {
  const QUrl link(line, QUrl::StrictMode);
  const QUrl configured(prefix, QUrl::StrictMode);
  return link.isValid() && configured.isValid() && !link.host().isEmpty() && link.scheme() == configured.scheme() &&
         link.host() == configured.host() && link.port() == configured.port() && link.userInfo().isEmpty();
}

std::optional<QString> exclusiveSpotObjectId() {
  const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get();
  return preview ? preview->exclusiveSpotObjectId() : std::nullopt;
}

// As its own or through the server's copy it reads through.
bool holdsActivator(const ObjectData& object, const QString& activatorId) {
  const auto own = object.activators().find(activatorId);
  if (own != object.activators().end() && own->second) return true;
  const auto master = std::dynamic_pointer_cast<const ObjectData>(object.master());
  return master && holdsActivator(*master, activatorId);
}

// Either world, whoever may see the object now: a draft of an author signed out still holds its pictures.
bool isHeldInWorlds(const QString& objectId, const QString& activatorId) {
  const auto local = WorldLocalData::shared()->findObject(objectId);
  const auto server = WorldServerData::shared()->findObject(objectId);
  return (local && holdsActivator(*local, activatorId)) || (server && holdsActivator(*server, activatorId));
}

// The codes of the code activators, as the holders of each code are counted.
QStringList heldCodes(ObjectData& object) {
  QStringList codes;
  for (const auto& activatorId : object.activatorIds()) {
    const auto activator = object.findActivator(activatorId);
    if (!activator || activator->activatorType() != ActivatorData::ActivatorType::code) continue;
    if (const auto code = activator->tagValue(ActivatorData::foreignCodeKey))
      codes.append(PhysicalObjectsManager::foldedCode(*code));
  }
  codes.sort();
  return codes;
}

// Whether the counts of groups, public ids and codes stay as they are when one copy of the object replaces the other.
bool countedAlike(ObjectData& before, ObjectData& now) {
  return before.userGroupId() == now.userGroupId() &&
         before.tagValue(publicIdKey) == now.tagValue(publicIdKey) &&
         heldCodes(before) == heldCodes(now);
}

bool nearObjectsEqual(const PhysicalObjectsManager::NearObjects& a, const PhysicalObjectsManager::NearObjects& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& x, const auto& y) { return x.first == y.first && *x.second == *y.second; });
}

}  // namespace

struct PhysicalObjectsManager::RebuildState {
  // A rebuild of some objects keeps what the others hold. The objects it meets are counted where the last rebuild did
  // not meet them: by a rebuild of everything and for objects that arrived since.
  bool isWhole = true;
  QSet<QString> newObjectIds;
  QSet<QString> metObjectIds;
  QSet<QString> oldPassiveSpotIds;
  QSet<QString> locationCodes;
  NearObjects nearObjects;
  std::set<int> beaconThresholds;
};

void PhysicalObjectsManager::NearObjectInfo::addActivator(const QString& activatorId, int distance) {
  activatorIds[activatorId] = distance;
  minDistance = std::min(minDistance, distance);
}

// Creation

std::shared_ptr<PhysicalObjectsManager> PhysicalObjectsManager::shared() {
  return SharedInstance<PhysicalObjectsManager>::get([] { return create(); });
}

namespace {

std::vector<std::shared_ptr<OperationQueue>> modelBuilders() {
  HeapReuse::keepFreedMemoryForReuse();
  std::vector<std::shared_ptr<OperationQueue>> builders;
  for (int core = 0; core < std::max(1, QThread::idealThreadCount()); ++core) builders.push_back(OperationQueue::create());
  return builders;
}

}  // namespace

PhysicalObjectsManager::PhysicalObjectsManager() : _modelBuilders(modelBuilders()) {}

std::shared_ptr<PhysicalObjectsManager> PhysicalObjectsManager::create() {
  auto manager = std::shared_ptr<PhysicalObjectsManager>(new PhysicalObjectsManager());
  manager->connectSources();
  return manager;
}

void PhysicalObjectsManager::connectSources() {
  const auto self = shared_from_this();
  WorldServerData::shared()->addObserver(serverObserverId, self);
  WorldLocalData::shared()->addObserver(localObserverId, self);
  observeSettings();
  const auto camera = CameraManager::shared();
  _maxZoomFactor = 3 * camera->maxZoomFactor();
  const std::weak_ptr<PhysicalObjectsManager> weakManager = self;
  const std::weak_ptr<CameraManager> weakCamera = camera;
  camera->setVisibleObjectsCountProvider([weakManager] {
    const auto manager = weakManager.lock();
    return manager ? static_cast<int>(manager->visibleObjects().size()) : 0;
  });
  camera->setDetectedCodesHandler([weakManager, weakCamera](const std::vector<MachineReadableCode>& codes) {
    const auto manager = weakManager.lock();
    const auto source = weakCamera.lock();
    if (manager && source) manager->updateDetectedCodes(normalisedLandscapeCodes(codes, source->lastFrameSize()));
  });
}

// Classes and folding

PhysicalObjectsManager::AccuracyClass PhysicalObjectsManager::accuracyClassOfHeading(double headingAccuracy) {
  if (headingAccuracy < 0) return AccuracyClass::none;
  if (headingAccuracy < 0.25) return AccuracyClass::precise;
  if (headingAccuracy < 0.8) return AccuracyClass::active;
  return AccuracyClass::poor;
}

// A negative accuracy means "not known": an invalid fix is poor, and a fix without altitude is never precise.
PhysicalObjectsManager::AccuracyClass PhysicalObjectsManager::accuracyClassOfLocation(const ApproxLocation& location) {
  const double h = location.horizontalAccuracy;
  const double v = location.verticalAccuracy;
  if (h < 0) return AccuracyClass::poor;
  if (h < 25 && v >= 0 && v < 10) return AccuracyClass::precise;
  if (h >= 200) return AccuracyClass::poor;
  if (v < 100) return AccuracyClass::active;
  return AccuracyClass::poor;
}

QString PhysicalObjectsManager::foldedCode(const QString& code) {
  const QString decomposed = code.normalized(QString::NormalizationForm_D);
  QString folded;
  folded.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() != QChar::Mark_NonSpacing) folded.append(c);
  }
  return folded.normalized(QString::NormalizationForm_C);
}

// Camera side

std::vector<MachineReadableCode> PhysicalObjectsManager::normalisedLandscapeCodes(
    std::vector<MachineReadableCode> codes, QSizeF frameSize) {
  if (frameSize.isEmpty()) return {};
  for (auto& code : codes) {
    for (auto& corner : code.corners)
      corner = QPointF(corner.y() / frameSize.height(), 1.0 - corner.x() / frameSize.width());
  }
  return codes;
}

void PhysicalObjectsManager::updateDetectedCodes(const std::vector<MachineReadableCode>& codes) {
  const QSizeF frameSize = CameraManager::shared()->lastFrameSize();
  const auto pose = DevicePositionManager::shared()->lastCameraView();
  std::map<QString, DetectedCode> detected;
  for (const auto& code : codes) {
    if (code.text.isEmpty() || code.corners.isEmpty()) continue;
    QList<QPointF> corners;
    for (const auto& c : code.corners) corners.append({frameSize.width() * (1 - c.y()), frameSize.height() * c.x()});
    QPointF center;
    for (const auto& corner : corners) center += corner;
    center /= corners.size();
    double radius = 0;
    for (const auto& corner : corners) radius += pointDistance(corner, center);
    radius /= corners.size();
    const auto positions = pose->relativePositions(center.x(), center.y(), radius, 0, focusedDistanceValue(*pose));
    if (!positions) continue;
    detected[code.text] =
        DetectedCode{now(), positions->first, positions->second, code.type == MachineReadableCode::Type::ean13};
  }
  _detectedObjectsMutex.write([&] { _metadataObjects = std::move(detected); });
  updateVisibleObjects();
}

void PhysicalObjectsManager::updateVisibleObjects() {
  // Asked for on the capture queue while the application ends, the position manager may be gone already.
  const auto positions = DevicePositionManager::shared();
  if (!positions) return;
  removeStaleSightings();
  const auto pose = positions->lastCameraView();
  VisibleObjects visibleObjects;
  _detectedObjectsMutex.read([&] { visibleObjects = projectSightings(*pose); });
  replaceVisibleObjects(std::move(visibleObjects));
}

void PhysicalObjectsManager::forgetSightings() {
  _detectedObjectsMutex.write([this] {
    _detectedObjects.clear();
    _metadataObjects.clear();
  });
  _visibleObjectsMutex.write([this] { _visibleObjects.clear(); });
}

void PhysicalObjectsManager::removeStaleSightings() {
  const QDateTime time = now();
  _detectedObjectsMutex.write([&] {
    std::erase_if(_detectedObjects, [&time](const auto& entry) {
      return entry.second->object.expired() || entry.second->currentQuality(time) < DetectedObjectData::staleQuality;
    });
    std::erase_if(_metadataObjects, [&time](const auto& entry) {
      return DetectedObjectData::decayedQuality(1.0, entry.second.recogTime, time) < DetectedObjectData::staleQuality;
    });
  });
}

std::optional<QPointF> PhysicalObjectsManager::projectedPoint(const CameraViewInfo& pose,
                                                              const Vector3d& relativePosition) const {
  return pose.framePoint(relativePosition - relativePositionsOffset * pose.opticalAxis);
}

PhysicalObjectsManager::VisibleObjects PhysicalObjectsManager::projectSightings(const CameraViewInfo& pose) {
  VisibleObjects visibleObjects;
  for (const auto& [objectId, sighting] : _detectedObjects) {
    const auto top = projectedPoint(pose, sighting->topObjectRelPos);
    const auto bottom = projectedPoint(pose, sighting->bottomObjectRelPos);
    if (!top || !bottom) continue;
    visibleObjects[objectId] = VisibleObjectData::create(
        sighting, midpoint(*top, *bottom), pointDistance(*top, *bottom) / 2, projectedAngle(*top, *bottom),
        VisibleObjectData::ObjectType::physicalObject, sighting->activatorId);
  }
  for (const auto& [text, code] : _metadataObjects) {
    const auto top = projectedPoint(pose, code.topObjectRelPos);
    const auto bottom = projectedPoint(pose, code.bottomObjectRelPos);
    if (!top || !bottom) continue;
    const auto type = code.isBarcode ? VisibleObjectData::ObjectType::barcode : VisibleObjectData::ObjectType::qrCode;
    visibleObjects[text] = VisibleObjectData::create({}, midpoint(*top, *bottom), pointDistance(*top, *bottom),
                                                     projectedAngle(*top, *bottom), type, std::nullopt);
  }
  return visibleObjects;
}

void PhysicalObjectsManager::replaceVisibleObjects(VisibleObjects visibleObjects) {
  const bool ran = _visibleObjectsMutex.write([&] {
    if (!VisibleObjectData::sameItems(visibleObjects, _visibleObjects)) _visibleObjects = visibleObjects;
  });
  if (!ran) return;
  if (const auto delegate = visibleObjectsDelegate()) delegate->visibleObjectsChanged(visibleObjects);
}

bool PhysicalObjectsManager::isEnteredSpot(const QString& objectId) const {
  std::lock_guard lock(_spotsMutex);
  return _passiveEnteredSpotIds.contains(objectId) || _activeEnteredSpotIds.contains(objectId);
}

// None: the activator must not be accepted at all.
std::optional<double> PhysicalObjectsManager::spotAcceptanceFactor(const std::optional<QString>& spotId) const {
  if (const auto exclusiveSpot = exclusiveSpotObjectId()) {
    if (spotId != *exclusiveSpot) return std::nullopt;
    return 0.9;
  }
  if (!spotId) return 0.0;
  if (!isEnteredSpot(*spotId)) return std::nullopt;
  return 0.75;
}

// Runs on the capture queue, so everything it knows of the models comes from the snapshot.
double PhysicalObjectsManager::acceptanceFactor(const std::optional<QString>& modelId) {
  if (!modelId || modelId->isEmpty()) return 0;
  const auto snapshot = recognitionSnapshot();
  const auto entry = snapshot->sights.find(*modelId);
  if (entry == snapshot->sights.end()) return 0;
  const auto& sight = entry->second;
  if (sight.object.expired() || !sight.isObjectEnabled) return 0;
  const auto pose = lastFrameViewInfo();
  if (!pose || !sight.passesPlayingFilter) return 0;
  const auto factor = spotAcceptanceFactor(sight.spotId);
  if (!factor) return 0;
  if (sight.acquisition)
    return std::max(*factor, pose->locationAcceptance(*sight.acquisition, areaLocation(sight.objectArea, 0)));
  return *factor;
}

void PhysicalObjectsManager::recordModelDetection(const QString& modelId, double quality, QPointF position,
                                                  double radius, double angle) {
  const auto snapshot = recognitionSnapshot();
  _detectedObjectsMutex.write([&] {
    const auto entry = snapshot->sights.find(modelId);
    if (entry == snapshot->sights.end()) return;
    const auto& sight = entry->second;
    const auto object = sight.object.lock();
    if (!object || !sight.isObjectEnabled) return;
    const auto pose = lastFrameViewInfo();
    if (!pose) return;
    const QDateTime time = now();
    if (const auto earlier = _detectedObjects.find(sight.objectId);
        earlier != _detectedObjects.end() && quality < earlier->second->currentQuality(time))
      return;
    if (const auto image = lastFrameImage()) offerBestSighting(sight.objectId, *image, quality, position, radius);
    double distance = focusedDistanceValue(*pose);
    if (sight.objectArea && pose->location) {
      const auto range =
          areaLocation(sight.objectArea, pose->location->altitude)->distanceRange(*pose->location, std::nullopt);
      if (range.min > 0) distance = range.value;
    }
    const auto positions = pose->relativePositions(position.x(), position.y(), radius, angle, distance);
    if (!positions) return;
    _detectedObjects[sight.objectId] =
        DetectedObjectData::create(object, modelId, time, quality, positions->first, positions->second);
  });
}

// Model changes belong to the main thread; the frame is implicitly shared, so handing it over copies nothing.
void PhysicalObjectsManager::offerBestSighting(const QString& objectId, const QImage& image, double quality,
                                               QPointF position, double radius) const {
  MainQueue::async([objectId, image, quality, position, radius] {
    if (const auto local = WorldLocalData::shared()->findOrCreateLocalObject(objectId))
      local->updateBestRecognition(image, quality, position.x(), position.y(), radius);
  });
}

void PhysicalObjectsManager::headingChanged() {
  const auto pose = DevicePositionManager::shared()->lastCameraView();
  const auto compassClass = accuracyClassOfHeading(pose->headingAccuracy);
  if (compassClass != _compassAccuracyClass) {
    _compassAccuracyClass = compassClass;
    if (const auto delegate = accuracyDelegate()) delegate->accuracyChanged();
  }
  if (visibleObjectsDelegate()) updateVisibleObjects();
  reorderModelRequests();
}

void PhysicalObjectsManager::locationChanged(const std::shared_ptr<ApproxLocation>& location) {
  takeLocation(location);
  if (const auto delegate = accuracyDelegate()) delegate->accuracyChanged();
}

void PhysicalObjectsManager::takeLocation(const std::shared_ptr<ApproxLocation>& location) {
  if (location) _locationAccuracyClass = accuracyClassOfLocation(*location);
  scheduleRefresh();
}

void PhysicalObjectsManager::beaconsChanged(const std::map<int, BeaconInfo>& beacons) {
  if (!nearObjectsDelegate()) return;
  if (!beaconReportNeedsRebuild(beacons)) return;
  _lastActiveBeaconIds.clear();
  for (const auto& entry : beacons) _lastActiveBeaconIds.insert(entry.first);
  _lastBeacons = beacons;
  scheduleRefresh();
}

// Besides a change of the beacon numbers, a beacon whose distance class changes or whose signal crosses a
// threshold the activators use changes what is near, so it rebuilds as well.
bool PhysicalObjectsManager::beaconReportNeedsRebuild(const std::map<int, BeaconInfo>& beacons) const {
  std::set<int> numbers;
  for (const auto& entry : beacons) numbers.insert(entry.first);
  if (numbers != _lastActiveBeaconIds) return true;
  for (const auto& [number, beacon] : beacons) {
    const auto last = _lastBeacons.find(number);
    if (last == _lastBeacons.end() || last->second.proximity != beacon.proximity) return true;
    for (const int threshold : _beaconThresholds) {
      if ((last->second.rssi >= threshold) != (beacon.rssi >= threshold)) return true;
    }
  }
  return false;
}

// A change within an object leaves the maps as they are but may change what the recogniser accepts. The playing
// filter and the groups decide which objects take part at all; a switch of the playing filter mostly concerns the
// objects of one group.
void PhysicalObjectsManager::objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                                           bool fromChild) {
  const std::shared_ptr<Observable> playingFilter = SettingsManager::shared()->playingFilter();
  if (observerId == settingsObserverId && observable == playingFilter)
    scheduleOnce(_isFilterRefreshScheduled, &PhysicalObjectsManager::refreshAfterFilterChange);
  else if (fromChild && observerId != settingsObserverId)
    scheduleRecognitionSnapshot();
  else if (observerId == serverObserverId || observerId == localObserverId)
    scheduleOnce(_isChangeRefreshScheduled, &PhysicalObjectsManager::refreshChangedObjects);
  else
    scheduleRefresh();
}

// Activator maps

// Whatever asks for the task meanwhile is taken in by its one run.
void PhysicalObjectsManager::scheduleOnce(std::atomic<bool>& isScheduled, void (PhysicalObjectsManager::*task)()) {
  if (isScheduled.exchange(true)) return;
  MainQueue::async([weakSelf = weak_from_this(), &isScheduled, task] {
    const auto self = weakSelf.lock();
    if (!self) return;
    isScheduled = false;
    (self.get()->*task)();
  });
}

void PhysicalObjectsManager::scheduleRefresh() {
  scheduleOnce(_isRefreshScheduled, &PhysicalObjectsManager::refreshActivators);
}

// A load replaces the playing filter and the groups, so every rebuild registers with the current ones.
void PhysicalObjectsManager::observeSettings() {
  const auto self = shared_from_this();
  SettingsManager::shared()->playingFilter()->addObserver(settingsObserverId, self);
  WorldServerData::shared()->groups()->addObserver(settingsObserverId, self);
  // Whose unpublished changes take part depends on who is signed in, whatever the memberships.
  SettingsManager::shared()->userData()->addObserver(settingsObserverId, self);
}

void PhysicalObjectsManager::scheduleRecognitionSnapshot() {
  scheduleOnce(_isSnapshotScheduled, &PhysicalObjectsManager::publishRecognitionSnapshot);
}

// Main thread. The objects of the sight map as they are now; the capture queue keeps the snapshot it holds until
// it asks again.
void PhysicalObjectsManager::publishRecognitionSnapshot() {
  const auto filter = SettingsManager::shared()->playingFilter();
  auto snapshot = std::make_shared<RecognitionSnapshot>();
  for (const auto& [modelId, objectId] : sightIdToObjectIdMap()) addSight(*snapshot, modelId, objectId, *filter);
  std::lock_guard lock(_snapshotMutex);
  _recognitionSnapshot = std::move(snapshot);
}

// Main thread. The sights of models that came since the last snapshot join it: nothing else changed, or a snapshot
// of everything would have been asked for.
void PhysicalObjectsManager::publishArrivedSights(const std::map<QString, QString>& arrived) {
  const auto filter = SettingsManager::shared()->playingFilter();
  auto snapshot = std::make_shared<RecognitionSnapshot>(*recognitionSnapshot());
  for (const auto& [modelId, objectId] : arrived) addSight(*snapshot, modelId, objectId, *filter);
  std::lock_guard lock(_snapshotMutex);
  _recognitionSnapshot = std::move(snapshot);
}

void PhysicalObjectsManager::addSight(RecognitionSnapshot& snapshot, const QString& modelId, const QString& objectId,
                                      const FilterData& filter) {
  const auto object = findObjectInWorlds(objectId);
  const auto activator = object ? object->ObjectData::findActivator(modelId) : nullptr;
  if (!activator) return;
  RecognitionSnapshot::Sight sight;
  sight.objectId = objectId;
  sight.object = object;
  sight.isObjectEnabled = object->isEnabled();
  const auto score = object->filterScore(filter, false).score;
  sight.passesPlayingFilter = !score || *score > 0;
  sight.spotId = activator->tagValue(ActivatorData::activationObjectIdKey);
  if (const auto acquisition = activator->acquisitionData()) sight.acquisition = AcquisitionInfo::create(*acquisition);
  sight.objectArea = object->locationArea(objectCoordsKey);
  snapshot.sights.insert_or_assign(modelId, std::move(sight));
}

void PhysicalObjectsManager::refreshActivators() {
  if (!MainQueue::isMainThread()) {
    scheduleRefresh();
    return;
  }
  observeSettings();
  _serverChangesSeen = WorldServerData::shared()->objectChanges().position();
  _localChangesSeen = WorldLocalData::shared()->objectChanges().position();
  const auto oldActivatorIds = std::exchange(_visualRecoActivatorIds, {});
  const auto oldObjectIds = std::exchange(_visualRecoObjectIds, {});
  _reachableSights.clear();
  _foreignCodeToObjectIdMap.clear();
  _ignoredForeignCodes.clear();
  _publicIdToObjectId.clear();
  _ignoredPublicIds.clear();
  _objectIdsByGroup.clear();
  _metObjects.clear();
  _publicIdHolders.clear();
  _foreignCodeHolders.clear();
  RebuildState state;
  state.oldPassiveSpotIds = passiveEnteredSpotIds();
  collectObjects(std::nullopt, state);
  finishRebuild(oldActivatorIds, oldObjectIds, state);
}

// The objects of a group switched in the playing filter, or objects that came or changed, are rebuilt alone, their
// parts in the maps as the last rebuild met them taken out first. A public id or code another object holds too
// decides by the walk's order, which only a rebuild of everything keeps; objects that came together may hold one among
// themselves. An object met before that the walk skips now leaves counts behind that only a rebuild of everything
// takes out.
void PhysicalObjectsManager::refreshActivatorsOfObjects(const std::vector<std::shared_ptr<ObjectData>>& metBefore,
                                                        const QSet<QString>& objectIds,
                                                        const QSet<QString>& newObjectIds) {
  std::vector<std::shared_ptr<ObjectData>> objects;
  for (const QString& objectId : objectIds) {
    const auto object = findObjectInWorlds(objectId);
    if (!object) continue;
    if (sharesPublicIdOrCode(*object, newObjectIds.contains(objectId) ? 0 : 1)) {
      refreshActivators();
      return;
    }
    objects.push_back(object);
  }
  const auto oldActivatorIds = _visualRecoActivatorIds;
  const auto oldObjectIds = _visualRecoObjectIds;
  const auto passiveSpotIds = passiveEnteredSpotIds();
  RebuildState state;
  state.isWhole = false;
  state.newObjectIds = newObjectIds;
  state.locationCodes = _enteredLocationCodes;
  state.nearObjects = _nearObjects;
  state.beaconThresholds = _beaconThresholds;
  for (const auto& object : metBefore) {
    forgetObject(*object, state);
    if (passiveSpotIds.contains(object->objectId())) state.oldPassiveSpotIds.insert(object->objectId());
  }
  collectObjects(objectIds, state);
  const bool isWalkOrderNeeded = std::any_of(objects.begin(), objects.end(),
                                             [this](const auto& object) { return sharesPublicIdOrCode(*object, 1); });
  const bool isMetObjectSkipped = std::any_of(metBefore.begin(), metBefore.end(), [&state](const auto& object) {
    return !state.metObjectIds.contains(object->objectId());
  });
  if (isWalkOrderNeeded || isMetObjectSkipped) {
    refreshActivators();
    return;
  }
  finishRebuild(oldActivatorIds, oldObjectIds, state);
  // The pictures and codes of other objects that name a spot entered or left wait for it.
  if (passiveEnteredSpotIds() != passiveSpotIds) scheduleRefresh();
}

void PhysicalObjectsManager::refreshAfterFilterChange() {
  // A rebuild of everything is on its way.
  if (_isRefreshScheduled) return;
  const auto decisions = playingFilterDecisions();
  if (!_playingFilterDecisions || decisions.common != _playingFilterDecisions->common) {
    refreshActivators();
    return;
  }
  QSet<QString> objectIds;
  for (const auto& [groupId, decision] : decisions.groups) {
    const auto earlier = _playingFilterDecisions->groups.find(groupId);
    if (earlier != _playingFilterDecisions->groups.end() && earlier->second == decision) continue;
    if (const auto members = _objectIdsByGroup.find(groupId); members != _objectIdsByGroup.end())
      objectIds.unite(members->second);
  }
  std::vector<std::shared_ptr<ObjectData>> metBefore;
  for (const QString& objectId : objectIds) {
    if (const auto object = findObjectInWorlds(objectId)) metBefore.push_back(object);
  }
  if (!objectIds.isEmpty()) refreshActivatorsOfObjects(metBefore, objectIds, {});
}

// A city's download brings many objects a second into a world of thousands, and the home makes a local copy of each
// child it shows: a rebuild of every object for each turn would hold the screens. Objects the last rebuild did not meet
// are rebuilt alone, and so are objects it met that are counted alike still, whose parts in the maps as it met them
// are taken out first. An object met that went, or whose copy as met went, and an object whose parents the playing
// filter asks for, which may decide for those below it, take a rebuild of everything.
void PhysicalObjectsManager::refreshChangedObjects() {
  // A rebuild of everything is on its way.
  if (_isRefreshScheduled) return;
  QSet<QString> objectIds;
  const auto collect = [&objectIds](const QString& objectId) { objectIds.insert(objectId); };
  const bool serverNamed = WorldServerData::shared()->objectChanges().forEachSince(_serverChangesSeen, collect);
  const bool localNamed = WorldLocalData::shared()->objectChanges().forEachSince(_localChangesSeen, collect);
  _serverChangesSeen = WorldServerData::shared()->objectChanges().position();
  _localChangesSeen = WorldLocalData::shared()->objectChanges().position();
  if (!serverNamed || !localNamed ||
      SettingsManager::shared()->playingFilter()->isFilterSet(FilterData::FilterType::parentObject)) {
    refreshActivators();
    return;
  }
  std::vector<std::shared_ptr<ObjectData>> metBefore;
  QSet<QString> newObjectIds;
  for (const QString& objectId : objectIds) {
    const auto met = _metObjects.find(objectId);
    if (met == _metObjects.end()) {
      newObjectIds.insert(objectId);
      continue;
    }
    const auto before = met->lock();
    const auto now = findObjectInWorlds(objectId);
    if (!before || !now || !countedAlike(*before, *now)) {
      refreshActivators();
      return;
    }
    metBefore.push_back(before);
  }
  if (!objectIds.isEmpty()) refreshActivatorsOfObjects(metBefore, objectIds, newObjectIds);
}

PhysicalObjectsManager::PlayingFilterDecisions PhysicalObjectsManager::playingFilterDecisions() const {
  const auto filter = SettingsManager::shared()->playingFilter();
  PlayingFilterDecisions decisions;
  for (const auto& entry : _objectIdsByGroup) {
    const QString& groupId = entry.first;
    QString decision = filter->isGroupEnabled(groupId) ? QStringLiteral("on") : QStringLiteral("off");
    filter->forEachGroupFlag(groupId, [&decision](const QString& flagId, FilterData::FilterState state) {
      decision += QLatin1Char(' ') + flagId + QLatin1Char('=') + FilterData::rawValue(state);
      return true;
    });
    decisions.groups.emplace(groupId, decision);
  }
  QJsonObject common;
  filter->makeFlattenedCopy()->encode(common, CodingContext::file());
  for (const char* perGroup : {"groupIds", "flagsFilter", "flagPresetIds"}) common.remove(QLatin1String(perGroup));
  decisions.common = QJsonDocument(common).toJson(QJsonDocument::Compact);
  return decisions;
}

bool PhysicalObjectsManager::sharesPublicIdOrCode(ObjectData& object, int ownHoldings) const {
  if (const auto publicId = object.tagValue(publicIdKey);
      publicId && _publicIdHolders.value(*publicId) > ownHoldings)
    return true;
  for (const auto& activatorId : object.activatorIds()) {
    const auto activator = object.findActivator(activatorId);
    const auto code = activator ? activator->tagValue(ActivatorData::foreignCodeKey) : std::nullopt;
    if (code && _foreignCodeHolders.value(foldedCode(*code)) > ownHoldings) return true;
  }
  return false;
}

// What the last rebuild took from the object, as the walk would not have met it.
void PhysicalObjectsManager::forgetObject(ObjectData& object, RebuildState& state) {
  const QString& objectId = object.objectId();
  if (const auto publicId = object.tagValue(publicIdKey)) {
    _ignoredPublicIds.remove(*publicId);
    if (const auto mapped = _publicIdToObjectId.find(*publicId);
        mapped != _publicIdToObjectId.end() && mapped->second == objectId)
      _publicIdToObjectId.erase(mapped);
  }
  for (const auto& activatorId : object.activatorIds()) {
    const auto activator = object.findActivator(activatorId);
    if (const auto code = activator ? activator->tagValue(ActivatorData::foreignCodeKey) : std::nullopt) {
      const QString folded = foldedCode(*code);
      _ignoredForeignCodes.remove(folded);
      if (const auto mapped = _foreignCodeToObjectIdMap.find(folded);
          mapped != _foreignCodeToObjectIdMap.end() && mapped->second.objectId == objectId)
        _foreignCodeToObjectIdMap.erase(mapped);
    }
    _reachableSights.erase(activatorId);
    _visualRecoActivatorIds.remove(activatorId);
    state.locationCodes.remove(objectId + activatorId);
  }
  _visualRecoObjectIds.remove(objectId);
  state.nearObjects.erase(objectId);
}

// Every object of both worlds, or those of the ids given, as the playing filter splits them.
void PhysicalObjectsManager::collectObjects(const std::optional<QSet<QString>>& objectIds, RebuildState& state) {
  const auto filter = SettingsManager::shared()->playingFilter();
  const WorldObjectBody objectRejected = [this, &state](const std::shared_ptr<ObjectData>& object) {
    countObject(object, state);
    if (const auto publicId = object->tagValue(publicIdKey)) _ignoredPublicIds.insert(*publicId);
  };
  const WorldActivatorBody activatorRejected = [this, &state](const std::shared_ptr<ActivatorData>& activator,
                                                              const std::shared_ptr<ObjectData>& object) {
    collectIgnoredCode(*activator, object->objectId(), state);
  };
  const WorldObjectBody objectAccepted = [this, &state](const std::shared_ptr<ObjectData>& object) {
    countObject(object, state);
    if (const auto publicId = object->tagValue(publicIdKey)) _publicIdToObjectId[*publicId] = object->objectId();
  };
  const WorldActivatorBody activatorAccepted = [this, &state](const std::shared_ptr<ActivatorData>& activator,
                                                              const std::shared_ptr<ObjectData>& object) {
    collectActivator(activator, object, state);
  };
  if (objectIds) {
    forEachActivatorInObjects(*objectIds, !filter->enabledOnly(), *filter, objectRejected, activatorRejected,
                              objectAccepted, activatorAccepted);
  } else {
    forEachActivatorInWorlds(!filter->enabledOnly(), *filter, objectRejected, activatorRejected, objectAccepted,
                             activatorAccepted);
  }
}

void PhysicalObjectsManager::countObject(const std::shared_ptr<ObjectData>& object, RebuildState& state) {
  const QString& objectId = object->objectId();
  _metObjects.insert(objectId, object);
  state.metObjectIds.insert(objectId);
  if (!countsObject(objectId, state)) return;
  _objectIdsByGroup[object->userGroupId().value_or(QString())].insert(objectId);
  if (const auto publicId = object->tagValue(publicIdKey)) ++_publicIdHolders[*publicId];
}

bool PhysicalObjectsManager::countsObject(const QString& objectId, const RebuildState& state) {
  return state.isWhole || state.newObjectIds.contains(objectId);
}

void PhysicalObjectsManager::finishRebuild(const QSet<QString>& oldActivatorIds, const QSet<QString>& oldObjectIds,
                                           RebuildState& state) {
  _enteredLocationCodes = state.locationCodes;
  _beaconThresholds = state.beaconThresholds;
  if (_visualRecoObjectIds != oldObjectIds) {
    _visibleObjectsMutex.sync([&] {
      for (const auto& objectId : oldObjectIds) {
        if (!_visualRecoObjectIds.contains(objectId)) _visibleObjects.erase(objectId);
      }
    });
  }
  // A model built on the model queue is mapped before the rebuild that judges it, which may find it no longer wanted.
  if (_visualRecoActivatorIds != oldActivatorIds || holdsUnusedModels()) removeUnusedModels();
  if (_visualRecoActivatorIds != oldActivatorIds) {
    if (const auto delegate = nearObjectsDelegate()) delegate->updateControls();
  }
  leaveExpiredActiveSpots();
  leavePassiveSpots(state.oldPassiveSpotIds);
  _modelRequests.reorder(modelRequestsVisitor());
  startModelBuilders();
  publishRecognitionSnapshot();
  if (!nearObjectsEqual(state.nearObjects, _nearObjects)) {
    _nearObjects = std::move(state.nearObjects);
    if (const auto delegate = nearObjectsDelegate()) delegate->nearObjectsChanged();
  }
  _playingFilterDecisions = playingFilterDecisions();
}

void PhysicalObjectsManager::collectActivator(const std::shared_ptr<ActivatorData>& activator,
                                              const std::shared_ptr<ObjectData>& object, RebuildState& state) {
  collectBeaconThresholds(*activator, state);
  switch (activator->activatorType()) {
    case ActivatorData::ActivatorType::sight:
      collectSightActivator(activator, *object);
      break;
    case ActivatorData::ActivatorType::code:
      collectCodeActivator(*activator, *object, state);
      break;
    case ActivatorData::ActivatorType::location:
      collectLocationActivator(*activator, *object, state);
      break;
    case ActivatorData::ActivatorType::direction:
      collectDirectionActivator(*activator, *object);
      break;
    case ActivatorData::ActivatorType::driveThru:
      break;
  }
}

void PhysicalObjectsManager::collectIgnoredCode(const ActivatorData& activator, const QString& objectId,
                                                const RebuildState& state) {
  if (activator.activatorType() != ActivatorData::ActivatorType::code) return;
  const auto code = activator.tagValue(ActivatorData::foreignCodeKey);
  if (!code) return;
  const QString folded = foldedCode(*code);
  _ignoredForeignCodes.insert(folded);
  if (countsObject(objectId, state)) ++_foreignCodeHolders[folded];
}

void PhysicalObjectsManager::collectSightActivator(const std::shared_ptr<ActivatorData>& activator,
                                                   const ObjectData& object) {
  if (!activator->acquisitionData()) return;
  if (!nearDistance(object, *activator, false, true)) return;
  const QString& activatorId = activator->activatorId();
  _reachableSights[activatorId] = object.objectId();
  if (!isModelHeld(activatorId)) {
    prepareModel(*activator, object);
    return;
  }
  _visualRecoObjectIds.insert(object.objectId());
  _visualRecoActivatorIds.insert(activatorId);
}

void PhysicalObjectsManager::collectCodeActivator(const ActivatorData& activator, const ObjectData& object,
                                                  const RebuildState& state) {
  const auto code = activator.tagValue(ActivatorData::foreignCodeKey);
  if (!code) return;
  const QString folded = foldedCode(*code);
  if (countsObject(object.objectId(), state)) ++_foreignCodeHolders[folded];
  if (!nearDistance(object, activator, false, true)) {
    _ignoredForeignCodes.insert(folded);
    return;
  }
  _foreignCodeToObjectIdMap[folded] = ActivatorInfo{object.objectId(), activator.activatorId()};
}

void PhysicalObjectsManager::collectLocationActivator(const ActivatorData& activator, const ObjectData& object,
                                                      RebuildState& state) {
  const QString key = object.objectId() + activator.activatorId();
  const auto distance = nearDistance(object, activator, true, !_enteredLocationCodes.contains(key));
  if (!distance || *distance < 0) return;
  if (object.tagValue(ObjectData::activationRoleTag) == backgroundRole) enterPassiveSpot(object.objectId(), state);
  auto& info = state.nearObjects[object.objectId()];
  if (info)
    info->addActivator(activator.activatorId(), *distance);
  else
    info = NearObjectInfo::create(activator.activatorId(), *distance);
  state.locationCodes.insert(key);
}

void PhysicalObjectsManager::collectDirectionActivator(const ActivatorData& activator, const ObjectData& object) {
  const auto area = object.locationArea(objectCoordsKey);
  if (!area || !nearDistance(object, activator, true, true)) return;
  const auto position = Vector3d::fromLatitudeLongitude(area->latitude, area->longitude, ApproxLocation::earthRadius);
  std::optional<Vector3d> onAxis;
  if (const auto acquisition = activator.acquisitionData()) onAxis = acquisition->closestPointOnOpticalAxis(position);
  _directionIdMap[activator.activatorId()] =
      DirectionInfo{object.objectId(), onAxis.value_or(position), onAxis.has_value()};
}

void PhysicalObjectsManager::enterPassiveSpot(const QString& objectId, RebuildState& state) {
  if (passiveEnteredSpotIds().contains(objectId)) {
    state.oldPassiveSpotIds.remove(objectId);
    return;
  }
  WorldLocalData::shared()->findOrCreateLocalObject(objectId);
  {
    std::lock_guard lock(_spotsMutex);
    _passiveEnteredSpotIds.insert(objectId);
  }
  const auto downloads = DownloadsManager::shared();
  downloads->priorityObjectsMap()[passiveSpotsKey + objectId] = DownloadsManager::PriorityObjectInfo::create(
      objectId, _passiveSpotPriority, DownloadsManager::DownloadMode::objectNormal);
  downloads->updateObjectLists();
}

// The recogniser lets go of the models after the frame it may be searching: the sight map no longer names them, so
// no frame accepts them meanwhile.
void PhysicalObjectsManager::removeUnusedModels() {
  QStringList removed;
  {
    std::lock_guard lock(_sightMapMutex);
    for (auto entry = _sightIdToObjectIdMap.begin(); entry != _sightIdToObjectIdMap.end();) {
      if (_visualRecoActivatorIds.contains(entry->first)) {
        ++entry;
        continue;
      }
      removed.append(entry->first);
      entry = _sightIdToObjectIdMap.erase(entry);
    }
  }
  if (removed.isEmpty()) return;
  for (const QString& activatorId : removed) Log::print(QStringLiteral("Removed model ") + activatorId);
  _modelStoreQueue->addOperations({BlockOperation::create([this, removed] {
    _modelDetectorMutex.sync([&] {
      for (const QString& activatorId : removed) ModelImageDetector::removeModel(activatorId);
    });
  })});
}

void PhysicalObjectsManager::leaveExpiredActiveSpots() {
  const QDateTime time = now();
  const auto downloads = DownloadsManager::shared();
  for (const auto& objectId : activeEnteredSpotIds()) {
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
    if (!local || !local->lastAccessTime() || local->lastAccessTime()->msecsTo(time) <= activeSpotLifetimeMs) continue;
    downloads->priorityObjectsMap().erase(activeSpotsKey + objectId);
    downloads->updateObjectLists();
    std::lock_guard lock(_spotsMutex);
    _activeEnteredSpotIds.remove(objectId);
  }
}

void PhysicalObjectsManager::leavePassiveSpots(const QSet<QString>& leftSpotIds) {
  const auto downloads = DownloadsManager::shared();
  for (const auto& objectId : leftSpotIds) {
    downloads->priorityObjectsMap().erase(passiveSpotsKey + objectId);
    downloads->updateObjectLists();
    std::lock_guard lock(_spotsMutex);
    _passiveEnteredSpotIds.remove(objectId);
  }
}

// The gate is strict when entering and loose when staying: a location is entered within its radius with an
// accuracy of at most twice the radius and left only when even the near edge of the accuracy circle is outside;
// a beacon is entered at its threshold and left only below the threshold minus the tolerance.
std::optional<int> PhysicalObjectsManager::nearDistance(const ObjectData& object, const ActivatorData& activator,
                                                        bool requireSignal, bool entering) const {
  if (!passesSpotRule(activator)) return std::nullopt;
  const auto pose = DevicePositionManager::shared()->lastCameraView();
  int evidence = 0;
  int distance = -1;
  if (activator.tagValue(ActivatorData::activationObjectIdKey)) {
    evidence = 1;
  } else if (const auto acquisition = activator.acquisitionData()) {
    if (!pose->isWithinReach(*acquisition, areaLocation(object.locationArea(objectCoordsKey), 0))) return std::nullopt;
    evidence = 1;
  }
  if (decimalInteger(activator.tagValue(ActivatorData::beaconIdKey))) {
    const auto proximity = matchingBeaconProximity(activator, entering);
    if (!proximity) return std::nullopt;
    distance = *proximity;
    evidence += 2;
  }
  if (const auto area = activator.locationArea(objectCoordsKey)) {
    if (!pose->location) return std::nullopt;
    const double d =
        GeodesicDistance::metres(pose->location->latitude, pose->location->longitude, area->latitude, area->longitude);
    const double accuracy = pose->location->horizontalAccuracy;
    if (d - accuracy > area->radius) return std::nullopt;
    const bool beaconMatched = evidence >= 2;
    if (entering && !beaconMatched && (d > area->radius || 2 * area->radius < accuracy)) return std::nullopt;
    distance = static_cast<int>(d);
    evidence += 1;
  }
  if (requireSignal && evidence == 0) return std::nullopt;
  return distance;
}

bool PhysicalObjectsManager::passesSpotRule(const ActivatorData& activator) const {
  const auto spotId = activator.tagValue(ActivatorData::activationObjectIdKey);
  if (const auto exclusiveSpot = exclusiveSpotObjectId())
    return spotId == *exclusiveSpot;
  return !spotId || isEnteredSpot(*spotId);
}

namespace {

struct BeaconRule {
  int first;
  int count;
  int enteringThreshold;
  int stayingThreshold;
};

std::optional<BeaconRule> beaconRule(const ActivatorData& activator) {
  const auto first = decimalInteger(activator.tagValue(ActivatorData::beaconIdKey));
  if (!first) return std::nullopt;
  const int threshold =
      decimalInteger(activator.tagValue(ActivatorData::beaconSignalKey)).value_or(defaultBeaconSignal);
  const int tolerance =
      decimalInteger(activator.tagValue(ActivatorData::beaconToleranceKey)).value_or(defaultBeaconTolerance);
  const auto count = decimalInteger(activator.tagValue(ActivatorData::beaconsCountKey));
  return BeaconRule{*first, !count || *count < 2 ? 1 : std::min(*count, maxBeaconsCount), threshold,
                    threshold - tolerance};
}

}  // namespace

std::optional<int> PhysicalObjectsManager::matchingBeaconProximity(const ActivatorData& activator,
                                                                   bool entering) const {
  const auto rule = beaconRule(activator);
  if (!rule) return std::nullopt;
  const int threshold = entering ? rule->enteringThreshold : rule->stayingThreshold;
  for (const auto& [number, beacon] : DevicePositionManager::shared()->activeBeacons()) {
    if (number >= rule->first && number < rule->first + rule->count && beacon.rssi >= threshold)
      return static_cast<int>(beacon.proximity);
  }
  return std::nullopt;
}

void PhysicalObjectsManager::collectBeaconThresholds(const ActivatorData& activator, RebuildState& state) const {
  if (const auto rule = beaconRule(activator)) {
    state.beaconThresholds.insert(rule->enteringThreshold);
    state.beaconThresholds.insert(rule->stayingThreshold);
  }
}

// Objects made from the camera add to the sight map on the capture queue.
bool PhysicalObjectsManager::isModelHeld(const QString& activatorId) const {
  std::lock_guard lock(_sightMapMutex);
  return _sightIdToObjectIdMap.count(activatorId) > 0;
}

bool PhysicalObjectsManager::holdsUnusedModels() const {
  std::lock_guard lock(_sightMapMutex);
  return std::any_of(_sightIdToObjectIdMap.begin(), _sightIdToObjectIdMap.end(),
                     [this](const auto& entry) { return !_visualRecoActivatorIds.contains(entry.first); });
}

void PhysicalObjectsManager::sightPictureArrived(const QString& activatorId) {
  if (!MainQueue::isMainThread()) {
    MainQueue::async([weakSelf = weak_from_this(), activatorId] {
      if (const auto self = weakSelf.lock()) self->sightPictureArrived(activatorId);
    });
    return;
  }
  _unusablePictureIds.remove(activatorId);
  // A first start brings a dozen pictures a second, and a rebuild of every object for each would hold the screens.
  // The last rebuild found within reach every picture that may be searched for now, its file here or not: only such a
  // picture needs its model, and any other waits for the rebuild that finds it within reach.
  const auto reachable = _reachableSights.find(activatorId);
  if (reachable == _reachableSights.end()) return;
  const auto object = findObjectInWorlds(reachable->second);
  const auto activator = object ? object->ObjectData::findActivator(activatorId) : nullptr;
  if (!activator) {
    scheduleRefresh();
    return;
  }
  if (isModelHeld(activatorId)) return;
  prepareModel(*activator, *object);
  startModelBuilders();
}

void PhysicalObjectsManager::prepareModel(const ActivatorData& activator, const ObjectData& object) {
  const QString& activatorId = activator.activatorId();
  if (_modelsInPreparation.contains(activatorId) || _unusablePictureIds.contains(activatorId)) return;
  const auto modelPath = ActivatorData::modelFileURL(activatorId);
  const auto picturePath = ActivatorData::sightImageURL(activatorId);
  // A picture still on its way is built once it has come.
  if (!modelPath || !picturePath || (!QFile::exists(*modelPath) && !QFile::exists(*picturePath))) return;
  _modelsInPreparation.insert(activatorId);
  const auto acquisition = activator.acquisitionData();
  const auto parent = object.tagValue(ObjectData::parentObjectIdTag);
  _modelRequests.add({activatorId, object.objectId(), acquisition->focusCenter, acquisition->focusRadius,
                      parent ? std::optional<QString>(parent->left(ObjectData::objectIdLength)) : std::nullopt,
                      acquisition, areaLocation(object.locationArea(objectCoordsKey), 0)});
  ++_unstartedModelRequests;
}

// Whichever builder comes first takes the request the visitor needs most then, so a slow picture holds up no other.
void PhysicalObjectsManager::startModelBuilders() {
  for (; _unstartedModelRequests > 0; --_unstartedModelRequests) {
    const auto& builder = _modelBuilders[_nextModelBuilder++ % _modelBuilders.size()];
    builder->addOperations({BlockOperation::create([this] { buildNextModel(); })});
  }
}

void PhysicalObjectsManager::reorderModelRequests() {
  if (!_modelRequests.isEmpty()) _modelRequests.reorder(modelRequestsVisitor());
}

ModelRequestQueue::Visitor PhysicalObjectsManager::modelRequestsVisitor() const {
  const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get();
  return {DevicePositionManager::shared()->lastCameraView(), preview ? preview->focusedObjectId() : std::nullopt};
}

std::vector<std::shared_ptr<OperationQueue>> PhysicalObjectsManager::modelQueues() const {
  auto queues = _modelBuilders;
  // Last, as the builders hand their models on to it.
  queues.push_back(_modelStoreQueue);
  return queues;
}

void PhysicalObjectsManager::waitForModelsInPreparation() {
  for (const auto& queue : modelQueues()) queue->waitUntilAllOperationsAreFinished();
}

// The operations reach the manager through a plain pointer: the destructor waits for them, and a weak one would make
// a builder the last owner now and then, which would then wait for itself.
PhysicalObjectsManager::~PhysicalObjectsManager() {
  _isEnding = true;
  for (const auto& queue : modelQueues()) queue->cancelAllOperations();
  waitForModelsInPreparation();
}

void PhysicalObjectsManager::buildNextModel() {
  // A builder on every core would otherwise take turns with the main thread: the screens come first, the training
  // takes what they leave over. Linux keeps nice values per thread.
  setpriority(PRIO_PROCESS, id_t(gettid()), modelBuilderNiceness);
  if (_isEnding) return;
  const auto request = _modelRequests.takeNext();
  if (!request) return;
  auto model = builtModel(*request);
  // Nobody waits for it any more; left running, it would race the end of the process and the library's teardown.
  if (_isEnding) return;
  _modelStoreQueue->addOperations(
      {BlockOperation::create([this, request = *request, model = std::move(model)] { storeModel(request, model); })});
}

std::optional<ModelImageDetector::PictureModel> PhysicalObjectsManager::builtModel(const ModelRequest& request) {
  const auto modelPath = ActivatorData::modelFileURL(request.activatorId);
  if (!modelPath) return std::nullopt;
  if (QFile::exists(*modelPath)) {
    auto model = ModelImageDetector::readModelFile(*modelPath);
    Log::print(QStringLiteral("Load model %1 returned %2").arg(request.activatorId, model ? "true" : "false"));
    if (model && ModelImageDetector::isSearchable(*model)) return model;
    // A damaged file has been set aside; the picture it was made from is most likely fine.
  }
  return trainedModel(request);
}

// A model that could not be saved (a full disk) is still searched for in this run; the next start trains it again.
std::optional<ModelImageDetector::PictureModel> PhysicalObjectsManager::trainedModel(const ModelRequest& request) {
  const auto picturePath = ActivatorData::sightImageURL(request.activatorId);
  if (!picturePath || !QFile::exists(*picturePath)) return std::nullopt;
  const QString& modelId = request.activatorId;
  auto model = ModelImageDetector::modelOfPictureFile(*picturePath, modelId, request.focusCenter, request.focusRadius);
  if (!model || !ModelImageDetector::isSearchable(*model)) {
    Log::print(QStringLiteral("Regenerate model %1 returned false").arg(modelId));
    return std::nullopt;
  }
  const bool saved = ModelImageDetector::writeModelFile(*ActivatorData::modelFileURL(modelId), *model, modelId);
  Log::print(QStringLiteral("Regenerate model %1 returned %2").arg(modelId, saved ? "true" : "false"));
  return model;
}

void PhysicalObjectsManager::storeModel(const ModelRequest& request,
                                        const std::optional<ModelImageDetector::PictureModel>& model) {
  if (_isEnding) return;
  if (model) _modelDetectorMutex.sync([&] { ModelImageDetector::addModel(request.activatorId, *model); });
  MainQueue::async([weakSelf = weak_from_this(), request, usable = model.has_value()] {
    if (const auto self = weakSelf.lock()) self->modelPrepared(request.activatorId, request.objectId, usable);
  });
}

void PhysicalObjectsManager::modelPrepared(const QString& activatorId, const QString& objectId, bool usable) {
  _modelsInPreparation.remove(activatorId);
  // Its files went with it before its model was written, which no one would remove afterwards.
  if (!isHeldInWorlds(objectId, activatorId)) {
    dropModelOfGoneActivator(activatorId, usable);
    return;
  }
  if (!usable) {
    _unusablePictureIds.insert(activatorId);
    return;
  }
  {
    std::lock_guard lock(_sightMapMutex);
    _sightIdToObjectIdMap[activatorId] = objectId;
  }
  const auto reachable = _reachableSights.find(activatorId);
  if (reachable == _reachableSights.end() || reachable->second != objectId) {
    // Asked for by an earlier rebuild: the next one judges it.
    scheduleRefresh();
    return;
  }
  // A first start brings hundreds of models in a few seconds; a rebuild of every object for each would hold the
  // screens. The last rebuild found the picture within reach, so it only joins the pictures searched for.
  if (_arrivedSightIds.isEmpty()) {
    MainQueue::asyncAfter(modelArrivalBatchTime, [weakSelf = weak_from_this()] {
      if (const auto self = weakSelf.lock()) self->takeArrivedModels();
    });
  }
  _arrivedSightIds.insert(activatorId);
}

void PhysicalObjectsManager::dropModelOfGoneActivator(const QString& activatorId, bool isStored) {
  Log::print(QStringLiteral("Dropped model ") + activatorId + QStringLiteral(": its activator went while it was built"));
  _modelStoreQueue->addOperations({BlockOperation::create([this, activatorId, isStored] {
    if (isStored) _modelDetectorMutex.sync([&] { ModelImageDetector::removeModel(activatorId); });
    if (const auto modelPath = ActivatorData::modelFileURL(activatorId)) FileStore::remove(*modelPath);
  })});
}

// A rebuild since may have found the pictures out of reach, or taken them already.
void PhysicalObjectsManager::takeArrivedModels() {
  std::map<QString, QString> taken;
  for (const QString& activatorId : std::exchange(_arrivedSightIds, {})) {
    const auto reachable = _reachableSights.find(activatorId);
    if (reachable == _reachableSights.end() || _visualRecoActivatorIds.contains(activatorId)) continue;
    _visualRecoActivatorIds.insert(activatorId);
    _visualRecoObjectIds.insert(reachable->second);
    taken.emplace(activatorId, reachable->second);
  }
  if (taken.empty()) return;
  publishArrivedSights(taken);
  if (const auto delegate = nearObjectsDelegate()) delegate->updateControls();
}

void PhysicalObjectsManager::enterActiveSpot(const QString& objectId) {
  WorldLocalData::shared()->findOrCreateLocalObject(objectId);
  {
    std::lock_guard lock(_spotsMutex);
    _activeEnteredSpotIds.insert(objectId);
  }
  const auto downloads = DownloadsManager::shared();
  downloads->priorityObjectsMap()[activeSpotsKey + objectId] = DownloadsManager::PriorityObjectInfo::create(
      objectId, _activeSpotPriority, DownloadsManager::DownloadMode::objectRecursive);
  downloads->updateObjectLists();
  scheduleRefresh();
}

// Scanned codes

void PhysicalObjectsManager::handleScannedCode(const QString& code) {
  if (!MainQueue::isMainThread()) {
    MainQueue::async([weakSelf = weak_from_this(), code] {
      if (const auto self = weakSelf.lock()) self->handleScannedCode(code);
    });
    return;
  }
  // Only the foreign-code lookup folds: public ids and command links go on as they were read.
  const QString folded = foldedCode(code);
  if (handleForeignCode(folded) || handlePublicLink(code) || handleCommandLink(code)) return;
  if (_ignoredForeignCodes.contains(folded)) return;
  if (const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get()) preview->requestObjectForCode(code);
}

// A code read again while the scan screen stays open is sensed, as a picture in the aim is: its object is focused, or
// looked up, again, and whatever waits after failed downloads keeps its wait. Commands and codes the server answers
// closed the screen at the first reading.
void PhysicalObjectsManager::handleSensedCode(const QString& code) {
  if (const auto target = foreignCodeTarget(foldedCode(code))) {
    focusObject(target->first, target->second, CodeReading::sensing);
    return;
  }
  const auto link = publicLinkOf(code);
  if (link && link->isSandboxCode == SettingsManager::shared()->isSandboxModeEnabled())
    openPublicId(link->publicId, CodeReading::sensing);
}

void PhysicalObjectsManager::focusObject(const QString& objectId, const std::optional<QString>& activatorId,
                                         CodeReading reading) const {
  const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get();
  if (!preview) return;
  if (reading == CodeReading::scan) {
    preview->focusScannedObject(objectId, activatorId);
  } else {
    preview->focusSensedObject(objectId, activatorId);
  }
}

bool PhysicalObjectsManager::handleForeignCode(const QString& foldedText) {
  const auto target = _foreignCodeToObjectIdMap.find(foldedText);
  if (target == _foreignCodeToObjectIdMap.end()) return false;
  focusObject(target->second.objectId, target->second.activatorId, CodeReading::scan);
  return true;
}

std::optional<PhysicalObjectsManager::PublicLink> PhysicalObjectsManager::publicLinkOf(const QString& text) {
  auto publicId = ServerCommunicationManager::publicCodeServers(text);
  const bool isSandboxCode = !publicId;
  if (!publicId) publicId = ServerCommunicationManager::publicSbCodeServers(text);
  if (!publicId || publicId->isEmpty()) return std::nullopt;
  return PublicLink{*publicId, isSandboxCode};
}

bool PhysicalObjectsManager::handlePublicLink(const QString& text) {
  const auto link = publicLinkOf(text);
  if (!link) return false;
  const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get();
  if (preview && preview->checkCodeServerMode(link->isSandboxCode)) openPublicId(link->publicId, CodeReading::scan);
  return true;
}

void PhysicalObjectsManager::openPublicId(const QString& publicId, CodeReading reading) {
  if (const auto objectId = objectIdForPublicId(publicId)) {
    focusObject(*objectId, std::nullopt, reading);
    return;
  }
  if (_ignoredPublicIds.contains(publicId)) return;
  // A scan is the visitor's act: a lookup that waits after failures is asked for at once, and so is what of its object
  // waits once it comes.
  if (reading == CodeReading::scan) DownloadsManager::shared()->askAgainForPublicId(publicId);
  DownloadsManager::shared()->setPriorityObject(
      activeObjectKey, publicId, DownloadsManager::DownloadMode::publicCode,
      [weakSelf = weak_from_this(), publicId, reading](const QString& objectId) {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->mapPublicId(publicId, objectId);
        self->focusObject(objectId, std::nullopt, reading);
      },
      0);
}

bool PhysicalObjectsManager::handleCommandLink(const QString& text) {
  const QStringList prefixes = commandLinkPrefixes();
  for (const auto& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    for (const auto& prefix : prefixes) {
      if (prefix.isEmpty() || !line.startsWith(prefix) || !sameOrigin(line, prefix)) continue;
      if (const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get()) preview->handleCommandCode(line);
      return true;
    }
  }
  return false;
}

const std::vector<PhysicalObjectsManager::LinkPrefixSetting>& PhysicalObjectsManager::commandLinkPrefixSettings() {
  static const std::vector<LinkPrefixSetting> settings{
      {QStringLiteral("GUIDE_ADMIN_LINK_PREFIX"), QStringLiteral("links/adminLinkPrefix"),
       [] { return ServerCommunicationManager::serverAddressFor(false); }},
      {QStringLiteral("GUIDE_SANDBOX_ADMIN_LINK_PREFIX"), QStringLiteral("links/sandboxAdminLinkPrefix"),
       [] { return ServerCommunicationManager::serverAddressFor(true); }},
      {QStringLiteral("GUIDE_PLAIN_ADMIN_LINK_PREFIX"), QStringLiteral("links/plainAdminLinkPrefix"),
       [] { return plainSiteLinkPrefix(QUrl(ServerCommunicationManager::serverAddressFor(false))); }},
      {QStringLiteral("GUIDE_PRODUCT_SITE_LINK_PREFIX"), QStringLiteral("links/productSiteLinkPrefix"), [] {
         return plainSiteLinkPrefix(QUrl(localizedString(QStringLiteral("homepageUrl"), QStringLiteral("Localizable"))));
       }}};
  return settings;
}

QStringList PhysicalObjectsManager::commandLinkPrefixes() {
  QStringList prefixes;
  for (const auto& setting : commandLinkPrefixSettings()) {
    QString prefix = qEnvironmentVariable(setting.environmentName.toUtf8().constData());
    if (prefix.isEmpty()) prefix = DefaultsStore::shared()->stringValue(setting.defaultsKey).value_or(QString());
    if (prefix.isEmpty()) prefix = setting.derived();
    prefixes.append(prefix);
  }
  return prefixes;
}

// Objects made from the camera

std::shared_ptr<ObjectLocalData> PhysicalObjectsManager::createObjectFromImage(
    const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose, bool* tooFewFeatures) {
  if (!SettingsManager::shared()->userData()->userId()) return nullptr;
  return trainCentrePicture(
      image, pose,
      [&](const QImage& picture, const QString& modelId, QPointF center, float radius) {
        return makeObjectWithSight(picture, modelId, pose, center, radius);
      },
      tooFewFeatures);
}

std::shared_ptr<ActivatorData> PhysicalObjectsManager::addActivatorFromImage(
    const QString& objectId, const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose,
    bool* tooFewFeatures) {
  QString trainedId;
  const auto object = trainCentrePicture(
      image, pose,
      [&](const QImage& picture, const QString& modelId, QPointF center, float radius) {
        trainedId = modelId;
        return addSightActivator(objectId, picture, modelId, pose, center, radius);
      },
      tooFewFeatures);
  return object ? object->findActivator(trainedId) : nullptr;
}

std::shared_ptr<ObjectLocalData> PhysicalObjectsManager::trainCentrePicture(const QImage& image,
                                                                            const std::shared_ptr<const CameraViewInfo>& pose,
                                                                            const SightAttacher& attach,
                                                                            bool* tooFewFeatures) {
  if (!pose || image.isNull()) return nullptr;
  const int side = std::min(image.width(), image.height());
  const QImage picture = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
  if (picture.isNull()) return nullptr;
  const QPointF center(picture.width() / 2.0, picture.height() / 2.0);
  const float radius = static_cast<float>(aimRadiusShare * std::min(picture.width(), picture.height()) *
                                          CameraManager::shared()->aimRelativeSize());
  const QString modelId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

  bool trained = false;
  const bool ran = _modelDetectorMutex.write([&] {
    trained = ModelImageDetector::trainModel(picture, modelId, center, radius);
    if (!trained) ModelImageDetector::removeModel(modelId);
  });
  if (tooFewFeatures) *tooFewFeatures = ran && !trained;
  if (!trained) return nullptr;
  // The activator is made on the main thread; the model stays out of the sight map until its object holds it, and
  // is in it before the rebuild that the new activator asks for, which would otherwise build the model again.
  std::shared_ptr<ObjectLocalData> object;
  MainQueue::sync([&] {
    object = attach(picture, modelId, center, radius);
    if (!object) return;
    std::lock_guard lock(_sightMapMutex);
    _sightIdToObjectIdMap[modelId] = object->objectId();
  });
  _modelDetectorMutex.sync([&] {
    if (!object) {
      ModelImageDetector::removeModel(modelId);
      return;
    }
    if (const auto modelPath = ActivatorData::modelFileURL(modelId))
      ModelImageDetector::saveModelToFile(*modelPath, modelId);
  });
  if (!object) return nullptr;
  // The recogniser may find the new picture in the very next frame.
  MainQueue::sync([this] { publishRecognitionSnapshot(); });
  Log::print(QStringLiteral("Trained model ") + modelId);
  return object;
}

std::shared_ptr<ActivatorLocalData> PhysicalObjectsManager::newSightActivator(
    const QImage& picture, const QString& modelId, const std::shared_ptr<const CameraViewInfo>& pose, QPointF center,
    float radius, const QString& creatorId) {
  setLastFrameViewInfo(pose);
  const auto activator = ActivatorLocalData::initSightActivator(modelId, *pose->acquisitionInfo(), picture, center.x(),
                                                                center.y(), radius);
  activator->setTagValue(TaggableData::creatorIdKey, creatorId);
  return activator;
}

std::shared_ptr<ObjectLocalData> PhysicalObjectsManager::addSightActivator(
    const QString& objectId, const QImage& picture, const QString& modelId,
    const std::shared_ptr<const CameraViewInfo>& pose, QPointF center, float radius) {
  const auto settings = SettingsManager::shared();
  const auto userId = settings->userData()->userId();
  const auto object = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  const auto rights = object ? object->currentUserRights() : nullptr;
  if (!userId || !settings->isEditingEnabled() || !rights || !rights->canExtend()) {
    Log::print(QStringLiteral("No picture added: the object is gone or may not be extended"));
    return nullptr;
  }
  if (!object->addNewActivator(newSightActivator(picture, modelId, pose, center, radius, *userId))) return nullptr;
  return object;
}

std::shared_ptr<ObjectLocalData> PhysicalObjectsManager::makeObjectWithSight(
    const QImage& picture, const QString& modelId, const std::shared_ptr<const CameraViewInfo>& pose, QPointF center,
    float radius) {
  const auto userId = SettingsManager::shared()->userData()->userId();
  if (!userId) return nullptr;
  const auto object = createOwnObject(ObjectData::ObjectClass::undefined, *userId);
  if (!object) return nullptr;
  const auto activator = newSightActivator(picture, modelId, pose, center, radius, *userId);
  if (const auto exclusiveSpot = exclusiveSpotObjectId())
    activator->setTagValue(ActivatorData::activationObjectIdKey, *exclusiveSpot);
  if (!object->addNewActivator(activator)) {
    WorldLocalData::shared()->removeObject(object->objectId());
    return nullptr;
  }
  object->updateBestRecognition(picture, 1.0, center.x(), center.y(), radius);
  return object;
}

std::shared_ptr<ObjectLocalData> PhysicalObjectsManager::createOwnObject(ObjectData::ObjectClass objectClass,
                                                                         const QString& creatorId) {
  const auto settings = SettingsManager::shared();
  if (settings->userData()->userId() != creatorId) return nullptr;
  const auto groupId = settings->defaultGroupIdForNewObjects();
  if (!groupId) return nullptr;
  const auto object = ObjectLocalData::create(objectClass);
  object->copyTags(*settings->recordingPresets());
  object->setTagValue(TaggableData::creatorIdKey, creatorId);
  object->setTagValue(ObjectData::userGroupIdTag, *groupId);
  WorldLocalData::shared()->addObject(object);
  return object;
}

// Fields

void PhysicalObjectsManager::setVisibleObjectsDelegate(const std::shared_ptr<VisibleObjectsDelegate>& delegate) {
  _visibleObjectsDelegate = delegate;
}

void PhysicalObjectsManager::setAccuracyDelegate(const std::shared_ptr<LocationAndCompassAccuracyDelegate>& delegate) {
  _accuracyDelegate = delegate;
}

void PhysicalObjectsManager::setNearObjectsDelegate(const std::shared_ptr<NearObjectsDelegate>& delegate) {
  _nearObjectsDelegate = delegate;
  const auto positions = DevicePositionManager::shared();
  positions->setDelegate(delegate ? shared_from_this() : nullptr);
  if (!delegate) return;
  // What the sensors reported while nobody listened went nowhere, and the beacons the position manager hears
  // already equal what it would report: the near objects are rebuilt from the location and the beacons of now.
  beaconsChanged(positions->activeBeacons());
  takeLocation(positions->lastCameraView()->location);
}

std::optional<QString> PhysicalObjectsManager::objectIdForPublicId(const QString& publicId) const {
  const auto entry = _publicIdToObjectId.find(publicId);
  return entry != _publicIdToObjectId.end() ? std::optional<QString>(entry->second) : std::nullopt;
}

void PhysicalObjectsManager::mapPublicId(const QString& publicId, const QString& objectId) {
  _publicIdToObjectId[publicId] = objectId;
}

std::optional<std::pair<QString, std::optional<QString>>> PhysicalObjectsManager::foreignCodeTarget(
    const QString& foldedText) const {
  const auto target = _foreignCodeToObjectIdMap.find(foldedText);
  if (target == _foreignCodeToObjectIdMap.end()) return std::nullopt;
  return std::make_pair(target->second.objectId, target->second.activatorId);
}

QSet<QString> PhysicalObjectsManager::passiveEnteredSpotIds() const {
  std::lock_guard lock(_spotsMutex);
  return _passiveEnteredSpotIds;
}

QSet<QString> PhysicalObjectsManager::activeEnteredSpotIds() const {
  std::lock_guard lock(_spotsMutex);
  return _activeEnteredSpotIds;
}

std::map<QString, QString> PhysicalObjectsManager::sightIdToObjectIdMap() const {
  std::lock_guard lock(_sightMapMutex);
  return _sightIdToObjectIdMap;
}

std::shared_ptr<const RecognitionSnapshot> PhysicalObjectsManager::recognitionSnapshot() const {
  std::lock_guard lock(_snapshotMutex);
  return _recognitionSnapshot;
}

PhysicalObjectsManager::VisibleObjects PhysicalObjectsManager::visibleObjects() const {
  VisibleObjects copy;
  _visibleObjectsMutex.read([&] { copy = _visibleObjects; });
  return copy;
}

std::map<QString, std::shared_ptr<DetectedObjectData>> PhysicalObjectsManager::detectedObjects() const {
  std::map<QString, std::shared_ptr<DetectedObjectData>> copy;
  _detectedObjectsMutex.read([&] { copy = _detectedObjects; });
  return copy;
}

std::map<QString, DetectedCode> PhysicalObjectsManager::metadataObjects() const {
  std::map<QString, DetectedCode> copy;
  _detectedObjectsMutex.read([&] { copy = _metadataObjects; });
  return copy;
}

std::optional<QImage> PhysicalObjectsManager::lastFrameImage() const {
  std::lock_guard lock(_frameMutex);
  return _lastFrameImage;
}

void PhysicalObjectsManager::setLastFrameImage(std::optional<QImage> image) {
  std::lock_guard lock(_frameMutex);
  _lastFrameImage = std::move(image);
}

std::shared_ptr<const CameraViewInfo> PhysicalObjectsManager::lastFrameViewInfo() const {
  std::lock_guard lock(_frameMutex);
  return _lastFrameViewInfo;
}

void PhysicalObjectsManager::setLastFrameViewInfo(std::shared_ptr<const CameraViewInfo> pose) {
  std::lock_guard lock(_frameMutex);
  _lastFrameViewInfo = std::move(pose);
}
