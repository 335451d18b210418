#pragma once

#include "model/FakeGeocoder.h"
#include "model/LocationServices.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// A server object "OBJ-1" in the server world, with the code activators "ACT-1" and "ACT-2" and a webLink entry
// "MEDIA-1", created by "U1", the signed-in user; geocoding answers from a script.
class LocalObjectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<LocationServices>::replace(LocationServices::create(FakeGeocoder::maker(geocoding)));
    SettingsManager::shared()->userData()->setUserId(QStringLiteral("U1"));
    server = ObjectServerData::create();
    server->decode(readFixture("server-object.json"), CodingContext::file());
    WorldServerData::shared()->addObject(server);
  }
  void TearDown() override { SharedInstance<LocationServices>::reset(); }

  static QJsonObject readFixture(const QString& name) {
    QFile file(fixturePath(QStringLiteral("objectlocal/")) + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  std::shared_ptr<ObjectLocalData> localCopy() {
    auto copy = ObjectLocalData::createLocalCopy(server);
    WorldLocalData::shared()->addObject(copy);
    return copy;
  }

  // A fresh instance read from the object's file.
  static std::shared_ptr<ObjectLocalData> reloaded(const ObjectLocalData& object) {
    auto loaded = ObjectLocalData::create();
    EXPECT_TRUE(loaded->loadFromFile(object.objectId()));
    return loaded;
  }

  static QJsonObject fileForm(const ObjectData& object) {
    QJsonObject json;
    object.encode(json, CodingContext::file());
    return json;
  }

  std::shared_ptr<FakeGeocoder::Script> geocoding = std::make_shared<FakeGeocoder::Script>();
  std::shared_ptr<ObjectServerData> server;
};
