#pragma once

#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "sensing/CameraManager.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/recognition/ModelImageDetector.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A fresh home for the benchmarks of sensing: a camera without a device, device positions that know no place until the
// benchmark sets one, and public groups for the objects.
class SensingHome {
 public:
  explicit SensingHome(const QStringList& publicGroupIds = {QString()}) {
    qputenv("GUIDE_HOME", _home.path().toUtf8());
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    _positions = DevicePositionManager::create(ReplayDeviceSensors::create(_home.filePath("none.jsonl")),
                                               DevicePositionManager::defaultSpotBeaconUuid);
    SharedInstance<DevicePositionManager>::replace(_positions);
    for (const QString& groupId : publicGroupIds) {
      const auto group = UserGroupServerData::initWithGroupId(groupId);
      group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
      WorldServerData::shared()->groups()->insert(group);
    }
  }

  void standAt(double latitude, double longitude, double accuracy) const {
    LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.horizontalAccuracy = accuracy;
    _positions->didUpdateLocations({fix});
  }

  // A server object with one trained picture; its file is on the device only where the caller put it there.
  static void addSightObject(const QString& objectId, const QString& activatorId, const QJsonObject& acquisition,
                             const QJsonObject& tags = {}) {
    const QJsonObject activator{{"activatorId", activatorId},
                                {"creationTime", 1000},
                                {"rank", QJsonValue()},
                                {"tags", QJsonObject{{"ActivatorType", "sight"}}},
                                {"acquisitionData", acquisition}};
    const QJsonObject json{{"objectId", objectId},
                           {"serverRevision", 1},
                           {"creationTime", 1000},
                           {"rank", QJsonValue()},
                           {"tags", tags},
                           {"activators", QJsonObject{{activatorId, activator}}},
                           {"mediaEntries", QJsonObject()}};
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::file());
    WorldServerData::shared()->addObject(object);
  }

  // Leaves nothing of a run that trained pictures for the next one: the manager, the worlds and the models built.
  static void forgetTraining(PhysicalObjectsManager& manager) {
    manager.waitForModelsInPreparation();
    SharedInstances::resetAll();
    while (!ModelImageDetector::pictureModels().empty())
      ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().begin()->first));
    QCoreApplication::processEvents();
  }

 private:
  QTemporaryDir _home;
  std::shared_ptr<DevicePositionManager> _positions;
};
