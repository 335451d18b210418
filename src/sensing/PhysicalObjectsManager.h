#pragma once

#include "core/Mutex.h"
#include "core/Observable.h"
#include "core/Vector3d.h"
#include "model/ObjectData.h"
#include "platform/app/OperationQueue.h"
#include "sensing/BeaconInfo.h"
#include "platform/capture/MachineReadableCode.h"
#include "sensing/DetectedCode.h"
#include "sensing/DevicePositionDelegate.h"
#include "sensing/ModelRequest.h"
#include "sensing/ModelRequestQueue.h"
#include "sensing/RecognitionSnapshot.h"
#include "sensing/recognition/FoundModelsConsumer.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class ActivatorData;
class ActivatorLocalData;
class ApproxLocation;
class CameraViewInfo;
class DetectedObjectData;
class LocationAndCompassAccuracyDelegate;
class NearObjectsDelegate;
class ObjectLocalData;
class VisibleObjectData;
class VisibleObjectsDelegate;

// Turns recognitions, codes, beacons and locations into detected, visible, near and active objects.
//
// Threads: the recogniser's callbacks and the camera screen's frame analysis run on the capture queue; everything
// else runs on the main thread, and callers on other threads are handed over to it. The callbacks learn about
// objects, tags, the playing filter and the groups only from a recognition snapshot, which the main thread
// replaces whole after every change of them; the entered spots and the frame are guarded. The recogniser's model
// store is guarded by the model-detector lock, which is always taken before the detected-objects lock and the sight
// map's lock. A detection or a training holds the model-detector lock for a long while, so the main thread never
// takes it: it changes the store through the model queues and keeps to the sight map, whose lock is held only for
// short looks.
class PhysicalObjectsManager : public FoundModelsConsumer,
                               public DevicePositionDelegate,
                               public Observer,
                               public std::enable_shared_from_this<PhysicalObjectsManager> {
 public:
  enum class AccuracyClass { none, poor, active, precise };

  // One near object: its near activators with their distances (whole metres for a location area, else the
  // beacon's proximity class).
  class NearObjectInfo {
   public:
    static std::shared_ptr<NearObjectInfo> create(const QString& activatorId, int distance) {
      return std::shared_ptr<NearObjectInfo>(new NearObjectInfo(activatorId, distance));
    }
    void addActivator(const QString& activatorId, int distance);
    bool operator==(const NearObjectInfo& other) const { return activatorIds == other.activatorIds; }

    std::map<QString, int> activatorIds;
    int minDistance;

   private:
    NearObjectInfo(const QString& activatorId, int distance)
        : activatorIds{{activatorId, distance}}, minDistance(distance) {}
  };

  using VisibleObjects = std::map<QString, std::shared_ptr<VisibleObjectData>>;
  using NearObjects = std::map<QString, std::shared_ptr<NearObjectInfo>>;
  using Clock = std::function<QDateTime()>;

  static inline const QString serverObserverId = QStringLiteral("ServerObjectsManager");
  static inline const QString localObserverId = QStringLiteral("LocalObjectsManager");
  // Under this id the manager watches the playing filter and the groups.
  static inline const QString settingsObserverId = QStringLiteral("PhysicalObjectsManager");
  static inline const QString passiveSpotsKey = QStringLiteral("PassiveSpots");
  static inline const QString activeSpotsKey = QStringLiteral("ActiveSpots");
  static inline const QString activeObjectKey = QStringLiteral("ActiveObject");
  // Lines of a scanned code that begin with one of these (in this order) and name the same scheme, host and port
  // are command links. Each is read from the environment, else from the user defaults, else it follows the configured
  // hosts: the admin web host (as the guide reaches it, and with the plain scheme), the sandbox's admin web host and
  // the product's web site, so that the links the guide makes itself open what they name.
  struct LinkPrefixSetting {
    QString environmentName;
    QString defaultsKey;
    QString (*derived)();
  };
  static const std::vector<LinkPrefixSetting>& commandLinkPrefixSettings();
  static QStringList commandLinkPrefixes();

  static std::shared_ptr<PhysicalObjectsManager> shared();
  static std::shared_ptr<PhysicalObjectsManager> create();
  // The worlds hold the manager weakly, so a manager that goes away leaves nothing to unregister. The models still
  // waiting to be built are dropped and those being built end before it goes.
  ~PhysicalObjectsManager() override;
  // Returns once the picture models being built have been built and stored: whoever clears the recogniser's models
  // behind the manager's back (a test between its cases) must not race them.
  void waitForModelsInPreparation();
  PhysicalObjectsManager(const PhysicalObjectsManager&) = delete;
  PhysicalObjectsManager& operator=(const PhysicalObjectsManager&) = delete;

  static AccuracyClass accuracyClassOfHeading(double headingAccuracy);
  static AccuracyClass accuracyClassOfLocation(const ApproxLocation& location);
  // Diacritic-insensitive, case-keeping, locale-free.
  static QString foldedCode(const QString& code);

  // Camera side

  // The codes of one report of the capture session, on the main thread; corners in normalised landscape
  // coordinates (x along the portrait frame's height, y from its right edge to its left), each 0 to 1.
  virtual void updateDetectedCodes(const std::vector<MachineReadableCode>& codes);
  // The code reader's corners are frame pixels; the report above wants them normalised.
  static std::vector<MachineReadableCode> normalisedLandscapeCodes(std::vector<MachineReadableCode> codes,
                                                                   QSizeF frameSize);
  // Fades the sightings, projects the live ones with the current pose and hands the map to the delegate.
  void updateVisibleObjects();
  // A new look through the camera starts from nothing seen: the pictures and codes seen before it, and what was
  // visible of them, are dropped.
  void forgetSightings();
  // 0 to 1: how readily the recogniser may accept the model now.
  double acceptanceFactor(const std::optional<QString>& modelId);
  void recordModelDetection(const QString& modelId, double quality, QPointF position, double radius, double angle);

  double getAcceptanceFactor(const QString& modelId) override { return acceptanceFactor(modelId); }
  void onModelFound(const QString& modelId, double quality, QPointF position, double radius, double angle) override {
    recordModelDetection(modelId, quality, position, radius, angle);
  }

  void headingChanged() override;
  void locationChanged(const std::shared_ptr<ApproxLocation>& location) override;
  void beaconsChanged(const std::map<int, BeaconInfo>& beacons) override;

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

  // Objects made from the camera; runs on the capture queue. A frame whose centre has too few features to be
  // recognised makes nothing, and says so through the flag when one is given.
  virtual std::shared_ptr<ObjectLocalData> createObjectFromImage(const QImage& image,
                                                                 const std::shared_ptr<const CameraViewInfo>& pose,
                                                                 bool* tooFewFeatures = nullptr);
  // The centre of the frame as a new trained picture of one of the user's own objects, searched for from the
  // next frame on; none when the user may not extend the object, or when the centre has too few features. Runs on
  // the capture queue.
  std::shared_ptr<ActivatorData> addActivatorFromImage(const QString& objectId, const QImage& image,
                                                       const std::shared_ptr<const CameraViewInfo>& pose,
                                                       bool* tooFewFeatures = nullptr);

  // Activator maps, near objects and spots

  // Runs on the main thread; a caller elsewhere schedules it there. A picture whose model the recogniser does not
  // hold yet has it built on the model queue and is searched for from the rebuild that follows.
  virtual void refreshActivators();
  // A trained picture's file has come (or come anew): it is searched for within moments, not at some later rebuild.
  void sightPictureArrived(const QString& activatorId);
  // Main thread: the visitor turned to another object, or the camera to other pictures; those of them still waiting
  // for their models are built first.
  void reorderModelRequests();
  // Main thread: the picture's model was built and has too few features to be ever recognised.
  bool isUnusablePicture(const QString& activatorId) const { return _unusablePictureIds.contains(activatorId); }
  void enterActiveSpot(const QString& objectId);

  // What a scanned code means: a foreign code, a public short link, a command link or an unknown code.
  virtual void handleScannedCode(const QString& code);
  // A code the scan screen reads again while it stays open; main thread.
  void handleSensedCode(const QString& code);
  std::shared_ptr<ObjectLocalData> createOwnObject(ObjectData::ObjectClass objectClass, const QString& creatorId);

  // Fields

  std::shared_ptr<VisibleObjectsDelegate> visibleObjectsDelegate() const { return _visibleObjectsDelegate.lock(); }
  void setVisibleObjectsDelegate(const std::shared_ptr<VisibleObjectsDelegate>& delegate);
  std::shared_ptr<LocationAndCompassAccuracyDelegate> accuracyDelegate() const { return _accuracyDelegate.lock(); }
  void setAccuracyDelegate(const std::shared_ptr<LocationAndCompassAccuracyDelegate>& delegate);
  std::shared_ptr<NearObjectsDelegate> nearObjectsDelegate() const { return _nearObjectsDelegate.lock(); }
  // Heading, location and beacon reports reach the manager only while a near-objects delegate is set; a delegate
  // set again has the near objects rebuilt from where the device is now.
  void setNearObjectsDelegate(const std::shared_ptr<NearObjectsDelegate>& delegate);

  const NearObjects& nearObjects() const { return _nearObjects; }
  double maxZoomFactor() const { return _maxZoomFactor; }
  const QSet<QString>& visualRecoObjectIds() const { return _visualRecoObjectIds; }
  const QSet<QString>& visualRecoActivatorIds() const { return _visualRecoActivatorIds; }
  AccuracyClass locationAccuracyClass() const { return _locationAccuracyClass; }
  AccuracyClass compassAccuracyClass() const { return _compassAccuracyClass; }

  // Main thread.
  std::optional<QString> objectIdForPublicId(const QString& publicId) const;
  void mapPublicId(const QString& publicId, const QString& objectId);
  const QSet<QString>& ignoredPublicIds() const { return _ignoredPublicIds; }
  const QSet<QString>& ignoredForeignCodes() const { return _ignoredForeignCodes; }
  // The object and code activator a folded foreign code opens.
  std::optional<std::pair<QString, std::optional<QString>>> foreignCodeTarget(const QString& foldedCode) const;

  // Any thread.
  QSet<QString> passiveEnteredSpotIds() const;
  QSet<QString> activeEnteredSpotIds() const;
  std::map<QString, QString> sightIdToObjectIdMap() const;
  std::shared_ptr<const RecognitionSnapshot> recognitionSnapshot() const;
  // A copy taken in a read section; empty when the lock timed out.
  VisibleObjects visibleObjects() const;
  std::map<QString, std::shared_ptr<DetectedObjectData>> detectedObjects() const;
  std::map<QString, DetectedCode> metadataObjects() const;

  // The frame analysis of the camera screens: the frame and its pose, set around a detection run that holds a
  // read section of the model-detector lock.
  std::optional<QImage> lastFrameImage() const;
  void setLastFrameImage(std::optional<QImage> image);
  std::shared_ptr<const CameraViewInfo> lastFrameViewInfo() const;
  void setLastFrameViewInfo(std::shared_ptr<const CameraViewInfo> pose);
  Mutex& modelDetectorMutex() { return _modelDetectorMutex; }

  void setClock(Clock clock) { _clock = std::move(clock); }

 protected:
  PhysicalObjectsManager();
  // Registers with both worlds and installs the capture session's hooks; run once, right after construction.
  void connectSources();

 private:
  struct DirectionInfo {
    QString objectId;
    Vector3d objectAbsPos;
    bool isAttitudeKnown = false;
  };
  struct ActivatorInfo {
    QString objectId;
    std::optional<QString> activatorId;
  };
  // What one rebuild collects before it is compared with the state it replaces.
  struct RebuildState;
  // What the playing filter decides an object by: for each group of the objects held whether it is on and the states
  // of its content flags, and as one text everything else it decides by, which concerns every object alike.
  struct PlayingFilterDecisions {
    std::map<QString, QString> groups;
    QByteArray common;
  };

  QDateTime now() const { return _clock ? _clock() : QDateTime::currentDateTimeUtc(); }
  // Classes the location and has the near objects rebuilt from it.
  void takeLocation(const std::shared_ptr<ApproxLocation>& location);
  bool isEnteredSpot(const QString& objectId) const;
  std::optional<double> spotAcceptanceFactor(const std::optional<QString>& spotId) const;
  void offerBestSighting(const QString& objectId, const QImage& image, double quality, QPointF position,
                         double radius) const;
  std::optional<QPointF> projectedPoint(const CameraViewInfo& pose, const Vector3d& relativePosition) const;
  VisibleObjects projectSightings(const CameraViewInfo& pose);
  void removeStaleSightings();
  void replaceVisibleObjects(VisibleObjects visibleObjects);

  void scheduleOnce(std::atomic<bool>& isScheduled, void (PhysicalObjectsManager::*task)());
  void scheduleRefresh();
  void observeSettings();
  void scheduleRecognitionSnapshot();
  void publishRecognitionSnapshot();
  void publishArrivedSights(const std::map<QString, QString>& arrived);
  static void addSight(RecognitionSnapshot& snapshot, const QString& modelId, const QString& objectId,
                       const FilterData& filter);
  // Main thread. After a change of the playing filter: the objects of the groups whose decisions changed, or all of
  // them when more changed.
  void refreshAfterFilterChange();
  void refreshActivatorsOfObjects(const std::vector<std::shared_ptr<ObjectData>>& metBefore,
                                  const QSet<QString>& objectIds, const QSet<QString>& newObjectIds);
  // Main thread. After objects of the worlds came, changed or went: those alone where the counts allow, or all.
  void refreshChangedObjects();
  PlayingFilterDecisions playingFilterDecisions() const;
  // Whether more than the object's own holdings of its public id or a code of it were counted.
  bool sharesPublicIdOrCode(ObjectData& object, int ownHoldings) const;
  void forgetObject(ObjectData& object, RebuildState& state);
  // Notes the object met. A rebuild of everything, and one of objects not met before, counts the groups' objects, the
  // public ids' and the codes' holders.
  void countObject(const std::shared_ptr<ObjectData>& object, RebuildState& state);
  static bool countsObject(const QString& objectId, const RebuildState& state);
  void collectObjects(const std::optional<QSet<QString>>& objectIds, RebuildState& state);
  void finishRebuild(const QSet<QString>& oldActivatorIds, const QSet<QString>& oldObjectIds, RebuildState& state);
  void collectActivator(const std::shared_ptr<ActivatorData>& activator, const std::shared_ptr<ObjectData>& object,
                        RebuildState& state);
  void collectIgnoredCode(const ActivatorData& activator, const QString& objectId, const RebuildState& state);
  void collectSightActivator(const std::shared_ptr<ActivatorData>& activator, const ObjectData& object);
  void collectCodeActivator(const ActivatorData& activator, const ObjectData& object, const RebuildState& state);
  void collectLocationActivator(const ActivatorData& activator, const ObjectData& object, RebuildState& state);
  void collectDirectionActivator(const ActivatorData& activator, const ObjectData& object);
  void enterPassiveSpot(const QString& objectId, RebuildState& state);
  void removeUnusedModels();
  void leaveExpiredActiveSpots();
  void leavePassiveSpots(const QSet<QString>& leftSpotIds);
  std::optional<int> nearDistance(const ObjectData& object, const ActivatorData& activator, bool requireSignal,
                                  bool entering) const;
  bool passesSpotRule(const ActivatorData& activator) const;
  std::optional<int> matchingBeaconProximity(const ActivatorData& activator, bool entering) const;
  void collectBeaconThresholds(const ActivatorData& activator, RebuildState& state) const;
  bool beaconReportNeedsRebuild(const std::map<int, BeaconInfo>& beacons) const;
  // Main thread: queues the model of a recognisable picture for the model builders unless it is on its way already or
  // cannot be built from what is on disk.
  void prepareModel(const ActivatorData& activator, const ObjectData& object);
  // Main thread: a builder's turn for each model queued since the last call.
  void startModelBuilders();
  // Main thread: where the visitor is and what the visitor looks at, which decide the order the models are built in.
  ModelRequestQueue::Visitor modelRequestsVisitor() const;
  // A model builder: builds the model the visitor needs most, if any, and hands it to the store queue.
  void buildNextModel();
  // The picture's model, read from its file or trained anew from its picture (and saved); none when the picture has
  // none that can be searched for. Touches neither the store nor the manager's state.
  static std::optional<ModelImageDetector::PictureModel> builtModel(const ModelRequest& request);
  static std::optional<ModelImageDetector::PictureModel> trainedModel(const ModelRequest& request);
  // Store queue: the built model into the recogniser's store, then the verdict to the main thread.
  void storeModel(const ModelRequest& request, const std::optional<ModelImageDetector::PictureModel>& model);
  void modelPrepared(const QString& activatorId, const QString& objectId, bool usable);
  // A model built for a picture whose activator went meanwhile leaves neither the store nor a file behind.
  void dropModelOfGoneActivator(const QString& activatorId, bool isStored);
  void takeArrivedModels();
  bool isModelHeld(const QString& activatorId) const;
  bool holdsUnusedModels() const;
  std::vector<std::shared_ptr<OperationQueue>> modelQueues() const;

  // A scan is the visitor's act; a code read again is sensing.
  enum class CodeReading { scan, sensing };
  struct PublicLink {
    QString publicId;
    bool isSandboxCode;
  };
  void focusObject(const QString& objectId, const std::optional<QString>& activatorId, CodeReading reading) const;
  bool handleForeignCode(const QString& foldedText);
  static std::optional<PublicLink> publicLinkOf(const QString& text);
  bool handlePublicLink(const QString& text);
  // Focuses the public id's object, or has it looked up and focused once it is here.
  void openPublicId(const QString& publicId, CodeReading reading);
  bool handleCommandLink(const QString& text);
  // A picture of the frame as the user's activator; the frame's pose becomes the last one seen.
  std::shared_ptr<ActivatorLocalData> newSightActivator(const QImage& picture, const QString& modelId,
                                                        const std::shared_ptr<const CameraViewInfo>& pose,
                                                        QPointF center, float radius, const QString& creatorId);
  std::shared_ptr<ObjectLocalData> makeObjectWithSight(const QImage& picture, const QString& modelId,
                                                       const std::shared_ptr<const CameraViewInfo>& pose,
                                                       QPointF center, float radius);
  std::shared_ptr<ObjectLocalData> addSightActivator(const QString& objectId, const QImage& picture,
                                                     const QString& modelId,
                                                     const std::shared_ptr<const CameraViewInfo>& pose, QPointF center,
                                                     float radius);
  // On the main thread: the object that now holds a sight activator under the model id, or none.
  using SightAttacher =
      std::function<std::shared_ptr<ObjectLocalData>(const QImage&, const QString& modelId, QPointF, float)>;
  // Trains the centre square of the frame under a new model id; the model is kept, saved and mapped to the
  // object when the attacher made an activator of it, and dropped otherwise.
  std::shared_ptr<ObjectLocalData> trainCentrePicture(const QImage& image,
                                                      const std::shared_ptr<const CameraViewInfo>& pose,
                                                      const SightAttacher& attach, bool* tooFewFeatures);

  std::weak_ptr<VisibleObjectsDelegate> _visibleObjectsDelegate;
  std::weak_ptr<LocationAndCompassAccuracyDelegate> _accuracyDelegate;
  std::weak_ptr<NearObjectsDelegate> _nearObjectsDelegate;
  NearObjects _nearObjects;
  double _maxZoomFactor = 1.0;
  QSet<QString> _visualRecoObjectIds;
  QSet<QString> _visualRecoActivatorIds;
  AccuracyClass _locationAccuracyClass = AccuracyClass::none;
  AccuracyClass _compassAccuracyClass = AccuracyClass::none;
  std::map<QString, QString> _publicIdToObjectId;
  QSet<QString> _enteredLocationCodes;
  QSet<QString> _passiveEnteredSpotIds;
  QSet<QString> _activeEnteredSpotIds;
  QSet<QString> _ignoredPublicIds;
  VisibleObjects _visibleObjects;
  std::map<QString, std::shared_ptr<DetectedObjectData>> _detectedObjects;
  std::map<QString, DetectedCode> _metadataObjects;
  std::optional<QImage> _lastFrameImage;
  std::shared_ptr<const CameraViewInfo> _lastFrameViewInfo;
  std::map<QString, QString> _sightIdToObjectIdMap;
  std::map<QString, DirectionInfo> _directionIdMap;
  std::map<QString, ActivatorInfo> _foreignCodeToObjectIdMap;
  QSet<QString> _ignoredForeignCodes;
  std::set<int> _lastActiveBeaconIds;
  mutable Mutex _detectedObjectsMutex;
  mutable Mutex _visibleObjectsMutex;
  mutable Mutex _modelDetectorMutex;
  mutable std::mutex _sightMapMutex;
  const double _passiveSpotPriority = 205;
  const double _activeSpotPriority = 210;

  // The entered spots are read by the recogniser's callbacks on the capture queue.
  mutable std::mutex _spotsMutex;
  // The frame and its pose are written by the camera screen on the capture queue.
  mutable std::mutex _frameMutex;
  std::atomic<bool> _isRefreshScheduled = false;
  mutable std::mutex _snapshotMutex;
  std::shared_ptr<const RecognitionSnapshot> _recognitionSnapshot = std::make_shared<const RecognitionSnapshot>();
  std::atomic<bool> _isSnapshotScheduled = false;
  // The signals of the last beacon report acted upon, and the beacon thresholds the last rebuild used.
  std::map<int, BeaconInfo> _lastBeacons;
  std::set<int> _beaconThresholds;
  Clock _clock;
  // Loading a model file, and training a picture even more so, would hold the screens. A first start trains every
  // picture of a museum, so there is a builder for each core, each taking the picture the visitor needs most.
  const std::vector<std::shared_ptr<OperationQueue>> _modelBuilders;
  ModelRequestQueue _modelRequests;
  std::size_t _nextModelBuilder = 0;
  // Main thread. Requests queued that no builder's turn has been asked for yet.
  int _unstartedModelRequests = 0;
  // Changes of the recogniser's store, in the order they were decided: the removal of a model must not overtake the
  // model built for the same picture after it.
  const std::shared_ptr<OperationQueue> _modelStoreQueue = OperationQueue::create();
  std::atomic<bool> _isEnding = false;
  // Main thread. Pictures whose model is being built, and those that have none that can be searched for: these are
  // tried again only when their picture comes anew, not at every location fix.
  QSet<QString> _modelsInPreparation;
  QSet<QString> _unusablePictureIds;
  // Main thread. The pictures the last rebuild found within reach, with their objects, whether their models are held
  // or not; and those whose models came since and are yet to be searched for.
  std::map<QString, QString> _reachableSights;
  QSet<QString> _arrivedSightIds;
  // Main thread. As the last rebuild of everything walked them: the objects of each group, and how many objects hold
  // each public id and activators each code. What the playing filter decided by at the last rebuild.
  std::map<QString, QSet<QString>> _objectIdsByGroup;
  // Main thread. Each object as the rebuilds last met it, to take out what they took from it.
  QHash<QString, std::weak_ptr<ObjectData>> _metObjects;
  QHash<QString, int> _publicIdHolders;
  QHash<QString, int> _foreignCodeHolders;
  std::optional<PlayingFilterDecisions> _playingFilterDecisions;
  std::atomic<bool> _isFilterRefreshScheduled = false;
  // Main thread. How far the last rebuild read the worlds' change journals.
  qint64 _serverChangesSeen = 0;
  qint64 _localChangesSeen = 0;
  std::atomic<bool> _isChangeRefreshScheduled = false;
};
