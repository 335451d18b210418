/*
 * Drives the activators tab inside the real object editor, from its rows and header buttons to the
 * screens and alerts they open. The fixture first replaces the device sensors and the URL opener,
 * then open() pushes the editor, switches to the tab and lays out its rows. Tests act through
 * handlers, row taps and alert answers, and check the object's activators, the tab's model and the
 * top screen of the navigation. Much of the work runs on the main queue, so it has to be drained
 * between an action and the check of its outcome. Sign-in and the editing setting are shared state
 * that some tests change midway.
 */
#include "core/AlertQueue.h"
#include "core/FileStore.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/ChangeScope.h"
#include "model/ObjectLocalData.h"
#include "platform/app/UrlOpener.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "sensing/DevicePositionManager.h"
#include "server/ServerCommunicationManager.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "ui/activators/ActivatorDataViewController.h"
#include "ui/activators/ActivatorListCell.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

namespace activators_tab_test {

namespace {

using Header = ActivatorListModel::HeaderAction;
using Section = TaggableDataTableDataSource::TableSection;

// The list is built on the first call and then shared. The leading letters match the row order the
// tests rely on, so A-SIGHT is row 0 and G-ODD is row 6; adding a kind in between shifts the row
// numbers used in the taps.
const std::vector<PreviewObjects::Activator>& everyKind() {
  static const std::vector<PreviewObjects::Activator> activators{
      {"A-SIGHT", {{"ActivatorType", "sight"}, {"Description", "Lantern"}, {"CreatorId", "ME"}}},
      {"B-CODE", {{"ActivatorType", "code"}, {"ForeignCode", "4006381333931"}, {"CreatorId", "ME"}}},
      {"C-BEACON", {{"ActivatorType", "location"}, {"BeaconId", "7"}, {"Comment", "door"}, {"CreatorId", "ME"}}},
      {"D-PLACE",
       {{"ActivatorType", "location"}, {"ObjectCoords", "lat:48.100000,lon:11.500000,rad:5.000000"}, {"CreatorId", "ME"}}},
      {"E-DIRECTION", {{"ActivatorType", "direction"}, {"IsEnabled", "false"}, {"CreatorId", "ME"}}},
      {"F-DRIVE", {{"ActivatorType", "driveThru"}, {"RequireHeadset", "true"}, {"CreatorId", "ME"}}},
      {"G-ODD", {{"ActivatorType", "teleport"}, {"RequireHeadset", "TRUE"}, {"CreatorId", "ME"}}},
  };
  return activators;
}

// The user's object "OBJ" of group "G" with an activator of every kind, opened in the object editor on the
// activators tab. The user may edit and extend in "G"; own activators may be removed by their creator.
class ActivatorsTabTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  // The order matters: the script has to be complete before the sensors open it, and the position
  // manager has to exist before the readings are delivered.
  void SetUp() override {
    TagEditorFixture::SetUp();
    // Replaced before any screen opens, so that links end up in the recorder and not in a browser.
    SharedInstance<UrlOpener>::replace(opener);
    // The device stands at 48.1 N 11.5 E.
    QFile script(temporaryHome.filePath("position.jsonl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("{\"t\": 0, \"location\": {\"latitude\": 48.1, \"longitude\": 11.5, \"altitude\": 500, "
                 "\"horizontalAccuracy\": 5, \"verticalAccuracy\": 5}}\n");
    // The spot beacon 3 right at the device, 12 a little further off.
    script.write("{\"t\": 0, \"beacons\": [{\"major\": 18247, \"minor\": 12, \"rssi\": -70, \"proximity\": 2, "
                 "\"accuracy\": 3}, {\"major\": 18247, \"minor\": 3, \"rssi\": -50, \"proximity\": 1, "
                 "\"accuracy\": 0.3}]}\n");
    // Closing flushes the buffered lines to disk, where the sensors read them by file name.
    script.close();
    sensors = ReplayDeviceSensors::create(script.fileName());
    SharedInstance<DevicePositionManager>::replace(
        DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
    // Both script lines carry time 0, so this delivers the position and the beacons before a test
    // body starts.
    sensors->deliverUntil(0);
  }
  // Takes the replacements back in the reverse order of SetUp, before the base fixture tears down
  // its own state.
  void TearDown() override {
    SharedInstance<DevicePositionManager>::reset();
    SharedInstance<UrlOpener>::reset();
    ObjectEditorFixture::TearDown();
  }
  // May be called again within a test; object, editor and tab then refer to the newest screen.
  void open(const std::shared_ptr<ObjectLocalData>& edited, QSize size = Window::smallestSize) {
    object = edited;
    editor = ObjectTabBarController::create(object);
    push(editor, size);
    editor->tabButtons()[ObjectTabBarController::activatorsTab]->click();
    drainMainQueue();
    // The cast is unchecked, so the index must really be that of the activators tab. It follows
    // the click and the drain, when the tab has been switched to.
    tab = std::static_pointer_cast<ActivatorsListViewController>(editor->viewControllers()[ObjectTabBarController::activatorsTab]);
    tab->table()->layoutRows();
  }
  // Null when the row has no cell or one of another class.
  ActivatorListCell* cell(int row) const {
    return qobject_cast<ActivatorListCell*>(tab->table()->cellForRow({0, row}));
  }
  // Reads the model and not the cells, so rows scrolled out of sight are included.
  QStringList rowIds() const {
    QStringList ids;
    for (const auto& entry : tab->model().rows()) ids.append(entry.activatorId);
    return ids;
  }
  // Calls the handler without going through a button, so a test can also send an action the header
  // does not offer at that moment. It does not drain the queue.
  void pressHeader(Header action) const {
    tab->headerButtonPressed({QString(), {}, {}, ActivatorListModel::identifier(action)});
  }
  // The same button switches selection mode on and off. The size is checked first because front()
  // on an empty list is undefined.
  void pressSelect() const {
    ASSERT_EQ(editor->rightBarButtonItems().size(), 1u);
    editor->rightBarButtonItems().front().handler();
  }
  // Null when another kind of screen is on top, so callers can use it to check that an editor
  // opened at all.
  std::shared_ptr<ActivatorDataViewController> openedEditor() const {
    return std::dynamic_pointer_cast<ActivatorDataViewController>(navigation->topViewController());
  }
  // Leading actions come first, which puts Remove last when all three are offered.
  QStringList actionTitles(int row) const {
    QStringList list;
    for (const auto& action : tab->leadingRowActions(row)) list.append(action.title);
    for (const auto& action : tab->trailingRowActions(row)) list.append(action.title);
    return list;
  }
  // Finds the button by its title, so a test does not depend on the button order; the position in
  // titles() must match the index tapAction takes. A failed assertion only leaves this helper, and
  // the test goes on.
  void answer(const QString& title) {
    const auto alert = currentAlert();
    ASSERT_TRUE(alert);
    const auto list = titles(*alert);
    ASSERT_TRUE(list.contains(title)) << list.join(", ").toStdString() << ": " << alert->message().toStdString();
    alert->tapAction(static_cast<size_t>(list.indexOf(title)));
    drainMainQueue();
  }

  // Declared first and so destroyed last, after the sensors and screens below have let go of what
  // they use.
  TemporaryHome temporaryHome;
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ReplayDeviceSensors> sensors;
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<ObjectTabBarController> editor;
  std::shared_ptr<ActivatorsListViewController> tab;
};

}  // namespace

// The picture is written before the tab opens, so that the file is there when the row chooses its
// icon.
TEST_F(ActivatorsTabTest, EveryKindHasItsRowWithIconTitleColourAndHeadsetMark) {
  // The picture activator's trained picture is on the device, as one taken here is.
  ASSERT_TRUE(FileStore::writeAtomically(*ActivatorData::sightImageURL("A-SIGHT"), "picture"));
  open(own("OBJ", {{"Description", "Harbour"}}, {}, everyKind()));
  EXPECT_EQ(editor->title(), "Activators");
  EXPECT_EQ(sensors->desiredAccuracy(), DeviceSensors::DesiredAccuracy::bestForNavigation)
      << "new places start where the device is";
  EXPECT_EQ(rowIds(), (QStringList{"A-SIGHT", "B-CODE", "C-BEACON", "D-PLACE", "E-DIRECTION", "F-DRIVE", "G-ODD"}));
  EXPECT_EQ(tab->table()->numberOfSections(), 1);
  EXPECT_FALSE(tab->emptyView()->isVisible());
  struct Row {
    QString icon;
    QString title;  // empty: the creation time stands in
    bool grey;
    QString headset;
  };
  // "Lantern" comes from a description and "door" from a comment, the only text C-BEACON has. Grey
  // follows IsEnabled "false", and the muted icon follows RequireHeadset "true".
  const std::vector<Row> rows{
      {"objectType_illustration", "Lantern", false, "speaker_icon"},
      {"qrcode_icon", "", false, "speaker_icon"},
      // A beacon is a place that carries a beacon id.
      {"antenna_icon", "door", false, "speaker_icon"},
      {"antenna_icon", "", false, "speaker_icon"},
      {"direction_icon", "", true, "speaker_icon"},
      {"drive_thru_icon", "", false, "muted_icon"},
      // An unknown kind without a trained picture counts as a code; only the exact "true" asks for a headset.
      {"qrcode_icon", "", false, "speaker_icon"},
  };
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    SCOPED_TRACE(row);
    const auto* shown = cell(row);
    ASSERT_TRUE(shown);
    const Row& expected = rows[static_cast<size_t>(row)];
    EXPECT_EQ(shown->avatarImageName(), expected.icon);
    EXPECT_EQ(shown->silenceImageName(), expected.headset);
    EXPECT_EQ(shown->isTitleDimmed(), expected.grey);
    EXPECT_EQ(shown->height(), ActivatorListCell::rowHeight);
    // The creation time is not fixed by this test, so its rows are only checked for having some
    // text.
    if (!expected.title.isEmpty()) EXPECT_EQ(shown->titleLabel()->text(), expected.title);
    else EXPECT_FALSE(shown->titleLabel()->text().isEmpty()) << "the creation time names an undescribed activator";
  }
  Screenshots::saveAtPhoneSizes(window, "ActivatorsTab", "list");

  // A row follows its activator, and draws an empty row once the activator is gone.
  object->activators().at("B-CODE")->setTagValue(TaggableData::descriptionKey, "Ticket desk");
  // The tag was set on the activator without telling the tab; the row learns of it through the
  // queue.
  drainMainQueue();
  EXPECT_EQ(cell(1)->titleLabel()->text(), "Ticket desk");
  // Stands in no table, so this shows that the cell clears itself when it is given no activator.
  ActivatorListCell detached;
  detached.setActivatorData(nullptr);
  EXPECT_TRUE(detached.avatarImageName().isEmpty());
  EXPECT_TRUE(detached.titleLabel()->text().isEmpty());
  EXPECT_EQ(detached.silenceImageName(), "speaker_icon");
}

// The hint takes the place of the rows only: the header keeps its full height and its add button,
// which is the way out of the empty state.
TEST_F(ActivatorsTabTest, AnObjectWithoutActivatorsSaysWhatToDo) {
  open(own("OBJ", {{"Description", "Harbour"}}));
  EXPECT_TRUE(tab->emptyView()->isVisible());
  EXPECT_EQ(tab->headerActions(), (std::vector<Header>{Header::add, Header::showQrMenu}));
  EXPECT_EQ(tab->headerView()->height(), ActivatorsListViewController::headerHeight);
  Screenshots::saveAtPhoneSizes(window, "ActivatorsTab", "empty");
}

TEST_F(ActivatorsTabTest, SelectionModePicksRowsByIdAndTheHeaderRemovesExactlyThose) {
  open(own("OBJ", {}, {}, everyKind()));
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Select");
  pressSelect();
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Deselect");
  EXPECT_EQ(tab->headerActions(), (std::vector<Header>{Header::add, Header::showQrMenu}))
      << "nothing picked yet";
  // The mark has three states: none outside selection mode, false for a row that can be picked,
  // true for a picked one.
  EXPECT_EQ(cell(0)->pickMark(), std::optional<bool>(false));
  tab->table()->tapRow({0, 4});
  tab->table()->tapRow({0, 1});
  tab->table()->tapRow({0, 2});
  tab->table()->tapRow({0, 2});
  // The ids stand in the order of the taps, not of the rows: row 4 before row 1. Row 2 was tapped
  // twice and is unpicked again.
  EXPECT_EQ(tab->model().selectedIds(), (std::vector<QString>{"E-DIRECTION", "B-CODE"}));
  EXPECT_EQ(cell(4)->pickMark(), std::optional<bool>(true));
  EXPECT_EQ(cell(2)->pickMark(), std::optional<bool>(false));
  EXPECT_EQ(tab->headerActions(), (std::vector<Header>{Header::edit, Header::remove}));
  Screenshots::saveAtPhoneSizes(window, "ActivatorsTab", "selection");

  pressHeader(Header::remove);
  // While the confirmation waits, an activator that sorts first moves every row down by one.
  const auto early = ActivatorLocalData::initCodeActivator("123");
  // One second after the epoch is earlier than the other rows' times. B-CODE moves from row 1 to 2
  // and E-DIRECTION from 4 to 5, so a removal by remembered row numbers would hit A-SIGHT and
  // D-PLACE.
  early->setCreationTime(QDateTime::fromSecsSinceEpoch(1, Qt::UTC));
  early->setTagValue(TaggableData::creatorIdKey, "ME");
  object->addNewActivator(early);
  drainMainQueue();
  ASSERT_EQ(rowIds().front(), early->activatorId());
  // Pressed again while the first confirmation is still open; a single "Yes" has to be enough to
  // remove both picks.
  pressHeader(Header::remove);
  answer("Yes");
  EXPECT_FALSE(object->activators().count("E-DIRECTION"));
  EXPECT_FALSE(object->activators().count("B-CODE"));
  EXPECT_TRUE(object->activators().count("C-BEACON")) << "the row that moved into a picked place stays";
  EXPECT_TRUE(object->activators().count(early->activatorId()));
  EXPECT_FALSE(tab->model().isSelecting()) << "a confirmed removal ends selection mode";
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Select");
  EXPECT_EQ(cell(0)->pickMark(), std::nullopt);
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));
}

// The editor is pushed over the tab, and that alone has to end selection mode, so the user comes
// back to a plain list with its ordinary header.
TEST_F(ActivatorsTabTest, HeaderEditOpensThePickedOnesAndLeavingTheTabEndsSelection) {
  open(own("OBJ", {}, {}, everyKind()), Window::openingSize);
  pressHeader(Header::edit);
  EXPECT_EQ(navigation->topViewController(), editor) << "outside selection mode nothing opens";
  pressSelect();
  tab->table()->tapRow({0, 3});
  tab->table()->tapRow({0, 2});
  pressHeader(Header::edit);
  const auto opened = openedEditor();
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->editedData().size(), 2u);
  // The editor receives the activators in the order they were picked, row 3 before row 2.
  EXPECT_EQ(opened->editedData()[0]->activatorId(), "D-PLACE");
  EXPECT_EQ(opened->editedData()[1]->activatorId(), "C-BEACON");
  EXPECT_EQ(opened->objectData(), object);
  // Two places, one of them a beacon: the same kind, and no beacon rows since not every one has a beacon.
  EXPECT_EQ(opened->previewIconName(), "antenna_icon");
  const auto& table = *opened->taggableDataSource();
  EXPECT_EQ(table.numberOfRows(indexOf(table, Section::beaconSection)), 1)
      << "only the beacon id: the beacon's own rows need every activator to have one";
  EXPECT_TRUE(editor->rightBarButtonItems().empty() || !tab->isVisible());
  EXPECT_FALSE(tab->model().isSelecting()) << "leaving the tab ends selection mode";
  // Popping without animation and draining brings the tab back before its buttons are read.
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Select");
  EXPECT_EQ(tab->headerActions(), (std::vector<Header>{Header::add, Header::showQrMenu}));
}

TEST_F(ActivatorsTabTest, TheActivatorEditorShowsTheCommonKindOrSeveralAndTheRowsEachKindSupports) {
  open(own("OBJ", {}, {}, everyKind()), Window::openingSize);
  const auto activator = [&](const char* id) {
    return std::dynamic_pointer_cast<ActivatorLocalData>(object->activators().at(id));
  };
  struct Case {
    std::vector<const char*> ids;
    QString icon;
    bool beaconRows;
    bool codeRow;
  };
  // G-ODD's unknown type counts as a code, so it shares icon and code row with B-CODE. A code and
  // a place have no kind in common: the icon gives way to a text and the rows of both kinds are
  // missing.
  const std::vector<Case> cases{
      {{"B-CODE", "G-ODD"}, "qrcode_icon", false, true},
      {{"C-BEACON"}, "antenna_icon", true, false},
      {{"B-CODE", "D-PLACE"}, "", false, false},
      {{}, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon.toStdString() + " " + std::to_string(c.ids.size()));
    ActivatorListModel::Activators list;
    for (const char* id : c.ids) list.push_back(activator(id));
    // An empty list is refused and opens nothing, so there is no editor to look at or to pop.
    ASSERT_EQ(tab->editActivators(list), !list.empty());
    if (list.empty()) continue;
    drainMainQueue();
    const auto opened = openedEditor();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->title(), "Activator");
    EXPECT_EQ(opened->previewIconName(), c.icon);
    EXPECT_EQ(opened->previewLabel()->text(),
              c.icon.isEmpty() ? localizedString("multipleDescriptions", "TaggableData") : QString());
    EXPECT_EQ(opened->previewView()->height(), ActivatorDataViewController::previewHeight);
    const auto& table = *opened->taggableDataSource();
    // The section has one row for the beacon id even without a beacon, so only a second row shows
    // that the beacon's own rows are there.
    EXPECT_EQ(table.numberOfRows(indexOf(table, Section::beaconSection)) > 1, c.beaconRows);
    EXPECT_EQ(shows(*opened->taggableDataSource(), Section::foreignCodeSection), c.codeRow);
    EXPECT_TRUE(opened->taggableDataSource()->isEditingEnabled());
    if (c.ids.size() == 1) Screenshots::saveAtPhoneSizes(window, "ActivatorEditor", "beacon");
    if (c.icon.isEmpty()) Screenshots::saveAtPhoneSizes(window, "ActivatorEditor", "several-kinds");
    // Each case must start from the tab again, or the next editor would be stacked on this one.
    navigation->popViewController(false);
    drainMainQueue();
  }
}

// One object is used throughout, so the row counts build up: five from the menu, a sixth from the
// scanned code, and none from the picture or from the refused attempts.
TEST_F(ActivatorsTabTest, EachKindIsAddedForTheSignedInUserAndOpenedInTheEditor) {
  open(own("OBJ", {}, {}, {}), Window::openingSize);
  const std::vector<std::pair<QString, QString>> kinds{{"A beacon", "location"},
                                                       {"A code", "code"},
                                                       {"A place", "location"},
                                                       {"A direction", "direction"},
                                                       {"A drive-through", "driveThru"}};
  for (const auto& [title, type] : kinds) {
    SCOPED_TRACE(title.toStdString());
    pressHeader(Header::add);
    // The second press comes before the sheet is answered. If it queued another one, that would
    // appear as soon as the first is closed.
    pressHeader(Header::add);
    const auto sheet = currentAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titles(*sheet).size(), 8);
    answer(title);
    EXPECT_FALSE(currentAlert()) << "a second press queued no second sheet";
    const auto opened = openedEditor();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->editedData().size(), 1u);
    const auto added = opened->editedData().front();
    EXPECT_EQ(object->activators().at(added->activatorId()), added);
    EXPECT_EQ(added->tagValue(ActivatorData::activatorTypeKey), type);
    EXPECT_EQ(added->tagValue(TaggableData::creatorIdKey), "ME");
    if (title == "A beacon") {
      // The replayed sensors report beacon 3 as the nearest, at 0.3 against 3 for beacon 12, so a
      // number taken from the surroundings would show up as 3.
      EXPECT_EQ(added->tagValue(ActivatorData::beaconIdKey), "1") << "not the number of the beacon right at the device";
    }
    if (title == "A place") {
      EXPECT_EQ(added->tagValue(ActivatorData::objectCoordsKey), "lat:48.100000,lon:11.500000,rad:5.000000");
      // The location editor starts at the new place and writes the place chosen there into the activator.
      ASSERT_TRUE(opened->performSegue(TaggableDataTableDataSource::mapSegueIdentifier));
      drainMainQueue();
      const auto map = std::dynamic_pointer_cast<ObjectMapViewController>(navigation->topViewController());
      ASSERT_TRUE(map);
      ASSERT_TRUE(map->_physicalPlace);
      EXPECT_NEAR(map->_physicalPlace->latitude(), 48.1, 1e-9);
      EXPECT_EQ(map->_radius, 5.0);
      // The map refers to its delegate weakly; the activator editor is still below it on the
      // navigation stack, which keeps the delegate alive here.
      const auto chosen = map->delegate.lock();
      ASSERT_TRUE(chosen);
      // Hands over a place the way the map does on a choice, with the radius last: 30 replaces the
      // initial 5 in the stored coordinates.
      chosen->applyMapLocation(48.2, 11.6, 30);
      // Leaves the map only; the activator editor is popped at the end of the round, as for the
      // other kinds.
      navigation->popViewController(false);
      drainMainQueue();
      EXPECT_EQ(added->tagValue(ActivatorData::objectCoordsKey), "lat:48.200000,lon:11.600000,rad:30.000000");
    }
    navigation->popViewController(false);
    drainMainQueue();
  }
  EXPECT_EQ(rowIds().size(), 5);
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));

  // A picture is taken on the camera screen, which is told whose picture it takes.
  pressHeader(Header::add);
  answer("A picture from the camera");
  // The camera is presented over the tab and not pushed, so it has to be looked up there and
  // dismissed before the next menu is opened.
  const auto camera = std::dynamic_pointer_cast<NewCameraViewController>(tab->presentedViewController());
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->pictureTargetId(), object->objectId());
  camera->dismiss(false);
  drainMainQueue();
  // A code is read on the camera screen too; what it read becomes a code activator, opened in the editor.
  pressHeader(Header::add);
  answer("A code from the camera");
  const auto scanner = std::dynamic_pointer_cast<NewCameraViewController>(tab->presentedViewController());
  ASSERT_TRUE(scanner);
  EXPECT_TRUE(scanner->readsCode());
  scanner->dismiss(false);
  drainMainQueue();
  // No picture is read in the test; the text a scan would yield is passed straight to the tab.
  tab->addCodeActivator("ME", "4006381333931");
  const auto scanned = openedEditor();
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->editedData().front()->tagValue(ActivatorData::foreignCodeKey), "4006381333931");
  EXPECT_EQ(scanned->editedData().front()->tagValue(ActivatorData::activatorTypeKey), "code");
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(rowIds().size(), 6);

  // A menu built for one user adds nothing once another has signed in.
  pressHeader(Header::add);
  // The user changes between opening the sheet and answering it, so the check has to happen when
  // the entry is chosen and not only when the menu is built.
  SettingsManager::shared()->userData()->setUserId(QStringLiteral("OTHER"));
  answer("A code");
  EXPECT_EQ(navigation->topViewController(), editor);
  EXPECT_EQ(rowIds().size(), 6);
  // Nobody signed in: no menu.
  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  pressHeader(Header::add);
  EXPECT_FALSE(currentAlert());
}

TEST_F(ActivatorsTabTest, TheQrMenuShowsAndCopiesTheLinksWithTheirIdsEncoded) {
  const auto server = ServerCommunicationManager::shared();
  struct Case {
    TaggableData::Tags tags;
    int actions;
    QString publicId;
  };
  // An empty public id is treated like a missing one and leaves three actions; a real one adds two
  // for the public link and its QR code. The id contains "/" and "?", which would change the
  // address if they were not escaped.
  const std::vector<Case> cases{{{}, 3, {}}, {{{"PublicId", ""}}, 3, {}}, {{{"PublicId", "ab/12?x"}}, 5, "ab/12?x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    open(own("OBJ-1", c.tags));
    pressHeader(Header::showQrMenu);
    const auto sheet = currentAlert();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(titles(*sheet).size(), c.actions);
    // The address is taken from the server manager, so the test holds whichever server is
    // configured.
    const QString objectLink = server->serverAddress() + "/play/?OBJ-1";
    EXPECT_TRUE(sheet->message().contains(objectLink)) << sheet->message().toStdString();
    answer("Copy the object's link");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), objectLink);
    // An answer closes the sheet, so it has to be opened anew for each entry.
    pressHeader(Header::showQrMenu);
    answer("Show the object's QR code");
    ASSERT_FALSE(opener->opened.isEmpty());
    EXPECT_EQ(opener->opened.last().toString(), server->serverAddress() + "/qrcode?OBJ-1");
    if (c.publicId.isEmpty()) continue;
    pressHeader(Header::showQrMenu);
    // The message shows the id as it is, while the copied link below carries it encoded: "ab/12?x"
    // becomes "ab%2F12%3Fx".
    EXPECT_TRUE(currentAlert()->message().contains(c.publicId));
    answer("Copy the public link");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), server->publicCodeServerPrefix() + "ab%2F12%3Fx");
    pressHeader(Header::showQrMenu);
    answer("Show the public QR code");
    // QUrl's default text form may decode some escapes for display; the fully encoded form shows
    // what is really requested.
    EXPECT_EQ(opener->opened.last().toString(QUrl::FullyEncoded), server->serverAddress() + "/qrcode?ab%2F12%3Fx");
  }
}

TEST_F(ActivatorsTabTest, RowActionsEditCloneAndRemoveAsTheRightsAndTheSettingAllow) {
  open(own("OBJ", {}, {}, everyKind()), Window::openingSize);
  EXPECT_EQ(actionTitles(1), (QStringList{"Edit", "Clone", "Remove"}));
  const QStringList rowIdsBefore = rowIds();
  // Clone: a copy under a new id, by the signed-in user, the source untouched.
  tab->leadingRowActions(1).at(1).handler({0, 1});
  drainMainQueue();
  // Seven kinds and one copy. The copy is then found as the row whose id was not in the list
  // before.
  ASSERT_EQ(rowIds().size(), 8);
  std::shared_ptr<ActivatorLocalData> clone;
  for (const auto& entry : tab->model().rows()) {
    if (!rowIdsBefore.contains(entry.activatorId)) clone = entry.activatorData.lock();
  }
  ASSERT_TRUE(clone);
  EXPECT_NE(clone->activatorId(), "B-CODE");
  EXPECT_EQ(clone->tagValue(ActivatorData::foreignCodeKey), "4006381333931");
  // Remove: "No" keeps it, "Yes" removes the swiped activator. A clone may sort anywhere: rows by id.
  const auto act = [&](const char* activatorId, size_t action) {
    const int row = static_cast<int>(rowIds().indexOf(activatorId));
    const auto actions = action < 2 ? tab->leadingRowActions(row) : tab->trailingRowActions(row);
    actions.at(action < 2 ? action : 0).handler({0, row});
  };
  act("B-CODE", 2);
  EXPECT_EQ(currentAlert()->actions().front()->style(), SequencedAlert::Action::Style::cancel) << "no destroys nothing";
  answer("No");
  EXPECT_TRUE(object->activators().count("B-CODE"));
  act("B-CODE", 2);
  // Asked while the confirmation for B-CODE is still open. The one "Yes" belongs to B-CODE, and
  // C-BEACON must neither go with it nor raise an alert of its own afterwards.
  act("C-BEACON", 2);
  answer("Yes");
  EXPECT_FALSE(object->activators().count("B-CODE"));
  EXPECT_TRUE(object->activators().count("C-BEACON")) << "the second request waited behind the first and was dropped";
  EXPECT_FALSE(currentAlert());
  // Edit opens the row's activator.
  act("A-SIGHT", 0);
  ASSERT_TRUE(openedEditor());
  EXPECT_EQ(openedEditor()->editedData().front()->activatorId(), "A-SIGHT");
  navigation->popViewController(false);
  drainMainQueue();

  // The setting off: no row action, only the QR-code menu in the header, and the operations refuse.
  SettingsManager::shared()->setEditingEnabled(false);
  // The setting is changed behind the tab's back, so the header is told to work out its buttons
  // again.
  tab->updateHeaderButtons();
  EXPECT_TRUE(actionTitles(0).isEmpty());
  EXPECT_EQ(tab->headerActions(), std::vector<Header>{Header::showQrMenu});
  EXPECT_FALSE(tab->editActivators({clone}));
  // Called directly, because the row no longer offers it: the operation has to check the setting
  // itself. Eight rows less the removed B-CODE leave seven.
  tab->cloneActivator(clone);
  drainMainQueue();
  EXPECT_EQ(rowIds().size(), 7);
  pressHeader(Header::add);
  EXPECT_FALSE(currentAlert());
}

// ME neither created the activator nor has rights in group X, so both sources of permission are
// missing. The QR menu stays, since it changes nothing.
TEST_F(ActivatorsTabTest, AnObjectOfAGroupWithoutRightsOffersNeitherAddingNorCloning) {
  const auto foreign = PreviewObjects::add("FOREIGN", {{ObjectData::userGroupIdTag, "X"}, {"CreatorId", "SOMEONE"}}, {},
                                           {{"A", {{"ActivatorType", "code"}, {"CreatorId", "SOMEONE"}}}});
  open(foreign);
  EXPECT_EQ(tab->headerActions(), std::vector<Header>{Header::showQrMenu});
  EXPECT_TRUE(actionTitles(0).isEmpty());
  pressSelect();
  tab->table()->tapRow({0, 0});
  // In selection mode the QR menu gives way to edit and remove, and neither is allowed here. With
  // no button left the header hides and gives its height back to the list.
  EXPECT_TRUE(tab->headerActions().empty());
  EXPECT_FALSE(tab->headerView()->isVisible());
  EXPECT_EQ(tab->headerView()->height(), 0);
  // Called directly, since the header offers no button for it. The confirmation still appears, and
  // only the removal after "Yes" finds the right missing and keeps A.
  tab->removeSelectedActivators();
  answer("Yes");
  EXPECT_TRUE(foreign->activators().count("A")) << "the removal itself asks for the right";
}

}  // namespace activators_tab_test
