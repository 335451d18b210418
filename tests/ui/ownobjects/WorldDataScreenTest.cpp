/*
 * Drives the own-objects screen through its widgets and handlers, then checks what the screen
 * shows, what the local and server worlds hold and what reached the test server. The fixture signs
 * in, fetches "OBJ-1", builds a local copy and an unpublished sketch from shared settings and
 * worlds, and pushes the screen. A typical test picks a tab, enters selection mode, taps a header
 * button or row, and answers the alert that follows. Changes reach the screen and alerts through
 * the main queue, so the helpers drain it after acting, and server answers are awaited with a time
 * limit.
 */
#include "ui/ownobjects/WorldDataViewController.h"

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/UserData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/ListPicker.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "model/ObjectServerData.h"
#include "server/DataRequestFixture.h"
#include "server/ServerDataRequest.h"
#include "server/ServerObjectJson.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/UserGestures.h"
#include "ui/components/HeaderButtonCollectionCell.h"
#include "ui/components/ListPickerCell.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/ownobjects/ObjectsTabBar.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "ui/camera/CameraSelectionModel.h"
#include "ui/map/MapWorld.h"
#include "ui/ownobjects/ObjectListCell.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/map/FilterMapViewController.h"
#include "ui/map/Map.h"
#include "ui/map/ObjectsMapView.h"
#include "ui/ownobjects/FilterView.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/settings/SelectionManager.h"
#include "server/DownloadsManager.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace world_data_screen_test {

using namespace std::chrono_literals;

namespace {

// Takes the list by value, so the caller's own order survives. Comparing sorted lists checks which
// buttons or rows are there without tying a test to their order.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// A home against the stand-in: "copy", the unchanged local copy of the stand-in's "OBJ-1", opened an hour ago,
// and "sketch", made on this device and never published, opened now; both by the same gate. The user may do
// anything with objects outside groups. The screen is pushed on the home's navigation.
class WorldDataScreenTest : public ObjectEditorFixture<DataRequestFixture> {
 protected:
  void SetUp() override {
    // The terms were accepted on an earlier start: no alert covers the screen.
    SettingsManager::shared()->setConfirmedLicenseVersion(QStringLiteral("1.0"));
    // A fatal failure inside the base set-up only leaves that function. The macro makes this one
    // return too, instead of going on without a server.
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    signInWithEveryRight();
    WorldLocalData::shared()->linkObjectsToServerWorld();
    bool fetched = false;
    // The generic lambda takes whatever arguments follow the status and ignores them. Any status
    // other than success leaves the flag false, so the wait below runs out and the set-up stops
    // there.
    request->objectData("OBJ-1", [&](DataRequestStatus status, auto&&...) { fetched = status == DataRequestStatus::success; });
    ASSERT_TRUE(waitUntil([&] { return fetched; }, 15s));
    // Both lie by the gate, outside any group as the server has it, so that the map tab shows them as well.
    MapWorld::prepare();
    // The place is set on the server's object before the local copy is made from it. The copy thus
    // has its place without a change of its own, and the header offers clear and remove for it
    // rather than send and revert.
    WorldServerData::shared()->findObject("OBJ-1")->setTagValue(ObjectLocalData::objectCoordsTag, gate);
    copy = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
    // The access times fix the rows, since the latest opened comes first: the sketch is row 0 and
    // this copy row 1. Tests that tap or swipe a row by number rely on this.
    copy->setLastAccessTime(QDateTime::currentDateTimeUtc().addSecs(-3600));
    sketch = ObjectLocalData::create();
    sketch->setTagValue(TaggableData::creatorIdKey, userId);
    sketch->setTagValue("Description", "Sketch of the gate");
    sketch->setTagValue(ObjectLocalData::objectCoordsTag, gate);
    sketch->setLastAccessTime(QDateTime::currentDateTimeUtc());
    WorldLocalData::shared()->addObject(sketch);
    push(screen, Window::openingSize);
  }
  // Takes the rights as one list separated by semicolons, such as "read;create;remove", and hands
  // over a map with a single entry, so one call states all the rights a test goes on with.
  static void setRights(const QString& rights) {
    SettingsManager::shared()->userData()->setGroupRights({{"", UserData::RightData::initFromIdList(rights)}});
  }
  // A button without an identifier still adds an entry, so it makes a comparison fail instead of
  // going unnoticed.
  QStringList headerIdentifiers() const {
    QStringList ids;
    for (const auto& button : screen->headerView()->dataSource()) ids << button.identifier.value_or(QString());
    return sorted(ids);
  }
  // The colour the header button's title shows in.
  QColor headerColour(const QString& identifier) const {
    // The data source and the cells are matched by index, which needs the header to have built its
    // cells for the present buttons. Drain the main queue after a change before asking.
    const auto& buttons = screen->headerView()->dataSource();
    for (size_t index = 0; index < buttons.size(); ++index) {
      if (buttons[index].identifier == identifier)
        return screen->headerView()->cells().at(index)->title()->palette().color(QPalette::WindowText);
    }
    // An unknown identifier gives an invalid colour, which equals neither the accent nor the red,
    // so the caller's comparison fails.
    return {};
  }
  // Taps the header button through its cell, as the user does.
  void tapHeader(const QString& identifier) {
    // The click goes to the cell at the button's index in the data source. The queue is drained
    // afterwards, so an alert or a new header that the tap brought about is there when this
    // returns.
    const auto& buttons = screen->headerView()->dataSource();
    for (size_t index = 0; index < buttons.size(); ++index) {
      if (buttons[index].identifier != identifier) continue;
      QTest::mouseClick(screen->headerView()->cells().at(index), Qt::LeftButton);
      drainMainQueue();
      return;
    }
    // This failure is not fatal: the test goes on, and later checks may fail as a consequence.
    // Look at the first message.
    ADD_FAILURE() << "no header button " << identifier.toStdString();
  }
  // Adds to the selection rather than replacing it: calling this with the copy and then with the
  // sketch leaves both selected. The first bar button toggles selection mode, so it is pressed
  // only when the mode is off. Call it on the list or the map, as on the filter tab that button
  // resets the filter.
  void selectObjects(const std::vector<std::shared_ptr<ObjectLocalData>>& objects) {
    if (!screen->model().selectionManager()->multiSelectionMode()) pressRightBarButton(0);
    for (const auto& object : objects) screen->model().selectionManager()->select(object->objectId(), true, false);
    drainMainQueue();
  }
  // Calls the item's handler directly, without a click on the bar. On the list and the map, index
  // 0 is select or deselect and 1 is search; on the filter tab, 0 is "Reset all" and there is no
  // 1.
  void pressRightBarButton(size_t index) {
    screen->rightBarButtonItems().at(index).handler();
    drainMainQueue();
  }
  // Takes the last action as the confirming one; in a question the cancel action stands first. A
  // notice with a single action is dismissed the same way. The comment is typed before the tap,
  // because an action can be disabled until its text will do. Without an alert, the assertion ends
  // this helper only, not the test.
  void confirmAlert(const QString& comment = QString()) {
    const auto alert = currentAlert();
    ASSERT_TRUE(alert);
    if (!comment.isEmpty()) alert->textFields().front()->editText(comment);
    alert->tapAction(alert->actions().size() - 1);
    drainMainQueue();
  }

  // The cast is unchecked. It holds because the screen opens on the list, so that tab's view
  // exists from the start, unlike the map's and the filter's, which are null until their tabs are
  // pressed.
  TableView& list() const {
    return *static_cast<ObjectsListView*>(screen->tabView(WorldDataViewModel::TabIndex::objects))->table();
  }
  void tapRow(int row) { UserGestures::tapRow(list(), {0, row}); }
  // The sign of dx picks the side: -80 uncovers the actions with "Remove", 80 those with "Clone"
  // and "Publish".
  void swipeRow(int row, int dx) { UserGestures::swipeRow(list(), {0, row}, dx); }
  // Needs a swipe first, since it searches the buttons that the last swipe uncovered. Buttons are
  // matched by the text they show.
  void tapSwipeAction(const QString& title) {
    for (auto* button : list().actionsView()->buttons()) {
      if (button->text() != title) continue;
      QTest::mouseClick(button, Qt::LeftButton);
      drainMainQueue();
      return;
    }
    ADD_FAILURE() << "no swipe action " << title.toStdString();
  }
  // Opened now, so it becomes row 0 and pushes the others down. Unlike the fixture's sketch it
  // gets no coordinates. The queue is drained so that the list shows it on return.
  std::shared_ptr<ObjectLocalData> addSketch(const QString& description) {
    auto object = ObjectLocalData::create();
    object->setTagValue(TaggableData::creatorIdKey, userId);
    object->setTagValue("Description", description);
    object->setLastAccessTime(QDateTime::currentDateTimeUtc());
    WorldLocalData::shared()->addObject(object);
    drainMainQueue();
    return object;
  }

  // An unchanged local copy of a server object, opened that long ago.
  static std::shared_ptr<ObjectLocalData> addPublishedCopy(const QString& objectId, const QString& description,
                                                           int secondsAgo) {
    // The server's object must be in the server world before the local one is asked for, as the
    // copy is made from it. The age then sets the row: 0 seconds puts it above the sketch, 7200
    // below "OBJ-1", which was opened 3600 seconds ago.
    const auto server = ObjectServerData::create();
    server->decode(serverObjectJson(objectId, {{"Description", description}}), CodingContext::serverMessage());
    server->setServerRevision(1);
    WorldServerData::shared()->addObject(server);
    const auto copy = WorldLocalData::shared()->findOrCreateLocalObject(objectId);
    copy->setLastAccessTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
    drainMainQueue();
    return copy;
  }

  // The picture of the object's row that tells its sync state; empty when the list shows no such row.
  QString syncIcon(const QString& objectId) const {
    // Scrolls to the row and lays the list out first, so that a row out of sight gets a cell to
    // read. Use this when only the state matters, and shownSyncIcon when the test is about the row
    // updating by itself.
    drainMainQueue();
    const int row = rowOf(objectId);
    if (row < 0) return {};
    list().scrollToRow({0, row});
    list().layoutRows();
    const auto* cell = dynamic_cast<ObjectListCell*>(list().cellForRow({0, row}));
    return cell ? cell->syncStateImageName() : QString();
  }
  // The picture the object's row shows now, read without laying the list out again.
  QString shownSyncIcon(const QString& objectId) const {
    // Laying the list out here could bring the cell up to date and so hide a refresh that never
    // came. The row must therefore already be in sight.
    drainMainQueue();
    const auto* cell = dynamic_cast<ObjectListCell*>(list().cellForRow({0, rowOf(objectId)}));
    return cell ? cell->syncStateImageName() : QString();
  }
  // The row is the object's position among the model's ids, or -1 when the list does not hold it.
  // Ask again after each change to the world, as rows move.
  int rowOf(const QString& objectId) const {
    const auto& view = *static_cast<ObjectsListView*>(screen->tabView(WorldDataViewModel::TabIndex::objects));
    return static_cast<int>(view.model()->objectIds().indexOf(objectId));
  }
  // A new process on the same home, as after a quit: the worlds and the server link come anew from their files,
  // and the history button opens a new screen.
  void restart() {
    // The order matters: the old screen leaves first, then the local world is saved, because the
    // relaunch reads the files and would not see unsaved changes. Only the screen is replaced
    // here; copy and sketch still point at objects from before, so look objects up by id
    // afterwards.
    navigation->popViewController(false);
    drainMainQueue();
    WorldLocalData::shared()->save();
    relaunchFromFiles();
    screen = WorldDataViewController::create();
    push(screen, Window::openingSize);
  }

  // The text form of the coordinates tag: latitude, longitude and radius. The server's object, the
  // sketch and the orphan of the failed publication share it.
  static inline const QString gate = QStringLiteral("lat:48.100000,lon:11.500000,rad:20.000000");
  std::shared_ptr<ObjectLocalData> copy;
  std::shared_ptr<ObjectLocalData> sketch;
  // Made together with the fixture, before SetUp signs the user in, and shown only when SetUp
  // pushes it. Tests that open a second screen assign it here, so that the helpers act on the new
  // one.
  std::shared_ptr<WorldDataViewController> screen = WorldDataViewController::create();
};

}  // namespace

TEST_F(WorldDataScreenTest, TheTabsSwitchTitleAndBarButtons) {
  screen->tabSelected(1);
  EXPECT_EQ(screen->title(), "Map");
  ASSERT_EQ(screen->rightBarButtonItems().size(), 2u) << "select and search";
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Select");
  drainMainQueue();
  // The bar counts its buttons from the right edge inwards, so index 0 must have the larger x.
  const auto shown = navigation->navigationBar()->rightButtons();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_GT(shown[0]->x(), shown[1]->x()) << "select at the bar's edge, search beside it";
  EXPECT_EQ(headerIdentifiers(), (QStringList{"addObject", "showFavourites"}));
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "map");

  screen->tabSelected(2);
  EXPECT_EQ(screen->title(), "Filter");
  ASSERT_EQ(screen->rightBarButtonItems().size(), 1u);
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Reset all");
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "filter");
  // Back from a screen pushed over the filter (the map of an area, say), the filter's button is still there.
  navigation->pushViewController(std::make_shared<ViewController>(), false);
  navigation->popViewController(false);
  drainMainQueue();
  ASSERT_EQ(screen->rightBarButtonItems().size(), 1u);
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Reset all");

  // 2 is the tab already shown, while 3 and -1 lie outside the tabs 0 to 2. Each must leave the
  // filter tab in place.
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
  for (const char* id : {"clear", "edit", "favouriteOn"}) EXPECT_EQ(headerColour(id), GlobalColor::accentColor()) << id;
  EXPECT_EQ(headerColour("remove"), GlobalColor::redColor());
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "selection");
  // The copy is still selected, so the header now has to suit both objects: only what is allowed
  // for each of them remains.
  selectObjects({sketch});
  EXPECT_EQ(headerIdentifiers(), QStringList{"favouriteOn"})
      << "one pending, one not: no merge on the map, no edit for two";

  // The same button that entered selection mode leaves it, and leaving also empties the selection.
  pressRightBarButton(0);
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());
  EXPECT_TRUE(screen->model().selectionManager()->selectedIds().isEmpty());
  EXPECT_EQ(screen->rightBarButtonItems().front().title, "Select");
}

TEST_F(WorldDataScreenTest, PublishingReachesTheStandInAndEndsSelectionMode) {
  screen->tabSelected(1);
  // An edited tag turns the unchanged copy into one with something to publish. The header then
  // offers send and revert in place of clear and remove.
  copy->setTagValue("Description", "Fountain at dusk");
  selectObjects({copy});
  EXPECT_EQ(headerIdentifiers(), (QStringList{"edit", "favouriteOn", "revert", "send"}));
  EXPECT_EQ(headerColour("send"), GlobalColor::accentColor());
  EXPECT_EQ(headerColour("revert"), GlobalColor::redColor());
  tapHeader("send");
  confirmAlert("Evening light");
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode()) << "done: selection mode ends";
  // The message leaves this list once the server has answered. Reading the server's content or the
  // sync state earlier could still find the old values.
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 15s));
  EXPECT_TRUE(serverContent("OBJ-1").value("tags").toObject().value("Description").toString().contains("Fountain at dusk"));
  // 0 stands for nothing left to publish; the same copy with an unsent change gives 1, as the test
  // with editing switched off expects.
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(copy), 0);
}

TEST_F(WorldDataScreenTest, AFailedPublicationIsShownAndKeepsTheSelection) {
  screen->tabSelected(1);
  // A copy whose server copy went missing cannot be published: it would replace the server's object.
  const auto orphan = ObjectLocalData::create();
  // A freshly created object would pass for a new one and could be published like the sketch.
  // Without its creation time it counts as a copy of something published, for which the server
  // world has no object.
  orphan->setCreationTime(std::nullopt);
  orphan->setTagValue("Description", "Lost copy");
  orphan->setTagValue(ObjectLocalData::objectCoordsTag, gate);
  WorldLocalData::shared()->addObject(orphan);
  selectObjects({orphan});
  tapHeader("send");
  confirmAlert("Evening light");
  // This is a second alert: the first asked for the comment and was confirmed above, and this one
  // reports how the sending went.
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
  // Confirming only marks the object. It stays in the local world, and the server's object goes
  // when the mark is published.
  EXPECT_TRUE(copy->isToBeDeleted());
  EXPECT_FALSE(copy->isSyncWithFile()) << "the mark reaches the file at the next save";
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());

  selectObjects({sketch});
  tapHeader("revert");
  confirmAlert();
  EXPECT_FALSE(WorldLocalData::shared()->findObject(sketch->objectId())) << "never published: reverting deletes it";

  // The marked copy is still in the local world, so asking for the id must give the same object
  // back and not make a second one.
  const auto other = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
  ASSERT_EQ(other, copy);
  // Takes the mark off again, so that the copy counts as unchanged. Clear is offered for such a
  // copy, but not for one with changes to publish.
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
  // The test sends the favourites itself instead of waiting for the app to do it. The payload is
  // searched as JSON text, so the check does not depend on where in the message the id stands.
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
  // A search in force counts as a filter, which is why "showAll" joins the two buttons shown
  // without one.
  EXPECT_EQ(headerIdentifiers(), (QStringList{"addObject", "showAll", "showFavourites"}));
  for (const char* id : {"addObject", "showAll", "showFavourites"})
    EXPECT_EQ(headerColour(id), GlobalColor::accentColor()) << id << ": showing all destroys nothing";
  // The icon's strongest pixel tells its colour.
  const QImage searchIcon = screen->rightBarButtonItems().at(1).icon.pixmap(24, 24).toImage();
  // Starts at alpha 0, so any visible pixel replaces it, and the first pixel with the highest
  // alpha wins. The half-transparent pixels at the icon's edges would be a poor sample of its
  // colour.
  QColor searchInk(Qt::transparent);
  for (int y = 0; y < searchIcon.height(); ++y) {
    for (int x = 0; x < searchIcon.width(); ++x) {
      if (searchIcon.pixelColor(x, y).alpha() > searchInk.alpha()) searchInk = searchIcon.pixelColor(x, y);
    }
  }
  // The differences of the three channels are added up and may reach 6, for instance 2 in each.
  // That leaves room for rounding when the icon is drawn, yet tells the accent from another
  // colour.
  const QColor accent = GlobalColor::accentColor();
  EXPECT_LE(std::abs(searchInk.red() - accent.red()) + std::abs(searchInk.green() - accent.green()) +
                std::abs(searchInk.blue() - accent.blue()),
            6)
      << searchInk.name().toStdString() << ": a search in force shows in the accent";
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "search");

  // The search button only shows or hides the bar; the text stays in force. The cancel button
  // further down is what clears the search as well.
  pressRightBarButton(1);
  EXPECT_TRUE(screen->searchBar()->isHidden());
  pressRightBarButton(1);
  EXPECT_EQ(screen->searchField()->text(), "gate") << "the field shows the search in force";

  QTest::mouseClick(screen->searchBar()->findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_FALSE(screen->model().filter()->searchText());
  EXPECT_TRUE(screen->searchBar()->isHidden());
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 0);
}

TEST_F(WorldDataScreenTest, TypingNeverClosesTheSearchField) {
  // In selection mode with nothing picked the header is empty, and an empty header closes the search bar.
  for (const bool selecting : {false, true}) {
    // The second round runs in selection mode, which the cancel at the end of a round leaves on.
    // The first round runs without it.
    if (selecting) pressRightBarButton(0);
    pressRightBarButton(1);
    ASSERT_FALSE(screen->searchBar()->isHidden()) << selecting;
    // Keys go in one at a time with the queue drained after each, because the header is rebuilt in
    // the queue and that is what could close the bar. Typing the word in one go would test only
    // the end state.
    for (const QChar key : QStringLiteral("gate")) {
      QTest::keyClick(screen->searchField(), key.toLatin1());
      drainMainQueue();
      EXPECT_FALSE(screen->searchBar()->isHidden()) << selecting << " after " << key.toLatin1();
    }
    EXPECT_EQ(screen->searchField()->text(), "gate") << selecting;
    EXPECT_EQ(screen->model().filter()->searchText(), "gate") << selecting;
    if (selecting) Screenshots::saveAtPhoneSizes(window, "OwnObjects", "search-selecting");
    screen->searchBarCancelButtonClicked();
  }
  // Leaves the selection mode of the second round, so that the bar can be opened outside it and
  // the mode entered again with the bar open.
  pressRightBarButton(0);
  pressRightBarButton(1);
  pressRightBarButton(0);
  EXPECT_TRUE(screen->searchBar()->isHidden()) << "entering selection mode empties the header, which closes the bar";
}

TEST_F(WorldDataScreenTest, WithoutTheRightsNothingIsOfferedOrDone) {
  screen->tabSelected(1);
  setRights("read");
  selectObjects({copy});
  // With the right to read alone, what remains is what changes nothing on the server's object:
  // clearing the local copy and marking a favourite.
  EXPECT_EQ(headerIdentifiers(), (QStringList{"clear", "favouriteOn"}));
  // Called directly, since the header no longer offers removal. The question still appears and is
  // confirmed, so it is the action behind it that has to refuse.
  screen->removeObjects({copy});
  confirmAlert();
  EXPECT_FALSE(copy->isToBeDeleted()) << "the action checks the right itself";

  // All rights are given back before editing is switched off, so that the setting alone accounts
  // for what is missing below. Clear is missing too, as the copy now has a change to publish.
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
  // The object being edited is put among the downloads with priority under a key of its own, so
  // its data is fetched ahead of other objects'.
  const auto& priorities = DownloadsManager::shared()->priorityObjectsMap();
  ASSERT_TRUE(priorities.count(OwnObjectsElements::editedObjectKey));
  EXPECT_EQ(priorities.at(OwnObjectsElements::editedObjectKey)->id, "OBJ-1");

  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode()) << "coming back leaves selection mode";
}

// The screen opens on its list: the map, a marker for every object, is made only once its tab is pressed, and the
// markers fill in with the objects' pictures decoded at marker size.
TEST_F(WorldDataScreenTest, TheMapIsMadeWhenItsTabIsPressedAndItsMarkersFillInWithSmallPictures) {
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(Qt::darkCyan);
  ASSERT_TRUE(sketch->setAvatarImage(frame));
  drainMainQueue();
  EXPECT_EQ(screen->tabView(WorldDataViewModel::TabIndex::map), nullptr) << "nothing of the map behind the list";

  CollectionView& tabs = *screen->tabBar()->collectionView();
  // The click goes to the tab bar's viewport at the centre of the second item, so the tab is
  // chosen as by a user and not through tabSelected.
  QTest::mouseClick(tabs.viewport(), Qt::LeftButton, {}, tabs.frameForItem({0, 1}).center());
  drainMainQueue();
  auto* mapTab = static_cast<ObjectsMapView*>(screen->tabView(WorldDataViewModel::TabIndex::map));
  ASSERT_NE(mapTab, nullptr);
  EXPECT_TRUE(mapTab->isVisible());
  const Map& map = *mapTab->map();
  const auto markerOf = [&map](const QString& objectId) {
    for (const MapAnnotation& marker : map.annotations())
      if (marker.id == objectId) return marker.image;
    // A null image stands for no marker with that id. Its size matches neither 50x38 nor 24x24, so
    // a missing marker fails both checks.
    return QImage();
  };
  // The height follows from the width: 50 * 480 / 640 = 37.5, rounded to 38. The marker is there
  // before its picture is, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return markerOf(sketch->objectId()).size() == QSize(50, 38); }))
      << "the 640x480 picture, 50 wide at its own aspect";
  const QImage marker = markerOf(sketch->objectId());
  // Point (25, 19) is the middle of the 50x38 picture. Dark cyan has a green value of 128, so 124
  // to 132 passes, which allows for small losses in storing and scaling.
  EXPECT_LE(std::abs(marker.pixelColor(25, 19).green() - QColor(Qt::darkCyan).green()), 4) << "the picture's colour";
  EXPECT_EQ(markerOf(copy->objectId()).size(), QSize(24, 24)) << "an object without a picture: an empty frame";
}

TEST_F(WorldDataScreenTest, AWorldChangeIsNotLostBehindASelectionChange) {
  screen->tabSelected(1);
  const auto& map = *static_cast<ObjectsMapView*>(screen->tabView(WorldDataViewModel::TabIndex::map))->map();
  const auto placed = [&map](const QString& objectId) {
    return std::any_of(map.places().begin(), map.places().end(),
                       [&](const auto& place) { return place.objectId == objectId; });
  };
  MapWorld::prepare();
  // The selection changes first and the world second, with no draining in between, so both updates
  // wait in the same run of the queue. The map must take in the new object and not only the new
  // selection.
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
  // The search text and the chosen classes count as one filter each, which makes 2.
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 2);
  pressRightBarButton(0);
  EXPECT_EQ(WorldDataViewModel::numberOfFiltersEnabled(*filter), 0);
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 0);
}

// The first class row of the filter tab stands for objects without a class: those without one (the sketch, the
// fountain's copy) and the plain ones the author adds on this screen ("undefined"). Switching another class off keeps
// them listed; keeping that row alone lists them alone.
TEST_F(WorldDataScreenTest, TheFilterTabsFirstClassRowStandsForTheObjectsWithoutAClass) {
  const auto addObject = [](ObjectData::ObjectClass objectClass, const QString& description) {
    const auto object = ObjectLocalData::create(objectClass);
    object->setTagValue(TaggableData::creatorIdKey, userId);
    object->setTagValue("Description", description);
    object->setLastAccessTime(QDateTime::currentDateTimeUtc());
    WorldLocalData::shared()->addObject(object);
    return object->objectId();
  };
  const QString plain = addObject(ObjectData::ObjectClass::undefined, "Gatehouse");
  const QString painting = addObject(ObjectData::ObjectClass::painting, "The gate at dusk");
  screen->tabSelected(2);
  auto& filterTab = *static_cast<FilterView*>(screen->tabView(WorldDataViewModel::TabIndex::filter));
  const auto& sections = filterTab.tableDataSource()->displayedSections();
  // The section is looked up by its type rather than by a fixed number, so the test holds when the
  // filter shows its sections in another order.
  const int classSection = static_cast<int>(
      std::find(sections.begin(), sections.end(), FilterData::FilterType::objectClass) - sections.begin());
  const auto& classes = ObjectData::objectClassList();
  // Row 0 is the one for objects without a class, so a class at index i of the list has row i + 1.
  // A sculpture at index 2, for example, would be in row 3.
  const int sculptureRow =
      1 + static_cast<int>(std::find(classes.begin(), classes.end(), ObjectData::ObjectClass::sculpture) - classes.begin());
  // The list is read on its own tab, so that it has taken in the filter, and then the filter tab
  // is shown again for the taps that follow.
  const auto listed = [this] {
    screen->tabSelected(0);
    const auto& view = *static_cast<ObjectsListView*>(screen->tabView(WorldDataViewModel::TabIndex::objects));
    const QStringList ids = sorted(view.model()->objectIds());
    screen->tabSelected(2);
    return ids;
  };

  UserGestures::tapRow(*filterTab.table(), {classSection, sculptureRow});
  EXPECT_EQ(listed(), sorted({copy->objectId(), sketch->objectId(), plain, painting})) << "sculptures off";

  // All classes start switched on and a tap toggles one. The sculpture row was switched off above,
  // so tapping it again would switch it back on; row 0 is left out so that it stays on.
  for (int row = 1; row <= static_cast<int>(classes.size()); ++row) {
    if (row != sculptureRow) UserGestures::tapRow(*filterTab.table(), {classSection, row});
  }
  ASSERT_EQ(screen->model().filter()->objectClasses(), QSet<QString>{QString()}) << "the first row alone is on";
  EXPECT_EQ(listed(), sorted({copy->objectId(), sketch->objectId(), plain}));
}

TEST_F(WorldDataScreenTest, ThePlaceRowOpensTheMapWhoseAreaComesBackIntoTheFilter) {
  screen->tabSelected(2);
  auto& filterTab = *static_cast<FilterView*>(screen->tabView(WorldDataViewModel::TabIndex::filter));
  const auto& sections = filterTab.tableDataSource()->displayedSections();
  const int placeSection =
      static_cast<int>(std::find(sections.begin(), sections.end(), FilterData::FilterType::location) - sections.begin());
  UserGestures::tapRow(*filterTab.table(), {placeSection, 0});
  const auto map = std::dynamic_pointer_cast<FilterMapViewController>(navigation->topViewController());
  ASSERT_NE(map, nullptr);
  // Comparing the pointers matters: the map writes the area into this filter, and only a shared
  // one brings it back to the screen.
  EXPECT_EQ(map->filter, screen->model().filter()) << "the screen's own filter, not a copy";

  const QGeoCoordinate chosen(48.1, 11.5);
  map->map()->setCenter(chosen, false);
  const auto& filter = screen->model().filter();
  // The area reaches the filter some time after the map has moved. The distance is in metres, so
  // the centre must come back to within a metre of the chosen point.
  ASSERT_TRUE(waitUntil([&] {
    const auto area = filter->locationArea();
    return area && QGeoCoordinate(area->latitude, area->longitude).distanceTo(chosen) < 1;
  }));
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(screen->tabBar()->numberOfFitersEnabled, 1) << "back on the filter tab, the area counts";
  EXPECT_TRUE(filterTab.tableDataSource()->row({placeSection, 0}).detailText.startsWith("Radius"));
}

TEST_F(WorldDataScreenTest, TheListShowsTheWorkshopAndMergesTwoNewObjectsIntoTheOlder) {
  EXPECT_EQ(screen->title(), "Objects");
  ASSERT_EQ(list().numberOfRows(0), 2) << "the copy and the sketch";
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "screen-list");
  const auto newer = addSketch("Sketch of the gate, seen from the bridge");
  ASSERT_EQ(list().numberOfRows(0), 3) << "the list follows the world";

  // The new sketch was opened last and is row 0, the fixture's sketch is row 1 and the copy row 2.
  // The two taps therefore pick the two objects that were never published.
  pressRightBarButton(0);
  tapRow(0);
  tapRow(1);
  EXPECT_EQ(screen->model().selectionManager()->selectedIds(), (QSet<QString>{newer->objectId(), sketch->objectId()}));
  EXPECT_TRUE(headerIdentifiers().contains("merge"));
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "screen-selection");
  // Both taps come before the question is answered. The second must not queue another one, which
  // is checked once the first has been confirmed.
  tapHeader("merge");
  tapHeader("merge");
  EXPECT_EQ(currentAlert()->title(), "Attention");
  EXPECT_EQ(currentAlert()->actions().front()->style(), SequencedAlert::Action::Style::cancel);
  confirmAlert();
  EXPECT_FALSE(AlertQueue::sequenced().currentAlert()) << "a second tap queued no second alert";
  EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());
  const bool olderKept = WorldLocalData::shared()->findObject(sketch->objectId()) != nullptr;
  const bool newerKept = WorldLocalData::shared()->findObject(newer->objectId()) != nullptr;
  EXPECT_NE(olderKept, newerKept) << "one object is left of the two";
  EXPECT_EQ(list().numberOfRows(0), 2);
}

// A merge the world refuses, for a reason that came up while the question was open or that only the merge finds, says
// why and leaves both objects as they were.
TEST_F(WorldDataScreenTest, AMergeThatIsRefusedSaysWhy) {
  // Each case steps in at one of two moments: beforeTheTap prepares the new sketch before it is
  // selected, and whileAsked changes the conditions between the question and its confirmation. The
  // text in said is the whole notice expected.
  struct Case {
    const char* name;
    std::function<void(ObjectLocalData& sketch)> beforeTheTap;
    std::function<void()> whileAsked;
    QString said;
  };
  const std::vector<Case> cases{
      {"the fountain holds the sketch's activator already",
       [](ObjectLocalData& newSketch) {
         // The refusal rests on the id: the fountain fetched from the server already has an
         // activator with this one. The description is set so that the notice can name it.
         const auto activator = ActivatorLocalData::create(QStringLiteral("ACT-1"));
         activator->setTagValue(TaggableData::descriptionKey, QStringLiteral("North gate"));
         ASSERT_TRUE(newSketch.addNewActivator(activator));
       },
       [] {}, "Not merged: “Fountain” holds the activator “North gate” of “Sketch” already."},
      {"editing switched off meanwhile", [](ObjectLocalData&) {},
       [] { SettingsManager::shared()->setEditingEnabled(false); },
       "Not merged: editing is switched off in the settings."},
      {"the rights on the fountain taken meanwhile", [](ObjectLocalData&) {}, [] { setRights("read"); },
       "Not merged: you may neither remove nor extend “Fountain”."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases switch editing off or take rights away, and the settings are shared, so each
    // round starts by restoring both.
    SettingsManager::shared()->setEditingEnabled(true);
    setRights("read;create;remove;edit;extend");
    const auto newSketch = addSketch("Sketch");
    // A fatal assertion inside the case's function would end only that function; the macro ends
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(c.beforeTheTap(*newSketch));
    pressRightBarButton(0);
    // The rows are looked up by id because refused sketches stay listed. The copy is in row 2 in
    // the first round, in row 3 in the second and in row 4 in the third.
    tapRow(rowOf(copy->objectId()));
    tapRow(rowOf(newSketch->objectId()));
    tapHeader("merge");
    c.whileAsked();
    confirmAlert();
    const auto notice = currentAlert();
    ASSERT_TRUE(notice) << "nothing confirmed ends in silence";
    EXPECT_EQ(notice->message(), c.said);
    // Dismisses the notice. Left open, it would be the current alert in the next round and be
    // confirmed in place of the merge question.
    notice->tapAction(0);
    drainMainQueue();
    EXPECT_FALSE(copy->isToBeDeleted());
    EXPECT_TRUE(WorldLocalData::shared()->findObject(newSketch->objectId())) << "the sketch stays";
    EXPECT_FALSE(screen->model().selectionManager()->multiSelectionMode());
  }
}

TEST_F(WorldDataScreenTest, SwipesActOnTheirRowAndCloneOpensTheCopy) {
  swipeRow(1, -80);
  ASSERT_TRUE(list().actionsView()->isVisible());
  Screenshots::saveAtPhoneSizes(window, "OwnObjects", "screen-swipe");
  tapSwipeAction("Remove");
  confirmAlert();
  EXPECT_TRUE(copy->isToBeDeleted());
  EXPECT_FALSE(copy->isSyncWithFile()) << "a swipe removal reaches the file as the header's does";

  // The copy marked for removal is still listed, and the sketch is still row 0. The swipe goes the
  // other way, to the side that holds "Clone".
  swipeRow(0, 80);
  tapSwipeAction("Clone");
  const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(navigation->topViewController());
  ASSERT_NE(editor, nullptr) << "the clone opens in the editor";
  ASSERT_TRUE(screen->objectData());
  EXPECT_NE(screen->objectData(), sketch);
  EXPECT_EQ(screen->objectData()->tagValue("Description"), "Copy of Sketch of the gate");
}

// The author opens the menu of the fountain's row; meanwhile an object the server no longer has leaves the device and
// the rows below it move up. The menu's removal still takes the fountain, and its question names it; a menu whose own
// object leaves closes, and nothing is asked.
TEST_F(WorldDataScreenTest, ARowsMenuActsOnTheObjectItWasOpenedForAfterTheListReloads) {
  addPublishedCopy("CRANE", "Harbour crane", 0);
  const auto lantern = addPublishedCopy("LANTERN", "Old lantern", 2 * 3600);
  ASSERT_EQ(rowOf("CRANE"), 0);
  ASSERT_EQ(rowOf("LANTERN"), rowOf("OBJ-1") + 1);
  // The rows are crane 0, sketch 1, fountain 2 and lantern 3. Once the crane is gone, row 2 is the
  // lantern, so a menu that remembered its row and not its object would remove the wrong one. The
  // QPointer turns null if the menu is deleted when it closes.
  QPointer<QMenu> menu = UserGestures::openRowMenu(list(), {0, rowOf("OBJ-1")});
  ASSERT_TRUE(menu);

  ServerDataRequest::removeObjects({"CRANE"});
  drainMainQueue();
  ASSERT_EQ(rowOf("CRANE"), -1);
  ASSERT_TRUE(menu && menu->isVisible()) << "its object is still listed";
  ASSERT_TRUE(UserGestures::chooseMenuEntry(*menu, "Remove"));
  const auto question = currentAlert();
  ASSERT_TRUE(question);
  EXPECT_EQ(question->message(), "“Fountain” is marked for removal: publishing removes it from the server.");
  confirmAlert();
  EXPECT_TRUE(copy->isToBeDeleted());
  EXPECT_FALSE(lantern->isToBeDeleted()) << "the row below it now";

  menu = UserGestures::openRowMenu(list(), {0, rowOf("LANTERN")});
  ASSERT_TRUE(menu);
  ServerDataRequest::removeObjects({"LANTERN"});
  drainMainQueue();
  EXPECT_TRUE(!menu || !menu->isVisible()) << "its object left the list";
  // A closed menu may still exist. Its entry is triggered all the same, to show that it asks
  // nothing once its object has gone.
  if (menu) UserGestures::chooseMenuEntry(*menu, "Remove");
  EXPECT_FALSE(currentAlert());
}

// However the server answers an edit's publication, the row shows the object's new state as soon as the answer comes:
// refused (still to publish), taken, or held back for approval.
TEST_F(WorldDataScreenTest, ARowShowsTheStateItsObjectsPublicationEndedIn) {
  struct Case {
    const char* answer;
    const char* shown;
  };
  const std::vector<Case> cases{
      {"Failed", "to_commit_icon"}, {"Ok", "synced_icon"}, {"Pending", "pending_changes_icon"}};
  bool fetched = false;
  request->objectData("OBJ-2", [&](DataRequestStatus status, auto&&...) { fetched = status == DataRequestStatus::success; });
  ASSERT_TRUE(waitUntil([&] { return fetched; }, 15s));
  // The stand-in's bench lacks what the object's check asks of a published object.
  const auto serverCopy = WorldServerData::shared()->findObject("OBJ-2");
  serverCopy->setTagValue(TaggableData::creatorIdKey, userId);
  serverCopy->setCreationTime(QDateTime::currentDateTimeUtc());
  const auto bench = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-2");
  bench->setLastAccessTime(QDateTime::currentDateTimeUtc());
  const auto link = ServerCommunicationManager::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Sets how the test server answers the next changes to tags, so each round ends in the state
    // its case names.
    server->send({{"changeAnswers", QJsonObject{{"setTags", c.answer}}}});
    // The text differs in each round, as in "Answered Failed" and then "Answered Ok", so the bench
    // has something to publish every time, whatever the round before left behind.
    bench->setTagValue("Comment", QStringLiteral("Answered %1").arg(c.answer));
    ASSERT_EQ(shownSyncIcon("OBJ-2"), "to_commit_icon");
    swipeRow(rowOf("OBJ-2"), 80);
    tapSwipeAction("Publish");
    confirmAlert("A comment on the bench");
    ASSERT_TRUE(waitUntil([&link] { return link->committingMessages().empty(); }, 15s));
    EXPECT_EQ(shownSyncIcon("OBJ-2"), c.shown);
    while (currentAlert()) confirmAlert();
  }
}

// The server may still refuse a change it holds back for approval: Clear, from the header or a row, leaves such an
// object on the device as clearing all objects does, and its mark shows in the list again after a quit.
TEST_F(WorldDataScreenTest, ClearLeavesAnObjectWhoseChangeAwaitsApproval) {
  // The user's objects on the server are listed here too, so that a cleared one would come back as published.
  SettingsManager::shared()->setShowMyObjectsEnabled(true);
  server->send({{"changeAnswers", QJsonObject{{"addNew", "Pending"}}}});
  const auto link = ServerCommunicationManager::shared();
  // Sent through the communication manager, not the screen, since only the pending state it leads
  // to matters here. The sketch was never published, so it goes out as a new object, the kind
  // answered with "Pending" above.
  ASSERT_EQ(link->commitChanges({sketch}, "The gate in spring"), ServerCommunicationManager::CommitResult::sent);
  ASSERT_TRUE(waitUntil([&link] { return link->committingMessages().empty(); }, 15s));
  ASSERT_EQ(link->pendingMessageSenders().size(), 1u);
  const auto notice = currentAlert();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->message(), "The change waits for approval");
  confirmAlert();
  // The id is kept because the object has to be found again in the worlds that restart reads from
  // the files.
  const QString sketchId = sketch->objectId();
  screen->tabSelected(0);
  ASSERT_EQ(syncIcon(sketchId), "pending_changes_icon");

  swipeRow(rowOf(sketchId), -80);
  QStringList swiped;
  for (const auto* button : list().actionsView()->buttons()) swiped << button->text();
  EXPECT_FALSE(swiped.contains("Clear")) << swiped.join(", ").toStdString();
  list().hideActions();

  // The selection mixes an object that may be cleared with one that may not. Clear is still
  // offered and has to act on the first alone.
  selectObjects({copy, sketch});
  tapHeader("clear");
  confirmAlert();
  EXPECT_FALSE(WorldLocalData::shared()->findObject("OBJ-1")) << "the unchanged copy left the device";
  EXPECT_EQ(WorldLocalData::shared()->findObject(sketchId), sketch) << "the sketch awaiting approval stays";
  // Shown again, as when the user comes back from an object, the list copies the user's objects from the server.
  navigation->pushViewController(std::make_shared<ViewController>(), false);
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(syncIcon(sketchId), "pending_changes_icon");

  restart();
  EXPECT_EQ(syncIcon(sketchId), "pending_changes_icon") << "the mark outlives a quit";
  EXPECT_EQ(ServerCommunicationManager::shared()->pendingMessageSenders().size(), 1u);
}

TEST_F(WorldDataScreenTest, AddingAPlainObjectAsksForADescriptionAndOpensIt) {
  const auto group = UserGroupServerData::initWithGroupId(QStringLiteral("WORKSHOP"));
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
  WorldServerData::shared()->groups()->insert(group);
  // The workshop is the only group named in the rights, so the new object has just one group to go
  // to, and the test expects to find it there.
  SettingsManager::shared()->userData()->setGroupRights(
      {{"WORKSHOP", UserData::RightData::initFromIdList("read;create;remove;edit;extend")}});
  tapHeader("addObject");
  auto sheet = currentAlert();
  // The sheet asks where the device is; the sensors' notice about location access comes first here.
  if (sheet && titles(*sheet).size() == 1) {
    sheet->tapAction(0);
    sheet = currentAlert();
  }
  ASSERT_TRUE(sheet);
  EXPECT_EQ(titles(*sheet).front(), "New object");
  sheet->tapAction(0);
  auto prompt = currentAlert();
  ASSERT_TRUE(prompt);
  // "Gate" has four characters and leaves the last action disabled; "Gatehouse" has nine and
  // enables it. The text is set through editText so that the prompt checks it again each time.
  prompt->textFields().front()->editText("Gate");
  EXPECT_FALSE(prompt->actions().back()->isEnabled()) << "four characters are not enough";
  prompt->textFields().front()->editText("Gatehouse");
  prompt->tapAction(prompt->actions().size() - 1);
  drainMainQueue();
  ASSERT_NE(std::dynamic_pointer_cast<ObjectTabBarController>(navigation->topViewController()), nullptr);
  ASSERT_TRUE(screen->objectData());
  EXPECT_EQ(screen->objectData()->tagValue("Description"), "Gatehouse");
  EXPECT_EQ(screen->objectData()->tagValue(TaggableData::creatorIdKey), userId);
  EXPECT_EQ(screen->objectData()->tagValue("UserGroupId"), "WORKSHOP");
}

// Stands for the camera screen at the root of the stack the own objects were pushed on.
class CameraRoot : public ViewController, public CameraSelectionModel {
 protected:
  bool isHeadsetConnected() const override { return false; }
};

TEST_F(WorldDataScreenTest, ATappedRowIsShownOnTheCameraScreenBelowOrOnTheHome) {
  // With a delegate set, a tapped row goes to it and the screen closes. The second half sets none,
  // so there the screen has to find the camera among the controllers below it.
  screen->selectObjectDelegate = homeScreen;
  tapRow(0);
  EXPECT_EQ(navigation->topViewController(), homeScreen) << "the screen closes over the home";

  const auto camera = std::make_shared<CameraRoot>();
  navigation = NavigationController::create(camera);
  window.setRootViewController(navigation);
  const auto again = WorldDataViewController::create();
  navigation->pushViewController(again, false);
  drainMainQueue();
  // The helpers read the fixture's screen, so tapRow would still act on the closed one without
  // this.
  screen = again;
  tapRow(1);
  EXPECT_EQ(navigation->topViewController(), camera) << "back to the camera screen";
  ASSERT_TRUE(camera->focusedObjectInfo());
  EXPECT_EQ(camera->focusedObjectInfo()->objectId, "OBJ-1");
}

// The filter tab is made when it is first pressed, not with the screen, so a search typed before builds nothing of it.
// Its parent row names the chosen parent and lists the parents only when its picker opens, anew at each opening; a
// parent picked there with the keyboard narrows the list.
TEST_F(WorldDataScreenTest, TheFilterTabIsMadeWhenFirstPressedAndItsParentsAreListedWhenThePickerOpens) {
  // The museum is a parent because the crane names it as one. The crane and the two bollards have
  // no children yet, so the picker must leave them out.
  const auto museum = addSketch("Harbour museum");
  const auto crane = addSketch("Crane");
  crane->setTagValue(ObjectData::parentObjectIdTag, museum->objectId());
  for (const char* bollard : {"Bollard north", "Bollard south"}) addSketch(bollard);
  EXPECT_EQ(screen->tabView(WorldDataViewModel::TabIndex::filter), nullptr) << "nothing of the filter behind the list";
  pressRightBarButton(1);
  QTest::keyClicks(screen->searchField(), "c");
  drainMainQueue();
  EXPECT_EQ(screen->tabView(WorldDataViewModel::TabIndex::filter), nullptr) << "a keystroke builds nothing of it";
  screen->searchBarCancelButtonClicked();

  QTest::mouseClick(screen->tabBar()->collectionView()->viewport(), Qt::LeftButton, {},
                    screen->tabBar()->collectionView()->frameForItem({0, 2}).center());
  drainMainQueue();
  auto* filterTab = qobject_cast<FilterView*>(screen->tabView(WorldDataViewModel::TabIndex::filter));
  ASSERT_NE(filterTab, nullptr);
  ASSERT_TRUE(filterTab->isVisible());
  const auto& sections = filterTab->tableDataSource()->displayedSections();
  const int parents = static_cast<int>(
      std::find(sections.begin(), sections.end(), FilterData::FilterType::parentObject) - sections.begin());
  // The cell is fetched anew at each use, as the table may replace it when the filter changes; a
  // pointer kept from before the pick could be out of date.
  const auto parentRow = [&] {
    return dynamic_cast<ListPickerCell*>(UserGestures::rowInSight(*filterTab->table(), {parents, 0}));
  };
  ASSERT_NE(parentRow(), nullptr);
  EXPECT_EQ(parentRow()->textLabel()->text(), "None");
  EXPECT_EQ(parentRow()->picker()->rowCount(), 0) << "no object is listed before the picker opens";

  QTest::mouseClick(parentRow(), Qt::LeftButton);
  ListPicker& picker = *parentRow()->picker();
  ASSERT_TRUE(picker.isVisible());
  QStringList listed;
  for (int row = 0; row < picker.rowCount(); ++row) listed << picker.list()->item(row)->text();
  EXPECT_EQ(listed, (QStringList{"None", "Harbour museum"})) << "only a parent is offered";
  ASSERT_TRUE(UserGestures::pickWithKeys(picker, "Harbour museum"));
  EXPECT_EQ(screen->model().filter()->parentObjectIds(), QSet<QString>{museum->objectId()});
  EXPECT_EQ(parentRow()->textLabel()->text(), "Harbour museum");
  EXPECT_EQ(parentRow()->picker()->rowCount(), 0) << "listed again only at the next opening";

  // The new sketch names the crane as its parent, so the next opening has three rows: "None", the
  // museum and the crane. A list kept from the first opening would still have two.
  const auto cousin = addSketch("Harbour office");
  cousin->setTagValue(ObjectData::parentObjectIdTag, crane->objectId());
  QTest::mouseClick(parentRow(), Qt::LeftButton);
  EXPECT_EQ(parentRow()->picker()->rowCount(), 3) << "the crane became a parent since";
}

// The back button pressed while the search field still has the keyboard leads back to the home, the search kept.
TEST_F(WorldDataScreenTest, TheBackButtonLeavesWhileTheSearchFieldIsBeingTypedIn) {
  pressRightBarButton(1);
  // A widget has keyboard focus only while its window is the active one, so the window is
  // activated before the field asks for focus.
  QApplication::setActiveWindow(&window);
  screen->searchField()->setFocus();
  QTest::keyClicks(screen->searchField(), "g");
  drainMainQueue();
  // Without focus in the field the rest would prove nothing about leaving while typing, so the
  // test stops here if it is missing.
  ASSERT_TRUE(screen->searchField()->hasFocus());
  QTest::mouseClick(navigation->navigationBar()->backButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(navigation->topViewController(), homeScreen);
  // The screen has left the stack, but the fixture still holds it, so its model can be read.
  EXPECT_EQ(screen->model().filter()->searchText(), "g");
}

}  // namespace world_data_screen_test
