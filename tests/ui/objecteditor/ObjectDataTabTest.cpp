/*
 * Checks the data tab of the object editor: which bar buttons it offers, when it lets the user
 * edit, how it shows and removes the avatar, and what its publish and analyser alerts do. Tests
 * make an object with own(), usually hand it to open(), which puts a new editor on the navigation,
 * and then reach the tab through dataTab(). Alerts wait in the shared AlertQueue::sequenced(), so
 * tests that raise several in turn clear it in between. The rule for the bar buttons is a static
 * function and is checked from a table without a window.
 */
#include "core/AlertQueue.h"
#include "core/RecordingObserver.h"
#include "core/SequencedAlert.h"
#include "model/LocationArea.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/map/MapProjection.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/OnScreenKeyboard.h"
#include "support/Screenshots.h"
#include "support/UserGestures.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/map/Map.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TaggableDataTableView.h"
#include "ui/tageditor/TextFieldTagCell.h"

#include <QImage>
#include <QInputMethod>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace object_data_tab_test {

namespace {

using BarButton = ObjectDataTabModel::BarButton;
using enum ConsistencyState;

// The editor of one of the user's own objects on the home screen's navigation, as the preview opens it.
class ObjectDataTabTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  // Replaces editor, so dataTab() then speaks of the newest object; loops call it once per case.
  // The smallest window size makes the layout checks run where room is tightest.
  void open(const std::shared_ptr<ObjectLocalData>& object) {
    editor = ObjectTabBarController::create(object);
    push(editor, Window::smallestSize);
  }
  // Needs open() first, since editor is null until then. The cast is unchecked and relies on the
  // data tab being the first view controller. The reference holds only as long as the editor keeps
  // that controller.
  ObjectDataViewController& dataTab() const {
    return *std::static_pointer_cast<ObjectDataViewController>(editor->viewControllers().front());
  }

  // Declared before editor and so destroyed after it: the fixture lets go of its editor while this
  // is still in place.
  TemporaryHome temporaryHome;
  std::shared_ptr<ObjectTabBarController> editor;
};

}  // namespace

// Needs no fixture, because barButtons works from its two arguments alone. The vectors are
// compared whole, so the order of the buttons counts too.
TEST(ObjectDataTabModelTest, TheBarButtonsFollowTheWorstIssueAndTheSyncState) {
  struct Case {
    ConsistencyState severity;
    int syncState;
    std::vector<BarButton> buttons;
  };
  // The repair button follows the severity in every sync state. Revert appears only in state 1,
  // which is that of an object with changes to send, and save needs state 1 and no error. So error
  // with 1 gives repairError and revert, while error with 2 leaves repairError alone.
  const std::vector<Case> cases{
      {error, 1, {BarButton::repairError, BarButton::revert}},
      {warning, 1, {BarButton::repairWarning, BarButton::save, BarButton::revert}},
      {ok, 1, {BarButton::save, BarButton::revert}},
      {ok, 0, {}},
      {warning, 0, {BarButton::repairWarning}},
      {error, 2, {BarButton::repairError}},
      {ok, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "severity " << int(c.severity) << " sync " << c.syncState);
    EXPECT_EQ(ObjectDataTabModel::barButtons(c.severity, c.syncState), c.buttons);
  }
}

TEST_F(ObjectDataTabTest, TheTabBarKeepsTheChosenTabsTitleAndTheDataTabShowsItsButtons) {
  const auto object = own("BAR", {{"Description", "Lantern"}});
  open(object);
  EXPECT_EQ(editor->title(), "Data");
  EXPECT_EQ(dataTab().shownBarButtons(), (std::vector<BarButton>{BarButton::save, BarButton::revert}))
      << "a new object has changes to send";
  EXPECT_EQ(editor->rightBarButtonItems().size(), 2u);
  Screenshots::saveAtPhoneSizes(window, "ObjectEditor", "data-tab");

  // The bar's items belong to the chosen tab: going to the media tab must swap the data tab's two
  // buttons for its own single one.
  editor->tabButtons()[ObjectTabBarController::mediaTab]->click();
  EXPECT_EQ(editor->title(), "Media");
  // Fatal on a mismatch, because the next check calls front(), which must not run on an empty
  // list.
  ASSERT_EQ(editor->rightBarButtonItems().size(), 1u) << "the data tab takes its buttons along";
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Select");
  Screenshots::saveAtPhoneSizes(window, "ObjectEditor", "media-tab");
  editor->tabButtons()[ObjectTabBarController::activatorsTab]->click();
  EXPECT_EQ(editor->title(), "Activators");
  EXPECT_NE(std::dynamic_pointer_cast<MediaContainerViewController>(editor->viewControllers()[ObjectTabBarController::mediaTab]),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ActivatorsListViewController>(
                editor->viewControllers()[ObjectTabBarController::activatorsTab]),
            nullptr);
  Screenshots::saveAtPhoneSizes(window, "ObjectEditor", "activators-tab");
  // Coming back must restore both buttons, not just the title.
  editor->tabButtons()[ObjectTabBarController::dataTab]->click();
  EXPECT_EQ(editor->title(), "Data");
  EXPECT_EQ(editor->rightBarButtonItems().size(), 2u);
}

TEST_F(ObjectDataTabTest, TheBarShowsAnalyserPublishAndRevertFromTheRightEdgeInwards) {
  // A spoken entry without its kind is a warning only: the object may still be published.
  open(own("WARN", {{"Description", "Lantern"}},
           {{"TALK", {{"CreatorId", "ME"}, {"Language", "en"}, {"Description", "Welcome"}}}}));
  ASSERT_EQ(dataTab().shownBarButtons(),
            (std::vector<BarButton>{BarButton::repairWarning, BarButton::save, BarButton::revert}));
  // The order of this list is not relied on. Sorting by x, largest first, gives the order the user
  // sees from the right edge, which must match the order of shownBarButtons().
  std::vector<QToolButton*> buttons = navigation->navigationBar()->rightButtons();
  std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) { return a->x() > b->x(); });
  QStringList fromTheRight;
  for (QToolButton* button : buttons) fromTheRight << button->accessibleName();
  EXPECT_EQ(fromTheRight, QStringList({"Warnings", "Publish", "Revert"}));
  // Allows a margin of 20: on a bar 320 wide, the button's right edge must lie beyond 300.
  EXPECT_GT(buttons.front()->geometry().right(), navigation->navigationBar()->width() - 20)
      << "the analyser stands at the bar's edge";
  Screenshots::saveAtPhoneSizes(window, "ObjectEditor", "data-tab-warning");
}

TEST_F(ObjectDataTabTest, TheFieldBeingEditedStaysAboveTheOnScreenKeyboard) {
  open(own("TYPE", {{"Description", "Lantern"}}));
  TaggableDataTableView& table = *dataTab().tagTable();
  const int comment = indexOf(*dataTab().taggableDataSource(), Section::commentSection);
  // The comment is the lowest row in sight when the user starts typing in it.
  const QRect commentRow = table.rectForRow({comment, 0});
  // QRect::bottom() is the last line inside the row, hence the + 1. A row from 700 with a height
  // of 44 has bottom() 743, so in a viewport 500 high the value is 244 and the row ends exactly at
  // the lower edge. The max keeps the value at 0 when the content is shorter than the viewport.
  table.verticalScrollBar()->setValue(std::max(0, commentRow.bottom() + 1 - table.viewport()->height()));
  table.layoutRows();
  auto* field = static_cast<TextFieldTagCell*>(table.cellForRow({comment, 0}))->textField();
  // Keyboard focus goes to the active window only, so the test waits for that before it touches
  // the field.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The keyboard rises over the lower 300 points of the window, the tab bar included, as the user taps the field.
  const KeyboardOfHeight keyboard(300);
  const int keyboardTop = window.height() - 300;
  // The field has to start out below the keyboard's top edge; otherwise the later check would pass
  // without the table having moved anything.
  ASSERT_GT(field->mapTo(&window, QPoint(0, field->height())).y(), keyboardTop);
  field->setFocus(Qt::MouseFocusReason);
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(QGuiApplication::inputMethod()->isVisible());
  // The inset covers only the part of the table under the keyboard, not the keyboard's whole
  // height. With the keyboard's top at 268 and the table ending at 519 in window coordinates, it
  // is 251; the rest of the 300 lies over what is below the table.
  const int tableBottom = table.viewport()->mapTo(&window, QPoint(0, table.viewport()->height())).y();
  EXPECT_EQ(table.bottomInset(), tableBottom - keyboardTop);
  EXPECT_LE(field->mapTo(&window, QPoint(0, field->height())).y(), keyboardTop) << "the comment is in sight";
  EXPECT_TRUE(field->hasFocus());
  // Hiding the keyboard must give the room back, or an empty strip would stay below the rows.
  QGuiApplication::inputMethod()->hide();
  EXPECT_EQ(table.bottomInset(), 0);
}

TEST_F(ObjectDataTabTest, EditingNeedsTheSettingAndTheRightToEdit) {
  struct Case {
    const char* name;
    bool setting;
    QString group;
    bool editable;
  };
  const std::vector<Case> cases{
      {"own group, setting on", true, "G", true},
      {"own group, setting off", false, "G", false},
      {"a group without rights", true, "OTHER", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsManager::shared()->setEditingEnabled(c.setting);
    // The creator is someone else, so the right to edit has to come from the group and not from
    // having made the object.
    const auto object = own(QStringLiteral("EDIT-") + c.group, {{"UserGroupId", c.group}, {"CreatorId", "SOMEONE"}});
    open(object);
    EXPECT_EQ(dataTab().taggableDataSource()->isEditingEnabled(), c.editable);
    EXPECT_EQ(dataTab().avatarButton()->isEnabled(), c.editable);
    // Disabled controls are not enough: the model itself must refuse both actions. Reverting an
    // object that was never published deletes it, so the lookup afterwards shows that the refusal
    // came before any deletion.
    if (!c.editable) {
      EXPECT_EQ(ObjectDataTabModel(object).publish("Long enough"), ObjectDataTabModel::PublishOutcome::notAllowed);
      EXPECT_EQ(ObjectDataTabModel(object).revert(), ObjectDataTabModel::RevertOutcome::notAllowed);
      EXPECT_TRUE(WorldLocalData::shared()->findObject(object->objectId())) << "a refused revert deletes nothing";
    }
    // Leaves no alert of this case waiting for the next one.
    AlertQueue::sequenced().clear();
  }
  // The setting is shared by the whole process and the last case that changes it may have switched
  // it off, so it is put back on for later tests.
  SettingsManager::shared()->setEditingEnabled(true);
}

TEST_F(ObjectDataTabTest, TheSummaryShowsThePlaceOfThePictureWithTheClassSymbolWhereThereIsNoAvatar) {
  struct Case {
    std::optional<QString> objectClass;
    QString asset;
  };
  // Covers a known class, an object without the tag, and a tag whose value is no class; the last
  // two must both end at the undefined symbol.
  const std::vector<Case> cases{
      {"sculpture", "objectType_sculpture"}, {std::nullopt, "objectType_undefined"}, {"no-such-class", "objectType_undefined"}};
  for (const auto& c : cases) {
    const auto object = c.objectClass ? own("SUMMARY", {{"ObjectClass", *c.objectClass}, {"Description", "Bust"}})
                                      : own("SUMMARY", {{"Description", "Bust"}});
    open(object);
    EXPECT_EQ(dataTab().fallbackAvatarName(), c.asset);
    EXPECT_TRUE(isGreyPicturePlace(dataTab().avatarButton()->icon().pixmap(dataTab().avatarButton()->iconSize())))
        << "the place of the picture, as cards show it";
    EXPECT_TRUE(dataTab().summaryView()->toPlainText().startsWith("Bust\n"));
  }
  std::vector<ObjectData::ObjectClass> classes = ObjectData::objectClassList();
  // Added by hand so that the symbol used as the fallback is checked along with the listed
  // classes.
  classes.push_back(ObjectData::ObjectClass::undefined);
  for (const auto objectClass : classes) {
    // The name is the prefix plus the class's raw value, as in "objectType_sculpture". A class
    // added without a matching picture therefore fails here.
    const QString asset = ObjectDataTabModel::assetPrefix + ObjectData::rawValue(objectClass);
    EXPECT_FALSE(AssetCatalog::shared()->image(asset).pixmap(48).isNull()) << asset.toStdString();
  }
}

// A photo as the avatar: the tab opens without decoding it on the main thread, and the icon is decoded at its own
// size, never whole.
TEST_F(ObjectDataTabTest, APhotoAvatarIsDecodedAtTheIconsSize) {
  const auto object = own("PHOTO", {{"Description", "Gate"}});
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(Qt::darkCyan);
  ASSERT_TRUE(object->setAvatarImage(photo));
  open(object);
  const QToolButton& button = *dataTab().avatarButton();
  // The icon has no sizes until the decoded picture arrives, so the checks have to wait for it.
  ASSERT_TRUE(waitUntil([&] { return !button.icon().availableSizes().isEmpty(); }));
  // iconSize() is in device-independent units while availableSizes() is held against pixels: an
  // icon of 60 at a ratio of 2 may be up to 120 pixels wide.
  const QSize iconPixels = button.iconSize() * button.devicePixelRatioF();
  for (const QSize& size : button.icon().availableSizes()) {
    EXPECT_LE(size.width(), iconPixels.width()) << size.width() << "x" << size.height();
    EXPECT_LE(size.height(), iconPixels.height()) << size.width() << "x" << size.height();
  }
  const QImage icon = button.icon().pixmap(button.iconSize()).toImage();
  // Samples the middle, away from any border or rounding. Qt::darkCyan has red 0 and green 128, so
  // red up to 4 and green from 124 to 132 pass, which leaves room for small losses in storing and
  // scaling.
  const QColor shown = icon.pixelColor(icon.width() / 2, icon.height() / 2);
  EXPECT_LE(std::abs(shown.green() - QColor(Qt::darkCyan).green()), 4) << "the photo's colour";
  EXPECT_LE(std::abs(shown.red() - QColor(Qt::darkCyan).red()), 4) << "the photo's colour";
  EXPECT_TRUE(dataTab().fallbackAvatarName().isEmpty());
}

TEST_F(ObjectDataTabTest, TheAvatarMenuRemovesOnlyAnAvatarEntryAndTheTagThatNamesIt) {
  const auto object = own("AVATAR", {{"Description", "Gate"}});
  open(object);
  // Clears the queue first, so that each call reads a newly made sheet and not an unanswered
  // earlier one. Without an alert it returns an empty list, which fails the comparison instead of
  // dereferencing null. The sheet stays open afterwards.
  auto sheetTitles = [&] {
    AlertQueue::sequenced().clear();
    dataTab().editAvatar();
    const auto alert = currentAlert();
    return alert ? titles(*alert) : QStringList();
  };
  EXPECT_EQ(sheetTitles(), QStringList({"Take a photo", "Choose a picture", "Cancel"}));

  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(object->setAvatarImage(picture));
  // Both ids are read before the removal, since the entry and the tag that lead to them are gone
  // after it.
  const QString avatarId = *object->tagValue("AvatarMediaId");
  const QString fileId = object->mediaContainer()->mediaEntry(avatarId)->fileId();
  EXPECT_EQ(sheetTitles(), QStringList({"Take a photo", "Choose a picture", "Remove", "Cancel"}));
  Screenshots::saveAtPhoneSizes(window, "ObjectEditor", "data-tab-avatar");

  const auto alert = currentAlert();
  // Index 2 is "Remove" only while there is an avatar; in the shorter sheet the same index is
  // "Cancel".
  alert->tapAction(2);
  drainMainQueue();
  EXPECT_EQ(object->mediaContainer()->mediaEntry(avatarId), nullptr);
  EXPECT_EQ(object->tagValue("AvatarMediaId"), std::nullopt) << "no tag names a removed entry";
  // Saving comes before the check for the file, because the picture is kept for as long as the
  // saved object still names it.
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(QFile::exists(*MediaEntryData::avatarImageFileURL(fileId)))
      << "the picture goes with its entry once the object's file no longer names it";
  EXPECT_EQ(sheetTitles(), QStringList({"Take a photo", "Choose a picture", "Cancel"}));
}

TEST_F(ObjectDataTabTest, ThePublishAlertIsQueuedOnceAndNeedsFiveCharacters) {
  open(own("TWICE", {{"Description", "Lantern"}}));
  dataTab().sendToServer();
  dataTab().sendToServer();
  // Adds the alert being shown, if there is one, to those waiting, so the sum is 1 whether or not
  // the first has already come up.
  EXPECT_EQ(AlertQueue::sequenced().count() + (AlertQueue::sequenced().currentId() ? 1u : 0u), 1u);
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  const auto ok = alert->actions().back();
  // Four characters and then five test both sides of the limit, and also that the button follows
  // the text as it changes.
  alert->textFields().front()->editText("Four");
  EXPECT_FALSE(ok->isEnabled());
  alert->textFields().front()->editText("Fifth");
  EXPECT_TRUE(ok->isEnabled());
}

TEST_F(ObjectDataTabTest, TheAnalyserListsEveryIssueAndRepairsWhatStillStands) {
  const auto object = own("CHECK", {{"Description", "Mosaic"}},
                          {{"AV", {{"MediaType", "avatar"}, {"CreatorId", "ME"}}},
                           {"TALK", {{"MediaType", "speak"}, {"CreatorId", "ME"}, {"Description", "Welcome"}}}});
  object->setTagValue(TaggableData::creatorIdKey, std::nullopt);
  QStringList messages;
  std::vector<bool> repairable;
  object->checkConsistency(ChangeScope::all, [&](const ConsistencyCheckProtocol::Issue& issue) {
    messages.append(issue.message);
    repairable.push_back(bool(issue.repair));
  });
  // Fixes the starting point for what follows: three issues, two with a repair and one without.
  ASSERT_EQ(std::count(repairable.begin(), repairable.end(), true), 2) << messages.join('\n').toStdString();
  ASSERT_EQ(std::count(repairable.begin(), repairable.end(), false), 1);

  int completions = 0;
  auto alert = ObjectDataViewController::makeAnalyserAlert(object, [&] { ++completions; });
  // The issues come first and in the order of the check, so action i belongs to issue i. With
  // three messages, index 3 is "Repair all" and index 4 is "OK".
  EXPECT_EQ(titles(*alert), messages + QStringList({"Repair all", "OK"}));
  for (size_t i = 0; i < repairable.size(); ++i) EXPECT_EQ(alert->actions()[i]->isEnabled(), repairable[i]) << i;

  // Repair all: every repair in order, one notification of the object.
  const auto observer = std::make_shared<RecordingObserver>();
  // Added only now, so that the changes made while setting up are not counted. Two repairs run,
  // yet the observer must hear of the object once.
  object->addObserver("test", observer);
  alert->actions()[messages.size()]->perform();
  drainMainQueue();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(observer->calls().size(), 1u);
  EXPECT_EQ(object->checkConsistency(ChangeScope::all, {}), error) << "the issue without repair stays";
  object->removeObserver("test");

  // A repair whose issue was settled while the analyser waited changes nothing.
  object->setTagValue(TaggableData::creatorIdKey, std::nullopt);
  alert = ObjectDataViewController::makeAnalyserAlert(object);
  // The alert was built while the creator was missing; setting one now settles that issue behind
  // the alert's back.
  object->setTagValue(TaggableData::creatorIdKey, QStringLiteral("SOMEONE"));
  // Picks the first enabled action because the issue without a repair is listed as a disabled one
  // and may stand before it.
  const auto first = std::find_if(alert->actions().begin(), alert->actions().end(),
                                  [](const auto& action) { return action->isEnabled(); });
  (*first)->perform();
  EXPECT_EQ(object->tagValue(TaggableData::creatorIdKey), "SOMEONE") << "the newer edit stays";

  // Only one analyser waits at a time.
  open(object);
  dataTab().showAnalyser();
  dataTab().showAnalyser();
  EXPECT_TRUE(AlertQueue::sequenced().isPending(ObjectDataViewController::repairAlertId));
  EXPECT_EQ(AlertQueue::sequenced().count() + (AlertQueue::sequenced().currentId() ? 1u : 0u), 1u);
}

TEST_F(ObjectDataTabTest, EachRepairOfTheAnalyserMendsItsOwnItem) {
  // Two entries of the same text without their kind: the same message twice.
  const auto object = own("TWINS", {{"Description", "Mosaic"}},
                          {{"FIRST", {{"CreatorId", "ME"}, {"Language", "en"}, {"Description", "Welcome"}}},
                           {"SECOND", {{"CreatorId", "ME"}, {"Language", "en"}, {"Description", "Welcome"}}}});
  QStringList messages;
  std::vector<ConsistencyCheckProtocol::Repair> repairs;
  object->checkConsistency(ChangeScope::all, [&](const ConsistencyCheckProtocol::Issue& issue) {
    messages.append(issue.message);
    repairs.push_back(issue.repair);
  });
  ASSERT_EQ(messages.size(), 2);
  // Equal messages are the point of this test: a repair found by its text could mend the wrong
  // entry.
  ASSERT_EQ(messages[0], messages[1]);
  const auto kindOf = [&](const char* mediaId) { return object->mediaContainer()->mediaEntry(mediaId)->tagValue("MediaType"); };
  // The check walks the entries in an order of its own; the second issue's own repair tells which it names.
  repairs[1]();
  // Only the second repair has run, so the entry that now has a kind is the one the second issue
  // names.
  const char* second = kindOf("FIRST") ? "FIRST" : "SECOND";
  const char* first = kindOf("FIRST") ? "SECOND" : "FIRST";
  // Takes the trial repair back, so that both entries lack their kind again when the alert is
  // built.
  object->mediaContainer()->mediaEntry(second)->setTagValue("MediaType", std::nullopt);

  const auto alert = ObjectDataViewController::makeAnalyserAlert(object);
  // Index 1 is the second issue, provided the check walks the unchanged entries in the same order
  // as before.
  alert->actions()[1]->perform();
  EXPECT_TRUE(kindOf(second));
  EXPECT_FALSE(kindOf(first)) << "the second action leaves the first entry alone";
  alert->actions()[0]->perform();
  EXPECT_TRUE(kindOf(first));
}

// The place row opens the map on the place it edits, at a zoom that shows its circle whole and no smaller than a
// third of the map's shorter side, unless the map cannot come any closer.
TEST_F(ObjectDataTabTest, ThePlaceRowOpensTheMapOnThePlaceWithItsCircleInSight) {
  const QGeoCoordinate place(48.1372, 11.5756);
  // From a few metres to several kilometres across, so that both a very close and a wide zoom are
  // needed.
  for (const double radius : {8.0, 150.0, 3000.0}) {
    SCOPED_TRACE(radius);
    open(own(QStringLiteral("PLACED-%1").arg(radius),
             {{"ObjectCoords", LocationArea{place.latitude(), place.longitude(), radius}.tagText()}}));
    UserGestures::tapRow(*dataTab().tagTable(), {indexOf(*dataTab().taggableDataSource(), Section::locationSection), 0});
    const auto placeEditor = std::dynamic_pointer_cast<ObjectMapViewController>(navigation->topViewController());
    ASSERT_NE(placeEditor, nullptr);
    const Map& map = *placeEditor->map();
    ASSERT_TRUE(map.isVisible());
    EXPECT_LT(map.center().distanceTo(place), 1);
    const double shorterSide = std::min(map.width(), map.height());
    // The circle's diameter in pixels; metres per pixel depend on the latitude as well as the
    // zoom. A radius of 150 at 2 metres per pixel gives 150 pixels, which on a map with a shorter
    // side of 320 lies between the third, about 107, and the whole.
    const double circle = 2 * radius / MapProjection::metersPerPixel(place.latitude(), map.zoomLevel());
    EXPECT_LE(circle, shorterSide) << "the whole circle shows";
    // The second condition is for small places: with a radius of 8, filling a third of 320 pixels
    // takes about 0.15 metres per pixel, which can be closer than the map goes.
    EXPECT_TRUE(circle >= shorterSide / 3 || map.zoomLevel() == MapView::maxZoom) << circle << " of " << shorterSide;
  }
}

}  // namespace object_data_tab_test
