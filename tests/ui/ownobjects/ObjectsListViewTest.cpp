/*
 * A real list view is filled with local objects here and checked through its rows: texts, icons,
 * colours, selection and swipe actions. Objects are created first, then show lays the rows out,
 * and only then can cell, tap and swipe reach them. The view reports openings to a recording
 * screen and keeps the chosen ids in a selection manager the fixture can read. The last two tests
 * use cells without a list to check how a row observes its object and explains its sync state.
 */
#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/WorldLocalData.h"
#include "platform/ui/Animations.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "settings/FilteredObjectsManager.h"
#include "settings/SettingsManager.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/ownobjects/ObjectListCell.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/OwnObjectsWorld.h"
#include "ui/settings/SelectionManager.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace objects_list_view_test {

using namespace OwnObjectsWorld;

namespace {

class ObjectsListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signIn();
    view.filter = screenFilter();
    // Replaces the manager the view was constructed with, so that the tests can read the selection
    // the view works on.
    view.selectionManager = selection;
    view.setDelegate(screen);
    view.resize(Screenshots::phoneSizes().back());
  }
  // The user's workshop: objects in every state a row shows.
  void fillWorkshop() {
    // The last argument sets the order, the highest number first: 9 becomes row 0, the unpublished
    // 7 row 2, the chapel with 5 row 4, and the benches 4 to 0 fill rows 5 to 9. Tests address
    // rows by these positions.
    publishedCopy("SRV-A", "Harbour crane", 9);
    const auto favourite = publishedCopy("SRV-B", "Orchard gate", 8);
    favourite->setFavourite(true);
    newObject("Mosaic floor, not yet published", 7);
    const auto marked = publishedCopy("SRV-C", "Old lantern", 6);
    marked->setToBeDeleted(true);
    const auto hidden = publishedCopy("SRV-D", "Closed chapel", 5);
    hidden->setTagValue("IsEnabled", "false");
    for (int minute = 4; minute >= 0; --minute) publishedCopy(QStringLiteral("SRV-N%1").arg(minute), QStringLiteral("Bench %1").arg(minute), minute);
  }
  void show() {
    view.show();
    view.reloadData();
    // Lays the rows out at once, so that cells exist without waiting for the event loop.
    view.table()->layoutRows();
  }
  // Gives null when the table has no cell for the row or one of another type, so ask for rows in
  // sight.
  ObjectListCell* cell(int row) const {
    return dynamic_cast<ObjectListCell*>(view.table()->cellForRow({0, row}));
  }
  void tap(int row) { UserGestures::tapRow(*view.table(), {0, row}); }
  // A positive dx reveals the leading actions, a negative one the trailing actions.
  void swipe(int row, int dx) { UserGestures::swipeRow(*view.table(), {0, row}, dx); }
  QStringList shownButtons() const {
    QStringList texts;
    // A button without text still takes its place in the list, so the comparison also covers the
    // order of the buttons.
    for (const auto* button : view.table()->actionsView()->buttons())
      texts.append(button->text().isEmpty() ? QStringLiteral("(icon)") : button->text());
    return texts;
  }

  AlertWindow alertWindow;
  // Declared before the view and so destroyed after it: animations stay off for the view's whole
  // life.
  const Animations::Disabled noAnimations;
  std::shared_ptr<SelectionManager> selection = SelectionManager::create();
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  ObjectsListView view{FilteredObjectsManager::shared(), SelectionManager::create()};
};

}  // namespace

TEST_F(ObjectsListViewTest, RowsShowTheWorkshopLatestOpenedFirst) {
  fillWorkshop();
  show();
  ASSERT_EQ(view.table()->numberOfRows(0), 10);
  EXPECT_EQ(cell(0)->titleLabel()->text(), "Harbour crane");
  EXPECT_EQ(cell(0)->syncStateImageName(), "synced_icon");
  // Rows 1 to 4 each stand for one state: favourite, not yet published, marked for removal,
  // switched off.
  EXPECT_EQ(cell(1)->backgroundColor(), GlobalColor::favouriteBkColor());
  EXPECT_EQ(cell(2)->syncStateImageName(), "to_commit_icon");
  // An object marked for removal keeps its row and differs by its icon.
  EXPECT_EQ(cell(3)->syncStateImageName(), "deleted_icon");
  EXPECT_EQ(cell(4)->titleColor(), GlobalColor::grayColor()) << "a disabled object's title is grey";
  EXPECT_EQ(cell(0)->avatarImageName(), "objectType_painting");
  EXPECT_EQ(view.table()->rectForRow({0, 0}).height(), ObjectListCell::rowHeight);
  Screenshots::saveAtPhoneSizes(view, "OwnObjects", "list");
  EXPECT_LE(view.table()->widgetCount(), 14) << "only the rows in sight have widgets";
}

// Without a picture a row shows where it goes as a card does: its class's symbol, or the picture symbol for an
// object of no known class, in grey on a grey ground.
TEST_F(ObjectsListViewTest, ARowWithoutAPictureShowsAPicturesPlace) {
  newObject("Harbour crane", 2);
  // Setting nullopt takes the tag away, which makes this an object of no known class. With the
  // lower number it lands in row 1.
  newObject("Bench", 1)->setTagValue("ObjectClass", std::nullopt);
  show();
  ASSERT_EQ(view.table()->numberOfRows(0), 2);
  EXPECT_EQ(cell(1)->avatarImageName(), "objectType_undefined");
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(isGreyPicturePlace(cell(row)->avatar()->pixmap()));
  }
}

TEST_F(ObjectsListViewTest, ATitleFallsBackToTheCommentThenTheCreationTime) {
  const auto commented = newObject("", 2);
  // The description is taken away altogether, so that the row has to look for its title elsewhere.
  commented->setTagValue("Description", std::nullopt);
  commented->setTagValue("Comment", "Left of the door");
  const auto bare = newObject("", 1);
  bare->setTagValue("Description", std::nullopt);
  show();
  EXPECT_EQ(cell(0)->titleLabel()->text(), "Left of the door");
  EXPECT_EQ(cell(1)->titleLabel()->text(), bare->creationTimeText());
  // Without this the comparison above would also pass if both texts were empty.
  EXPECT_FALSE(cell(1)->titleLabel()->text().isEmpty());
}

TEST_F(ObjectsListViewTest, APlainTapOpensTheObjectAndATapOnASelectedRowClearsTheSelection) {
  fillWorkshop();
  show();
  tap(1);
  EXPECT_EQ(screen->requests, QStringList{"open SRV-B"});
  // The opened id stays in the selection although its row is drawn unselected; the two differ
  // until the row is laid out again.
  EXPECT_EQ(selection->selectedIds(), QSet<QString>{"SRV-B"});
  EXPECT_FALSE(view.isRowShownSelected(1)) << "drawn unselected once opened";

  // A row that comes into sight again shows its id's selection; tapping it then deselects everything.
  view.reloadData();
  view.table()->layoutRows();
  EXPECT_TRUE(view.isRowShownSelected(1));
  EXPECT_TRUE(cell(1)->isSelected());
  tap(1);
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  EXPECT_FALSE(cell(1)->isSelected());
  // The second tap only cleared the selection; the single request is still the one from the first
  // tap.
  EXPECT_EQ(screen->requests.size(), 1);
}

TEST_F(ObjectsListViewTest, InSelectionModeTapsPickRowsAndLeavingTheModeEmptiesTheSelection) {
  fillWorkshop();
  show();
  view.setMultiSelectionMode(true);
  // Rows 0, 2 and 4 are picked and row 2 is dropped again by its second tap, which leaves SRV-A
  // and SRV-D.
  tap(0);
  tap(2);
  tap(4);
  tap(2);
  EXPECT_EQ(selection->selectedIds(), (QSet<QString>{"SRV-A", "SRV-D"}));
  EXPECT_TRUE(cell(0)->isSelected() && cell(4)->isSelected());
  EXPECT_FALSE(cell(2)->isSelected());
  EXPECT_TRUE(screen->requests.isEmpty());
  // Every title reads on its row, the greyed title of a switched-off object too, chosen or not.
  for (int row = 0; row < 5; ++row) {
    ObjectListCell* shown = cell(row);
    // Measured on the drawn pixels of the title's area, so the row's background in its current
    // selection state counts too.
    EXPECT_GE(Contrast::inArea(shown->grab().toImage(), shown->titleLabel()->geometry()), 4.5)
        << shown->titleLabel()->text().toStdString();
  }
  Screenshots::saveAtPhoneSizes(view, "OwnObjects", "selection-mode");

  swipe(0, -80);
  EXPECT_FALSE(view.table()->actionsView()->isVisible()) << "no swipes while picking";
  view.setMultiSelectionMode(false);
  // Leaving the mode empties the manager as well as the drawn state; ids left behind would turn up
  // selected at the next layout.
  EXPECT_TRUE(selection->selectedIds().isEmpty());
  EXPECT_FALSE(cell(0)->isSelected());
}

TEST_F(ObjectsListViewTest, SwipesRevealTheRowsActionsOnBothEdges) {
  fillWorkshop();
  show();
  // Revealed actions belong to the width they were revealed at: each phone size swipes anew.
  for (const QSize& size : Screenshots::phoneSizes()) {
    view.table()->hideActions();
    view.resize(size);
    view.table()->layoutRows();
    // Row 2 is the unpublished object, so Publish is among its actions.
    swipe(2, 80);
    ASSERT_TRUE(view.table()->actionsView()->isVisible());
    EXPECT_EQ(shownButtons(), (QStringList{"Edit", "Publish", "Clone"}));
    EXPECT_EQ(view.table()->actionsView()->x(), 0);
    Screenshots::save(view, "OwnObjects", "swipe-leading");
    view.table()->hideActions();

    // Row 0 holds a published copy. Its trailing buttons are listed from the edge inwards, so
    // Remove is the outermost.
    swipe(0, -80);
    ASSERT_TRUE(view.table()->actionsView()->isVisible());
    EXPECT_EQ(shownButtons(), (QStringList{"Remove", "Clear", "(icon)"})) << "the first action stands at the edge";
    // QRect::right() is the last column inside the rectangle: in a viewport 360 wide, a view flush
    // with the edge gives 359.
    EXPECT_EQ(view.table()->actionsView()->geometry().right(), view.table()->viewport()->width() - 1);
    Screenshots::save(view, "OwnObjects", "swipe-trailing");
  }

  // The favourite action runs at once and the row follows.
  view.table()->actionsView()->buttons().back()->click();
  // The button clicked above belongs to row 0, whose trailing actions the last pass of the loop
  // left open; the last button is the favourite icon.
  EXPECT_TRUE(std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject("SRV-A"))->isFavourite());
  EXPECT_EQ(cell(0)->backgroundColor(), GlobalColor::favouriteBkColor());
}

TEST_F(ObjectsListViewTest, EachRowFollowsItsObjectUnderAnIdOfItsOwn) {
  const auto object = newObject("Watched", 1);
  ObjectListCell first;
  auto second = std::make_unique<ObjectListCell>();
  first.setObjectData(object);
  second->setObjectData(object);
  EXPECT_NE(first.observerId(), second->observerId());
  // Destroying the cell ends its observation. If both cells shared an id, this would remove the
  // first one's entry too.
  second.reset();
  object->setTagValue("Description", "Renamed");
  object->markChanged(false, true);
  // The change reaches the observers through the main queue, so the title is read only after
  // draining it.
  drainMainQueue();
  EXPECT_EQ(first.titleLabel()->text(), "Renamed") << "a departing row does not silence another";

  first.prepareForReuse();
  EXPECT_FALSE(object->observers().count(first.observerId())) << "a reused row lets go of its object";
}

TEST_F(ObjectsListViewTest, TheSyncStateTellsASignedInUserWhatItMeans) {
  // Created locally and never sent, so the row has an unsent state to explain.
  const auto object = newObject("Unsent", 1);
  ObjectListCell row;
  row.setObjectData(object);
  EXPECT_FALSE(row.syncViewAsButton()->isHidden());
  EXPECT_EQ(row.syncViewAsButton()->accessibleName(), "Has changes not yet sent");
  row.syncViewAsButton()->click();
  row.syncViewAsButton()->click();
  drainMainQueue();
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "Has changes not yet sent");
  // The count covers waiting alerts and not the one on show, so 0 means that the second tap queued
  // nothing.
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u) << "two taps, one alert";

  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  // The row is told to read the user again after the sign-out, since whether the state can be
  // tapped depends on it.
  row.updateContent();
  EXPECT_TRUE(row.syncViewAsButton()->isHidden()) << "signed out, the state cannot be tapped";
}

}  // namespace objects_list_view_test
