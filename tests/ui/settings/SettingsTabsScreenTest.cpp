/*
 * Drives the four settings tabs with clicks, swipes and key presses and checks what the screens
 * show and what the shared settings then hold. The fixture puts in two languages and a group and
 * pushes the tab controller onto the navigation stack; its tests go on from there through the
 * tabs' tables or the screen on top of the stack. Work is often left to the main queue, so a test
 * drains the queue before it reads an outcome. The last two tests do without the fixture: one
 * saves and reloads the settings, the other downloads from a local server.
 */
#include "ui/settings/SettingsTabBarController.h"

#include "core/AppUtilities.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/UserServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/AccessoryToolbar.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/RowActionsView.h"
#include "server/DownloadsManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/Screenshots.h"
#include "model/LocationArea.h"
#include "ui/map/FilterMapViewController.h"
#include "ui/objecteditor/PresetsSettingsViewController.h"
#include "ui/settings/DownloadsViewController.h"
#include "ui/settings/FilterDateCell.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/settings/GeneralInfoCell.h"
#include "ui/settings/PlannedPlaceViewController.h"
#include "ui/settings/PlayingFilterViewController.h"
#include "ui/settings/SettingsScreenFixture.h"
#include "ui/settings/SettingsTestGroups.h"
#include "platform/ui/ListPicker.h"
#include "ui/components/ListPickerCell.h"
#include "ui/tageditor/ListPickerTagCell.h"
#include "ui/tageditor/TagSelectionCell.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace settings_tabs_screen_test {

namespace {

using namespace std::chrono_literals;
using FilterType = FilterData::FilterType;

// The tests address the tabs by index: 0 is the playing filter, 1 general, 2 downloads and 3 the
// presets.
class SettingsTabsScreenTest : public SettingsScreenFixture {
 protected:
  // The languages and the group go in before the tabs are made, because the playing filter's view
  // is loaded as soon as the settings open and lists both.
  void SetUp() override {
    SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
    addSettingsTestGroup("G-ART", "Art walk", {{"family", {"Family", {}}}});
    tabs = SettingsTabBarController::create();
    show(tabs);
  }
  NavigationBar& bar() { return *navigation->navigationBar(); }
  void selectTab(int index) {
    tabs->tabButtons().at(static_cast<size_t>(index))->click();
    drainMainQueue();
  }
  // Null when the tab at that index is of another class; an index beyond the last tab throws.
  template <class Screen>
  std::shared_ptr<Screen> tab(int index) {
    return std::dynamic_pointer_cast<Screen>(tabs->viewControllers().at(static_cast<size_t>(index)));
  }
  // Null unless a planned place's editor is on top of the stack, so a check against null also
  // proves that a tap opened it. It is asked for anew at each use because screens are pushed and
  // popped in between.
  std::shared_ptr<PlannedPlaceViewController> editor() {
    return std::dynamic_pointer_cast<PlannedPlaceViewController>(navigation->topViewController());
  }
  // A kind that is not displayed gives the number of sections, one past the last valid index, and
  // not an error.
  static int sectionOf(const GeneralFilterDataSource& source, FilterType kind) {
    const auto& sections = source.displayedSections();
    return static_cast<int>(std::find(sections.begin(), sections.end(), kind) - sections.begin());
  }

  // Types the time into the picker as a user does: Tab to the hour, then two digits for each time part it shows.
  static void typeTime(DatePicker& picker, const QTime& time) {
    // The number of sections bounds the loop, so a picker without an hour ends in the failed check
    // below and not in endless tabbing. That check leaves only this function; the calling test
    // goes on.
    for (int step = 0; step < picker.sectionCount() && picker.currentSection() != QDateTimeEdit::HourSection; ++step)
      QTest::keyClick(&picker, Qt::Key_Tab);
    ASSERT_EQ(picker.currentSection(), QDateTimeEdit::HourSection) << picker.displayFormat().toStdString();
    const std::pair<QDateTimeEdit::Section, int> parts[]{{QDateTimeEdit::HourSection, time.hour()},
                                                         {QDateTimeEdit::MinuteSection, time.minute()},
                                                         {QDateTimeEdit::SecondSection, time.second()}};
    // No Tab is sent between the parts: the picker moves on by itself once a part has both digits,
    // hence the leading zero. 9:00 is typed as "09" and "00", and a picker without seconds gets
    // nothing for them.
    for (const auto& [section, value] : parts) {
      if (picker.displayedSections() & section) QTest::keyClicks(&picker, QString::asprintf("%02d", value));
    }
  }

  std::shared_ptr<SettingsTabBarController> tabs;
};

TEST_F(SettingsTabsScreenTest, TheTabsFollowOneAnotherWithTheirTitlesAndTheBarShows) {
  EXPECT_FALSE(bar().isHidden()) << "shown though the home hid it";
  EXPECT_EQ(bar().titleLabel()->text(), "Playing");
  EXPECT_EQ(bar().rightButtons().size(), 1u) << "the silent-mode button";
  const QStringList states{"playing", "general", "downloads", "presets"};
  const QStringList titles{"Playing", "General", "Downloads", "Presets"};
  for (int index = 0; index < 4; ++index) {
    selectTab(index);
    EXPECT_EQ(bar().titleLabel()->text(), titles[index]);
    EXPECT_EQ(tabs->tabButtons()[static_cast<size_t>(index)]->text(), titles[index]);
    Screenshots::saveAtPhoneSizes(alerts.window, "SettingsTabs", states[index]);
  }
  // The presets are still selected here, so this shows that the silent-mode button went away with
  // the playing tab.
  EXPECT_TRUE(bar().rightButtons().empty());
  EXPECT_NE(tab<PresetsSettingsViewController>(3), nullptr) << "the last tab edits the recording presets";

  // Before the server has answered, the versions read as words, never as a dash or "unknown".
  selectTab(1);
  QStringList versions;
  for (const auto* cell : tabs->viewControllers().at(1)->view()->findChildren<GeneralInfoCell*>()) {
    if (cell->isVisible() && cell->titleLabel()->text().contains("version")) versions.append(cell->titleLabel()->text());
  }
  EXPECT_EQ(versions, (QStringList{"Guide version " + appVersionString(), "Server version not known yet"}));
  EXPECT_NE(appVersionString(), "unknown");
  selectTab(0);
  EXPECT_EQ(bar().titleLabel()->text(), "Playing");
  // With the settings popped the home is on top again, and the bar it had hidden has to be hidden
  // once more.
  navigation->popViewController(false);
  EXPECT_TRUE(bar().isHidden()) << "the home gets its bar-less look back";
}

// The settings open on the playing filter alone; each other tab is made when it is first pressed. The presets' parent
// row names the chosen parent and lists the objects only when its picker opens.
TEST_F(SettingsTabsScreenTest, EachTabIsMadeWhenFirstPressedAndThePresetParentsAreListedWhenThePickerOpens) {
  // The user's own objects in the art walk, which others may be put under.
  SettingsManager::shared()->userData()->setUserId(QStringLiteral("USER-1"));
  std::shared_ptr<ObjectLocalData> museum;
  for (const char* description : {"Harbour museum", "Crane", "Bollard"}) {
    const auto object = ObjectLocalData::create(ObjectData::ObjectClass::museum);
    // The creator id has to equal the user id set above for the object to count as the user's own.
    object->setTagValue(TaggableData::creatorIdKey, QStringLiteral("USER-1"));
    object->setTagValue(ObjectData::userGroupIdTag, QStringLiteral("G-ART"));
    object->setTagValue("Description", description);
    WorldLocalData::shared()->addObject(object);
    if (!museum) museum = object;
  }
  // Asking whether a view is loaded must not load it; otherwise the second call below would find
  // tabs 1 and 2 loaded as well.
  const auto made = [this] {
    std::vector<bool> loaded;
    for (const auto& screen : tabs->viewControllers()) loaded.push_back(screen->isViewLoaded());
    return loaded;
  };
  EXPECT_EQ(made(), (std::vector<bool>{true, false, false, false}));
  QTest::mouseClick(tabs->tabButtons()[3], Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(made(), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(bar().titleLabel()->text(), "Presets");

  const auto presets = tab<PresetsSettingsViewController>(3);
  TableView& table = *presets->tableView();
  const auto& sections = presets->taggableDataSource()->displayedSections();
  const int parents = static_cast<int>(
      std::find(sections.begin(), sections.end(), TaggableDataTableDataSource::TableSection::parentObjectSection) -
      sections.begin());
  // Looks the cell up at each call, so that a check made after a pick reads the row as it is then
  // and not a cell from before.
  const auto parentRow = [&] { return dynamic_cast<ListPickerTagCell*>(UserGestures::rowInSight(table, {parents, 0})); };
  ASSERT_NE(parentRow(), nullptr);
  EXPECT_EQ(parentRow()->textLabel()->text(), "None");
  EXPECT_EQ(parentRow()->picker()->rowCount(), 0) << "no object is listed before the picker opens";

  QTest::mouseClick(parentRow(), Qt::LeftButton);
  ListPicker& picker = *parentRow()->picker();
  ASSERT_TRUE(picker.isVisible());
  // The row for no parent comes on top of the three objects, 1 + 3 = 4.
  EXPECT_EQ(picker.rowCount(), 4) << "none and the three objects";
  ASSERT_TRUE(UserGestures::pickWithKeys(picker, "Harbour museum"));
  // The presets store the id of the chosen object, while the row shows its description.
  EXPECT_EQ(SettingsManager::shared()->recordingPresets()->tagValue(ObjectData::parentObjectIdTag), museum->objectId());
  EXPECT_EQ(parentRow()->textLabel()->text(), "Harbour museum");
  EXPECT_EQ(parentRow()->picker()->rowCount(), 0) << "listed again only at the next opening";
}

TEST_F(SettingsTabsScreenTest, ThePlayingFilterTogglesSilentModeAndItsRows) {
  const auto playing = tab<PlayingFilterViewController>(0);
  const auto settings = SettingsManager::shared();
  ASSERT_FALSE(settings->isSilentModeEnabled());
  EXPECT_EQ(bar().rightButtons().at(0)->accessibleName(), "Silent mode is off: play through headphones only");
  // The button is fetched from the bar again for each step, so the test holds whether the bar
  // relabels its button or replaces it.
  bar().rightButtons().at(0)->click();
  EXPECT_TRUE(settings->isSilentModeEnabled());
  EXPECT_EQ(bar().rightButtons().at(0)->accessibleName(), "Silent mode is on: play aloud again");
  bar().rightButtons().at(0)->click();
  EXPECT_FALSE(settings->isSilentModeEnabled());

  const auto& source = *playing->tableDataSource();
  EXPECT_EQ(source.displayedSections(), (std::vector<FilterType>{FilterType::language, FilterType::contentFlags}));
  const auto filter = settings->playingFilter();
  // Both languages start switched on, so that switching "de" off is allowed and leaves "en" as the
  // last one.
  filter->setLanguageEnabled("en", true);
  filter->setLanguageEnabled("de", true);
  drainMainQueue();
  const int languages = sectionOf(source, FilterType::language);
  tap(*playing->tableView(), {languages, 1});
  EXPECT_FALSE(filter->isLanguageEnabled("de"));
  playing->tableView()->layoutRows();
  auto* row = dynamic_cast<TagSelectionCell*>(playing->tableView()->cellForRow({languages, 1}));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->isOn()) << "the table follows the filter's change";
  // Only "en" is still on, so this tap would leave the filter without a language and is refused.
  tap(*playing->tableView(), {languages, 0});
  EXPECT_TRUE(filter->isLanguageEnabled("en")) << "the last language on stays on";
  Screenshots::saveAtPhoneSizes(alerts.window, "PlayingFilter", "one-language");
}

// A member is never asked about the group in the subscription sheet; the playing filter lists the group all the same,
// on, so that it can be switched off there, and signing out takes that back. A language chosen for one object is in
// the languages, to be switched off on its own.
TEST_F(SettingsTabsScreenTest, ThePlayingFilterListsTheMembersGroupsAndAChosenLanguageToSwitchOff) {
  addSettingsTestGroup("G-CLASS", "Class 4b", {}, false, false);
  const auto settings = SettingsManager::shared();
  const auto filter = settings->playingFilter();
  const auto user = settings->userData();
  // The user id and the group rights go in as one change, so that nobody is told of the new user
  // before the membership is there.
  user->performChanges(false, true, [&user] {
    user->setUserId("4b4b4b4b4b4b4b4b4b4b4b4b4b4b4b4b");
    user->setGroupRights({{"G-CLASS", UserData::RightData::initFromIdList("read;member")}});
  });
  // As the home's language choice leaves the filter for a text in French.
  filter->setLanguageEnabled("fr", true);
  drainMainQueue();
  const auto playing = tab<PlayingFilterViewController>(0);
  auto& table = *playing->tableView();
  const auto& source = *playing->tableDataSource();
  // Reads the ids from the source at each call, as the list is compared before and after the user
  // signs out.
  const auto groupIds = [&source] {
    QStringList ids;
    for (const auto& group : source.allContentFlags()) ids.append(group.groupId);
    return ids;
  };
  ASSERT_TRUE(groupIds().contains("G-CLASS"));
  EXPECT_TRUE(filter->isGroupEnabled("G-CLASS")) << "on for its member";

  const int languages = sectionOf(source, FilterType::language);
  const auto& listed = source.allPreferredLanguages();
  const auto french = std::find_if(listed.begin(), listed.end(), [](const auto& language) { return language.id == "fr"; });
  ASSERT_NE(french, listed.end()) << "a language the filter enables has its row";
  // The row number is the language's place in the list, so it does not depend on where the
  // filter's extra language was put.
  const int frenchRow = static_cast<int>(french - listed.begin());
  EXPECT_TRUE(source.row({languages, frenchRow}).isChecked);
  Screenshots::saveAtPhoneSizes(alerts.window, "PlayingFilter", "member-and-chosen-language");
  tap(table, {languages, frenchRow});
  EXPECT_FALSE(filter->isLanguageEnabled("fr"));
  EXPECT_EQ(source.allPreferredLanguages().size(), listed.size()) << "the row stays to be switched on again";

  const int content = sectionOf(source, FilterType::contentFlags);
  // A group takes two rows in this section and its picker is the second: index 0 gives row 1,
  // index 1 gives row 3.
  const int pickerRow = 2 * static_cast<int>(groupIds().indexOf("G-CLASS")) + 1;
  table.scrollToRow({content, pickerRow});
  table.layoutRows();
  auto* picker = dynamic_cast<ListPickerCell*>(table.cellForRow({content, pickerRow}));
  ASSERT_NE(picker, nullptr);
  QTest::mouseClick(picker, Qt::LeftButton);
  ASSERT_TRUE(picker->picker()->isVisible());
  // Row 0 is the choice that switches the group off. It is confirmed with the done button, and the
  // filter is read after the queue has run.
  picker->picker()->selectRow(0);
  QTest::mouseClick(picker->picker()->doneButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_FALSE(filter->isGroupEnabled("G-CLASS")) << "switched off in the filter";

  user->clear();
  drainMainQueue();
  EXPECT_FALSE(groupIds().contains("G-CLASS")) << "signed out, the group is nobody's to switch here";
}

TEST_F(SettingsTabsScreenTest, APlannedPlaceIsMadeWithTheMapEditedAndRemoved) {
  auto& places = SettingsManager::shared()->plannedPlaces();
  selectTab(2);
  const auto downloads = tab<DownloadsViewController>(2);
  TableView& list = *downloads->tableView();
  // Section 1 holds the planned places followed by the add row. With no place the add row is row
  // 0; after the first place is added, row 0 is that place, which is why the same tap opens it
  // further down.
  ASSERT_EQ(list.numberOfRows(1), 1) << "only the add row";
  EXPECT_TRUE(downloads->trailingActions(list, {1, 0}).empty());

  tap(list, {1, 0});
  ASSERT_NE(editor(), nullptr);
  // Keeps the new place beyond the life of its editor, so that the list can be checked for this
  // very object later.
  const auto place = editor()->plannedPlace;
  // 604800 seconds are 7 × 24 × 3600, so a new place's window is one week long.
  EXPECT_EQ(place->maxActivationTime()->toSecsSinceEpoch() - place->minActivationTime()->toSecsSinceEpoch(), 604800);
  QTest::keyClicks(editor()->descriptionText(), "Fountain trip");
  Screenshots::saveAtPhoneSizes(alerts.window, "PlannedPlace", "new");
  const auto& source = *editor()->tableDataSource();
  tap(*editor()->tableView(), {sectionOf(source, FilterType::location), 0});
  const auto map = std::dynamic_pointer_cast<FilterMapViewController>(navigation->topViewController());
  ASSERT_NE(map, nullptr) << "the first tap opens the map";
  ASSERT_EQ(map->filter, place) << "the map writes its area into the place itself";
  // The area is set through the map's filter, which is the place itself, so the editor's row can
  // show it without anything being handed back. The radius of 1500 metres reads as 1.5 km there.
  map->filter->setLocationArea(LocationArea{48.1, 11.5, 1500});
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(editor()->descriptionText()->text(), "Fountain trip") << "typed text survives the map";
  EXPECT_EQ(source.row({sectionOf(source, FilterType::location), 0}).detailText, "Radius: 1.5 km");
  Screenshots::saveAtPhoneSizes(alerts.window, "PlannedPlace", "located");
  // The new place is looked for in the list once its editor has been left; the typed description
  // is written into it by then too.
  navigation->popViewController(false);
  drainMainQueue();
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0], place);
  EXPECT_EQ(place->description(), "Fountain trip");
  Screenshots::saveAtPhoneSizes(alerts.window, "Downloads", "one-place");

  tap(list, {1, 0});
  ASSERT_EQ(editor()->plannedPlace, place);
  editor()->descriptionText()->clear();
  navigation->popViewController(false);
  drainMainQueue();
  ASSERT_EQ(places.size(), 1u) << "an opened place is never added again";
  EXPECT_EQ(place->description(), "New place") << "without a text or a place name";

  // The list is a plain vector that tells nobody of a change, so the table has to be reloaded by
  // hand.
  const auto other = PlannedPlaceData::create();
  places.push_back(other);
  list.reloadData();
  bool removed = false;
  // The list is [place, other] and the question is about place at index 0. The two steps after it
  // turn the list into [other, place] while the question is still open, and cancelling removes
  // neither.
  downloads->confirmPlannedPlaceRemoval(0, [&removed](bool done) { removed = done; });
  places.erase(places.begin() + 1);
  places.insert(places.begin(), other);
  EXPECT_EQ(answerAlert("Cancel").size(), 2);
  EXPECT_FALSE(removed);
  // Now place stands at index 1, and erasing the first entry moves it to index 0 before the
  // answer. Going by the index after the answer would reach past the end of a list of one, so the
  // place itself has to be remembered when the question is asked.
  downloads->confirmPlannedPlaceRemoval(1, [&removed](bool done) { removed = done; });
  places.erase(places.begin());
  answerAlert("OK");
  EXPECT_TRUE(removed);
  EXPECT_TRUE(places.empty()) << "the swiped place went, wherever it stood by then";
}

// A planned place is edited from its leading edge, in the kit's orange, and removed from its trailing edge; its
// menu offers both. The switch and the add row offer nothing.
TEST_F(SettingsTabsScreenTest, APlannedPlaceIsEditedFromItsLeadingEdgeAndRemovedFromItsTrailingEdge) {
  auto& places = SettingsManager::shared()->plannedPlaces();
  // The places go in before the downloads tab is first opened, so its table shows them without a
  // reload: Harbour in row 0, Orchard in row 1 and the add row in row 2.
  for (const char* name : {"Harbour", "Orchard"}) {
    places.push_back(DownloadsViewController::makeNewPlace());
    places.back()->setDescription(name);
  }
  selectTab(2);
  TableView& list = *tab<DownloadsViewController>(2)->tableView();
  struct Case {
    const char* name;
    IndexPath row;
    int dx;
    QStringList buttons;
  };
  // A positive dx is a swipe to the right that uncovers the leading edge, a negative one uncovers
  // the trailing edge. An empty list of buttons means that the swipe revealed nothing.
  const std::vector<Case> cases{{"place, leading", {1, 1}, 80, {"Edit"}},
                                {"place, trailing", {1, 1}, -80, {"Remove"}},
                                {"add row, leading", {1, 2}, 80, {}},
                                {"add row, trailing", {1, 2}, -80, {}},
                                {"switch, leading", {0, 0}, 80, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swipedButtons(list, c.row, c.dx), c.buttons);
  }
  EXPECT_EQ(menuTitles(list, {1, 1}), QStringList({"Edit", "Remove"}));

  // The cases above ended on another row, so the place is swiped again to get its button back.
  ASSERT_EQ(swipedButtons(list, {1, 1}, 80), QStringList{"Edit"});
  EXPECT_EQ(list.actionsView()->edge(), RowActionsView::Edge::leading);
  QPushButton* edit = list.actionsView()->buttons().front();
  // A pixel close to the corner shows the button's background, clear of its title.
  EXPECT_EQ(edit->grab().toImage().pixelColor(2, 2), GlobalColor::orangeColor());
  Screenshots::saveAtPhoneSizes(alerts.window, "Downloads", "place-swipe-edit");
  QTest::mouseClick(edit, Qt::LeftButton);
  drainMainQueue();
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->plannedPlace, places[1]);
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(places.size(), 2u) << "an edited place is not added again";

  // Row 0 is Harbour, so after the removal Orchard is the one left.
  ASSERT_EQ(swipedButtons(list, {1, 0}, -80), QStringList{"Remove"});
  QTest::mouseClick(list.actionsView()->buttons().front(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_TRUE(answerAlert("OK").contains("Remove the planned place?"));
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0]->description(), "Orchard");
}

// A planned place's window starts and ends at an hour: the time typed into a bound's picker reaches the place
// to the second, shows on the bound's row and comes back from the settings file.
TEST_F(SettingsTabsScreenTest, APlannedPlacesWindowKeepsTheTimeOfDayTypedIntoItsPicker) {
  auto& places = SettingsManager::shared()->plannedPlaces();
  places.push_back(DownloadsViewController::makeNewPlace());
  const auto place = places.back();
  selectTab(2);
  TableView& list = *tab<DownloadsViewController>(2)->tableView();
  tap(list, {1, 0});
  ASSERT_NE(editor(), nullptr);
  const int window = sectionOf(*editor()->tableDataSource(), FilterType::activationTime);
  struct Case {
    const char* name;
    int row;
    QTime time;
    // Holds the getter as a call that takes the place, so that one case can read its bound both
    // from the edited place and from the one loaded from the file.
    std::function<std::optional<QDateTime>(const PlannedPlaceData&)> bound;
  };
  const std::vector<Case> cases{{"from", 0, QTime(9, 0), &PlannedPlaceData::minActivationTime},
                                {"to", 1, QTime(17, 30), &PlannedPlaceData::maxActivationTime}};
  std::vector<QDateTime> picked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The day is read before anything is typed, because only the time is entered and the day must
    // stay as it was.
    const QDate day = c.bound(*place)->toLocalTime().date();
    tap(*editor()->tableView(), {window, c.row});
    auto* cell = dynamic_cast<FilterDateCell*>(editor()->tableView()->cellForRow({window, c.row}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isPickerOpen());
    typeTime(*cell->picker(), c.time);
    if (c.row == 0) Screenshots::saveAtPhoneSizes(alerts.window, "PlannedPlace", "window-picker");
    QTest::mouseClick(AccessoryToolbar::of(cell->picker())->doneButton(), Qt::LeftButton);
    drainMainQueue();
    // The expected moment is in local time and has no seconds, so seconds left over from the
    // place's creation would fail the comparison. QDateTime compares moments, so it does not
    // matter in which time zone the place keeps its bound.
    picked.push_back(QDateTime(day, c.time));
    EXPECT_EQ(c.bound(*place), picked.back());
    // The cell is looked up again because the table may have replaced it while the queue ran.
    cell = dynamic_cast<FilterDateCell*>(editor()->tableView()->cellForRow({window, c.row}));
    ASSERT_NE(cell, nullptr);
    // In an English locale the second bound would read like "5 Mar 2030, 17:30".
    EXPECT_EQ(cell->detailTextLabel()->text(),
              QLocale().toString(day, QStringLiteral("d MMM yyyy")) + ", " + c.time.toString("HH:mm"));
  }
  navigation->popViewController(false);
  drainMainQueue();

  SettingsManager::shared()->save();
  // The reference to the list stays good across the load, which refills the manager's own vector.
  // The earlier place is kept alive by its pointer here, so a different address proves that a new
  // object was read.
  SettingsManager::shared()->load();
  ASSERT_EQ(places.size(), 1u);
  ASSERT_NE(places[0], place) << "read back from the file";
  for (size_t index = 0; index < cases.size(); ++index) EXPECT_EQ(cases[index].bound(*places[0]), picked[index]);
}

TEST_F(SettingsTabsScreenTest, ARemovalAskedFromAnotherThreadAsksItsOwnQuestionAndRemoves) {
  auto& places = SettingsManager::shared()->plannedPlaces();
  places.push_back(PlannedPlaceData::create());
  selectTab(2);
  const auto downloads = tab<DownloadsViewController>(2);
  bool removed = false;
  // The thread has ended by the time the alert is answered, so the index and the callback must
  // have been copied for later. The flag lives in the test's own frame, which is still there when
  // the callback sets it.
  callFromAnotherThread([&] { downloads->confirmPlannedPlaceRemoval(0, [&removed](bool done) { removed = done; }); });
  EXPECT_TRUE(answerAlert("OK").contains("Remove the planned place?"));
  EXPECT_TRUE(removed);
  EXPECT_TRUE(places.empty());
}

TEST_F(SettingsTabsScreenTest, ANewPlaceWithoutALocationIsNotDroppedSilently) {
  selectTab(2);
  const auto downloads = tab<DownloadsViewController>(2);
  tap(*downloads->tableView(), {1, 0});
  ASSERT_NE(editor(), nullptr);
  // The editor is left without an area having been chosen: the list stays empty, and an alert
  // tells the user so.
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_TRUE(SettingsManager::shared()->plannedPlaces().empty());
  EXPECT_TRUE(answerAlert("OK").contains("The place was not added"));
}

TEST(SettingsPersistence, TheSettingsSurviveARestart) {
  TemporaryHome home;
  {
    // The inner block lets go of this manager and the place before the singletons are reset, so
    // the checks below cannot be met by objects still held here.
    const auto settings = SettingsManager::shared();
    settings->setLanguages({{"en", "en"}, {"de", "de"}});
    DownloadsViewController::showAllMyObjectsChanged(true);
    settings->setSilentModeEnabled(true);
    settings->setAutoplayEnabled(false);
    settings->playingFilter()->setLanguageEnabled("de", false);
    const auto place = DownloadsViewController::makeNewPlace();
    place->setDescription("Harbour");
    place->setLocationArea(LocationArea{53.5, 10.0, 300});
    settings->plannedPlaces().push_back(place);
    settings->save();
  }
  // After the reset, shared() makes a new manager, so what it holds after the load has come
  // through the file and not through memory.
  SharedInstances::resetAll();
  const auto settings = SettingsManager::shared();
  settings->load();
  EXPECT_TRUE(settings->isShowMyObjectsEnabled());
  EXPECT_TRUE(settings->isSilentModeEnabled());
  EXPECT_FALSE(settings->isAutoplayEnabled());
  // The languages are given again after the load, and doing so must not switch "de" back on.
  settings->setLanguages({{"en", "en"}, {"de", "de"}});
  EXPECT_FALSE(settings->playingFilter()->isLanguageEnabled("de"));
  ASSERT_EQ(settings->plannedPlaces().size(), 1u);
  const auto& place = *settings->plannedPlaces()[0];
  EXPECT_EQ(place.description(), "Harbour");
  EXPECT_EQ(place.locationArea()->radius, 300);
  // This and the next value were not set by the test; they belong to what a newly made place
  // starts with and have to hold after the load.
  EXPECT_EQ(place.targetTypes(), QSet<QString>{"ios"});
  EXPECT_TRUE(place.enabledOnly());
}

TEST(PlannedPlaceDownloads, TheSchedulerFetchesTheObjectsOfAnOpenPlace) {
  // Declared before the server, so it is destroyed after it: the server process ends while the
  // temporary home still exists.
  TemporaryHome home;
  ContentServerProcess server({QStringLiteral("--content"), fixturePath(QStringLiteral("settings-account"))});
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  // The port has to be in the environment before the first use of the communication manager below,
  // which connects to it.
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->connectionApproved(); }, 15s));
  const auto place = DownloadsViewController::makeNewPlace();
  place->setDescription("Fountain trip");
  place->setLocationArea(LocationArea{48.1, 11.5, 2000});
  // Opened a minute ago: a window that opens in the very millisecond of the run is not open yet.
  place->setMinActivationTime(QDateTime::currentDateTimeUtc().addSecs(-60));
  SettingsManager::shared()->plannedPlaces().push_back(place);
  // The call returns before the server has answered, so the object is waited for, up to 30
  // seconds.
  DownloadsManager::shared()->updateObjectLists();
  EXPECT_TRUE(waitUntil([] { return WorldServerData::shared()->findObject("OBJ-1") != nullptr; }, 30s))
      << server.errorOutput().toStdString();
  drainMainQueue();
  // The manager goes while its server is still running. The queue is drained before, so that work
  // already waiting still finds the manager, and again after, for what the reset leaves behind.
  SharedInstance<ServerCommunicationManager>::reset();
  drainMainQueue();
  // The environment outlasts the test, so the port set above would otherwise stay there for tests
  // that run later in the same process.
  pointServersAtClosedPort();
}

}  // namespace

}  // namespace settings_tabs_screen_test
