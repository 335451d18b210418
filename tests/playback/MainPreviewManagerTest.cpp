/*
 * Calls the shared preview manager directly and checks what each call leaves in the shared state
 * around it: local object copies, the focused object info and the alert queue. Server objects are
 * decoded from JSON into the shared server world before a focus names them by id. No preview
 * screen is attached here, so a focus stays readable through focusedObjectInfo() instead of
 * turning into a presentation.
 */
#include "playback/MainPreviewManager.h"

#include "core/AlertQueue.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace main_preview_manager_test {

namespace {

MainPreviewManager::SelectedObjectInfo selection(const QString& objectId, std::optional<QString> activatorId) {
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = objectId;
  info.activatorId = std::move(activatorId);
  info.useForBack = true;
  info.focusTime = QDateTime::currentDateTimeUtc();
  return info;
}

void addServerObject(const QString& objectId, const QJsonObject& activators) {
  const QJsonObject json{{"objectId", objectId},         {"serverRevision", 1},   {"creationTime", 1000},
                         {"rank", QJsonValue()},         {"tags", QJsonObject()}, {"activators", activators},
                         {"mediaEntries", QJsonObject()}};
  auto object = ObjectServerData::create();
  object->decode(json, CodingContext::file());
  WorldServerData::shared()->addObject(object);
}

TEST(MainPreviewManagerTest, FocusMakesLocalCopiesOfTheObjectAndOfItsActivatorsSpot) {
  addServerObject("SPOT", {});
  // C1 names SPOT in its ActivationObjectId, so a focus on OBJ through C1 touches two objects, and
  // both must end up in the local world.
  addServerObject("OBJ", {{"C1", QJsonObject{{"activatorId", "C1"},
                                             {"creationTime", 1000},
                                             {"rank", QJsonValue()},
                                             {"tags", QJsonObject{{"ActivatorType", "code"},
                                                                  {"ForeignCode", "x"},
                                                                  {"ActivationObjectId", "SPOT"}}}}}});
  const auto preview = MainPreviewManager::shared();
  EXPECT_TRUE(preview->focus(selection("OBJ", "C1")));

  EXPECT_TRUE(WorldLocalData::shared()->findObject("OBJ"));
  EXPECT_TRUE(WorldLocalData::shared()->findObject("SPOT"));
  ASSERT_TRUE(preview->focusedObjectInfo());
  EXPECT_EQ(preview->focusedObjectInfo()->objectId, "OBJ");
  EXPECT_EQ(preview->focusedObjectInfo()->activatorId, "C1");
}

TEST(MainPreviewManagerTest, AFocusOnAnUnknownObjectStaysPending) {
  const auto preview = MainPreviewManager::shared();
  // The focus is accepted although no server object has this id; a true result therefore does not
  // mean that the object exists.
  EXPECT_TRUE(preview->focus(selection("UNKNOWN", std::nullopt)));
  EXPECT_EQ(preview->focusedObjectInfo()->objectId, "UNKNOWN");
  // The id alone must not create an empty local object.
  EXPECT_FALSE(WorldLocalData::shared()->findObject("UNKNOWN"));
}

TEST(MainPreviewManagerTest, ACodeOfTheOtherServerModeIsRefusedWithOneAlert) {
  const auto preview = MainPreviewManager::shared();
  EXPECT_TRUE(preview->checkCodeServerMode(false));
  EXPECT_FALSE(AlertQueue::sequenced().isPending(MainPreviewManager::requestSandboxAlertId));

  EXPECT_FALSE(preview->checkCodeServerMode(true));
  // Repeats the refusal while the first alert is still pending: the shared alert id must keep the
  // queue at one entry, not two.
  EXPECT_FALSE(preview->checkCodeServerMode(true));
  EXPECT_TRUE(AlertQueue::sequenced().isPending(MainPreviewManager::requestSandboxAlertId));
  EXPECT_EQ(AlertQueue::sequenced().count(), 1u);

  SettingsManager::shared()->setSandboxModeEnabled(true);
  EXPECT_TRUE(preview->checkCodeServerMode(true));
  // The check works both ways: in sandbox mode a code of the ordinary mode is refused.
  EXPECT_FALSE(preview->checkCodeServerMode(false));
}

}  // namespace

}  // namespace main_preview_manager_test
