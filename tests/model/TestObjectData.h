/*
 * Lets tests build an object with chosen activators, removal markers and own tags; create() is the
 * way in, as the constructor is protected and the children are linked after it.
 */
#pragma once

#include "model/ActivatorData.h"
#include "model/ObjectData.h"
#include "model/TestMediaContainer.h"

// Stands in for the local and server objects: plain activators and entries, files of its own kind.
class TestObjectData : public ObjectData {
 public:
  static std::shared_ptr<TestObjectData> create(QString objectId = QStringLiteral("OBJ-1"),
                                                std::optional<ObjectClass> objectClass = std::nullopt) {
    std::shared_ptr<TestObjectData> object(new TestObjectData(objectClass, std::move(objectId)));
    // Not done in the constructor, where no shared_ptr owns the object yet.
    object->linkChildren();
    return object;
  }

  std::optional<QString> fileExtension() const override { return QStringLiteral("test.json"); }

  void addActivator(const std::shared_ptr<ActivatorData>& activator) {
    setActivator(activator->activatorId(), activator);
  }
  // The marker is a null activator kept under the id.
  void addRemovalMarker(const QString& activatorId) { setActivator(activatorId, nullptr); }
  // Writes straight into the table, so a value is stored even where it equals the master's.
  void setOwnTag(const QString& key, const std::optional<QString>& value) { mutableTags()[key] = value; }

 protected:
  std::shared_ptr<ActivatorData> makeActivator() const override { return ActivatorData::create(); }
  std::shared_ptr<MediaContainerData> makeMediaContainer() const override { return TestMediaContainer::create(); }

  TestObjectData(std::optional<ObjectClass> objectClass, QString objectId)
      : ObjectData(TestMediaContainer::create(), objectClass, std::move(objectId)) {}
};
