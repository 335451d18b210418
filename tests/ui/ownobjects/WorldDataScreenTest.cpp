#include "ui/ownobjects/WorldDataViewController.h"

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/ObjectLocalData.h"
#include "model/UserData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/ui/Window.h"
#include "server/DataRequestFixture.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "ui/components/HeaderButtonCollectionCell.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/ownobjects/ObjectsTabBar.h"
#include "ui/map/MapWorld.h"
#include "ui/map/ObjectsMapView.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/settings/SelectionManager.h"
#include "server/DownloadsManager.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace world_data_screen_test {

using namespace std::chrono_literals;

namespace {

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// A home against the stand-in: "copy", the unchanged local copy of the stand-in's "OBJ-1", opened an hour ago,
// and "sketch", made on this device and never published, opened now. The user may do anything with objects
// outside groups. The screen is pushed on the home's navigation.
class WorldDataScreenTest : public ObjectEditorFixture<DataRequestFixture> {
 protected:
  void SetUp() override {
    // The terms were accepted on an earlier start: no alert covers the screen.
    SettingsManager::shared()->setConfirmedLicenseVersion(QStringLiteral("1.0"));
    DataRequestFixture::SetUp();
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(userId);
    setRights("read;create;remove;edit;extend");
    WorldLocalData::shared()->linkObjectsToServerWorld();
    bool fetched = false;
    request->objectData("OBJ-1", [&](DataRequestStatus status, auto&&...) { fetched = status == DataRequestStatus::success; });
    ASSERT_TRUE(waitUntil([&] { return fetched; }, 15s));
    copy = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
    copy->setLastAccessTime(QDateTime::currentDateTimeUtc().addSecs(-3600));
    sketch = ObjectLocalData::create();
    sketch->setTagValue(TaggableData::creatorIdKey, userId);
    sketch->setTagValue("Description", "Sketch of the gate");
    sketch->setLastAccessTime(QDateTime::currentDateTimeUtc());
    WorldLocalData::shared()->addObject(sketch);
    push(screen, Window::openingSize);
  }
  static void setRights(const QString& rights) {
    SettingsManager::shared()->userData()->setGroupRights({{"", UserData::RightData::initFromIdList(rights)}});
  }
  QStringList headerIdentifiers() const {
    QStringList ids;
    for (const auto& button : screen->headerView()->dataSource()) ids << button.identifier.value_or(QString());
    return sorted(ids);
  }
  // Taps the header button through its cell, as the user does.
  void tapHeader(const QString& identifier) {
    const auto& buttons = screen->headerView()->dataSource();
    for (size_t index = 0; index < buttons.size(); ++index) {
      if (buttons[index].identifier != identifier) continue;
      QTest::mouseClick(screen->headerView()->cells().at(index), Qt::LeftButton);
      drainMainQueue();
      return;
    }
    ADD_FAILURE() << "no header button " << identifier.toStdString();
  }
  void selectObjects(const std::vector<std::shared_ptr<ObjectLocalData>>& objects) {
    if (!screen->model().selectionManager()->multiSelectionMode()) pressRightBarButton(0);
    for (const auto& object : objects) screen->model().selectionManager()->select(object->objectId(), true, false);
    drainMainQueue();
  }
  void pressRightBarButton(size_t index) {
    screen->rightBarButtonItems().at(index).handler();
    drainMainQueue();
  }
  void confirmAlert(const QString& comment = QString()) {
    const auto alert = currentAlert();
    ASSERT_TRUE(alert);
    if (!comment.isEmpty()) alert->textFields().front()->editText(comment);
    alert->tapAction(alert->actions().size() - 1);
    drainMainQueue();
  }

  std::shared_ptr<ObjectLocalData> copy;
  std::shared_ptr<ObjectLocalData> sketch;
  std::shared_ptr<WorldDataViewController> screen = WorldDataViewController::create();
};

}  // namespace

TEST_F(WorldDataScreenTest, TheTabsSwitchTitleAndBarButtons) {
  screen->tabSelected(1);
  EXPECT_EQ(screen->title(), "Map");
  ASSERT_EQ(screen->rightBarButtonItems().size(), 2u) << "select and search";
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Select");
  EXPECT_EQ(headerIdentifiers(), (QStringList{"addObject", "showFavourites"}));
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "map");

  screen->tabSelected(2);
  EXPECT_EQ(screen->title(), "Filter");
  ASSERT_EQ(screen->rightBarButtonItems().size(), 1u);
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Reset all");
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "filter");

  for (const int ignored : {2, 3, -1}) {
    screen->tabSelected(ignored);
    EXPECT_EQ(screen->currentTab(), WorldDataViewModel::TabIndex::filter) << ignored;
  }
}

TEST_F(WorldDataScreenTest, SelectionModeStartsEmptyAndOffersWhatTheSelectionAllows) {
  screen->tabSelected(1);
  pressRightBarButton(0);
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Deselect");
  EXPECT_TRUE(screen->headerView()->isHidden()) << "nothing selected yet";
  selectObjects({copy});
  EXPECT_FALSE(screen->headerView()->isHidden());
  EXPECT_EQ(headerIdentifiers(), (QStringList{"clear", "edit", "favouriteOn", "remove"}));
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "selection");
  selectObjects({sketch});
  EXPECT_EQ(headerIdentifiers(), (QStringList{"edit", "favouriteOn"})) << "one pending, one not: no merge on the map";

  pressRightBarButton(0);
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());
  EXPECT_TRUE(screen->model().selectionManager()->selectedIds().isEmpty());
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Select");
}

TEST_F(WorldDataScreenTest, PublishingReachesTheStandInAndEndsSelectionMode) {
  screen->tabSelected(1);
  copy->setTagValue("Description", "Fountain at dusk");
  selectObjects({copy});
  EXPECT_EQ(headerIdentifiers(), (QStringList{"edit", "favouriteOn", "revert", "send"}));
  tapHeader("send");
  confirmAlert("Evening light");
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode()) << "done: selection mode ends";
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 15s));
  EXPECT_TRUE(serverContent("OBJ-1").value("tags").toObject().value("Description").toString().contains("Fountain at dusk"));
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(copy), 0);
}

TEST_F(WorldDataScreenTest, AFailedPublicationIsShownAndKeepsTheSelection) {
  screen->tabSelected(1);
  // A copy whose server copy went missing cannot be published: it would replace the server's object.
  const auto orphan = ObjectLocalData::create();
  orphan->setCreationTime(std::nullopt);
  orphan->setTagValue("Description", "Lost copy");
  WorldLocalData::shared()->addObject(orphan);
  selectObjects({orphan});
  tapHeader("send");
  confirmAlert("Evening light");
  const auto failure = currentAlert();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), "The changes could not be sent. They stay on this device; try again later.");
  EXPECT_TRUE(screen->model().selectionManager()->multiSelectionMode());
  EXPECT_TRUE(screen->model().selectionManager()->isSelected(orphan->objectId())) << "ready to try again";
}

TEST_F(WorldDataScreenTest, RemoveClearAndRevertAskFirstAndActOnTheirObjects) {
  screen->tabSelected(1);
  selectObjects({copy});
  tapHeader("remove");
  EXPECT_EQ(currentAlert()->title(), "Remove from the server");
  confirmAlert();
  EXPECT_TRUE(copy->isToBeDeleted());
  EXPECT_FALSE(copy->isSyncWithFile()) << "the mark reaches the file at the next save";
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());

  selectObjects({sketch});
  tapHeader("revert");
  confirmAlert();
  EXPECT_FALSE(WorldLocalData::shared()->findObject(sketch->objectId())) << "never published: reverting deletes it";

  const auto other = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
  ASSERT_EQ(other, copy);
  ServerCommunicationManager::shared()->cancelCommits({copy});
  ASSERT_FALSE(copy->isToBeDeleted()) << "reverted, the copy shows the server's object again";
  selectObjects({copy});
  tapHeader("clear");
  confirmAlert();
  EXPECT_FALSE(WorldLocalData::shared()->findObject("OBJ-1")) << "the copy left the device";
  EXPECT_TRUE(WorldServerData::shared()->findObject("OBJ-1")) << "the server keeps it";
}

TEST_F(WorldDataScreenTest, FavouritesReachTheStandIn) {
  screen->tabSelected(1);
  selectObjects({copy});
  tapHeader("favouriteOn");
  EXPECT_TRUE(copy->isFavourite());
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());
  ServerCommunicationManager::shared()->setFavourites();
  EXPECT_TRUE(QJsonDocument(payloadOf("setFavourites")).toJson().contains("OBJ-1"));
}

TEST_F(WorldDataScreenTest, TheSearchFieldShowsTheTextThatFiltersTheList) {
  screen->tabSelected(1);
  pressRightBarButton(1);
  ASSERT_FALSE(screen->searchBar()->isHidden());
  QTest::keyClicks(screen->searchField(), "gate");
  EXPECT_EQ(screen->model().filter()->searchText(), "gate");
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 1);
  drainMainQueue();
  EXPECT_EQ(headerIdentifiers(), (QStringList{"addObject", "showAll", "showFavourites"}));
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "search");

  pressRightBarButton(1);
  EXPECT_TRUE(screen->searchBar()->isHidden());
  pressRightBarButton(1);
  EXPECT_EQ(screen->searchField()->text(), "gate") << "the field shows the search in force";

  QTest::mouseClick(screen->searchBar()->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_FALSE(screen->model().filter()->searchText());
  EXPECT_TRUE(screen->searchBar()->isHidden());
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 0);
}

TEST_F(WorldDataScreenTest, WithoutTheRightsNothingIsOfferedOrDone) {
  screen->tabSelected(1);
  setRights("read");
  selectObjects({copy});
  EXPECT_EQ(headerIdentifiers(), (QStringList{"clear", "favouriteOn"}));
  screen->removeObjects({copy});
  confirmAlert();
  EXPECT_FALSE(copy->isToBeDeleted()) << "the action checks the right itself";

  setRights("read;create;remove;edit;extend");
  SettingsManager::shared()->setEditingEnabled(false);
  copy->setTagValue("Description", "Fountain at dusk");
  selectObjects({copy});
  EXPECT_EQ(headerIdentifiers(), QStringList{"favouriteOn"});
  screen->publishObjects({copy});
  confirmAlert("Evening light");
  EXPECT_TRUE(ServerCommunicationManager::shared()->committingMessages().empty()) << "editing off: nothing is sent";
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(copy), 1);
}

TEST_F(WorldDataScreenTest, EditOpensTheFirstSelectedObjectWithItsDataFirst) {
  screen->tabSelected(1);
  selectObjects({copy});
  tapHeader("edit");
  const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(navigation->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(screen->objectData(), copy);
  const auto& priorities = DownloadsManager::shared()->priorityObjectsMap();
  ASSERT_TRUE(priorities.count(OwnObjectsElements::editedObjectKey));
  EXPECT_EQ(priorities.at(OwnObjectsElements::editedObjectKey)->id, "OBJ-1");

  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode()) << "coming back leaves selection mode";
}

TEST_F(WorldDataScreenTest, AWorldChangeIsNotLostBehindASelectionChange) {
  screen->tabSelected(1);
  const auto& map = *static_cast<ObjectsMapView*>(screen->tabView(WorldDataViewModel::TabIndex::map))->map();
  const auto placed = [&map](const QString& objectId) {
    return std::any_of(map.places().begin(), map.places().end(),
                       [&](const auto& place) { return place.objectId == objectId; });
  };
  MapWorld::prepare();
  screen->model().selectionManager()->select(copy->objectId(), true, true);
  MapWorld::localObject("HARBOUR", MapWorld::origin);
  drainMainQueue();
  EXPECT_TRUE(placed("HARBOUR")) << "the map shows what came into the world";
}

TEST_F(WorldDataScreenTest, ResetAllClearsTheFilterAndItsCount) {
  screen->tabSelected(2);
  const auto& filter = screen->model().filter();
  filter->setSearchText(QStringLiteral("gate"));
  filter->setObjectClasses(QSet<QString>{"painting"});
  drainMainQueue();
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 2);
  pressRightBarButton(0);
  EXPECT_EQ(WorldDataViewModel::numberOfFiltersEnabled(*filter), 0);
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 0);
}

}  // namespace world_data_screen_test
