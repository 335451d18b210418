/*
 * Drives the tag table as a user does, with simulated clicks and key presses, and checks what
 * reaches the tags of the edited items. A small host screen owns the data source and the table,
 * inside a window with a navigation stack, so that a row can push the map editor. A test prepares
 * its items, calls open and then finds rows by section. The helpers that click or type drain the
 * main queue, where redraws are carried out, and cells are fetched again after a change because
 * the table may reuse them for other rows.
 */
#include "ui/tageditor/TaggableDataTableView.h"

#include "core/AlertQueue.h"
#include "model/ActivatorLocalData.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ListPicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "ui/components/CollapsableCell.h"
#include "ui/map/Map.h"
#include "ui/map/ObjectMapViewController.h"
#include "ui/tageditor/DataEditorHeaderView.h"
#include "ui/tageditor/DatePickerTagCell.h"
#include "ui/tageditor/ListPickerTagCell.h"
#include "ui/tageditor/LocationCell.h"
#include "ui/tageditor/NumberSliderTagCell.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TagSelectionCell.h"
#include "ui/tageditor/TextFieldTagCell.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace tag_editor_screen_test {

namespace {

// A screen that edits items in the tag table as the editors do: editing as the setting and the rights allow,
// and the location row leading to the map's location editor.
class TagTableHost : public ViewController {
 public:
  // The host has to exist as a shared pointer before its source, because the source is created
  // with it; a constructor could not yet hand one out.
  static std::shared_ptr<TagTableHost> create(TaggableDataTableDataSource::EditedData items) {
    auto host = std::make_shared<TagTableHost>();
    host->source = TaggableDataTableDataSource::create(host);
    // Asks about the items before the next line moves them away; after the move the list would no
    // longer hold them and the answer would be about nothing.
    host->source->setEditingEnabled(TaggableDataTableDataSource::editingAllowed(items));
    host->source->setEditedData(std::move(items));
    // Registered under the data source's own identifier, so that the location row finds it. The
    // factory makes an editor that knows nothing of the items; prepare sets it up from them.
    host->registerSegue(TaggableDataTableDataSource::mapSegueIdentifier, Segue::Kind::push,
                        [] { return ObjectMapViewController::create(); });
    return host;
  }

  std::shared_ptr<TaggableDataTableDataSource> source;
  // Null until loadView has run, so the fixture's table() can be used only after open.
  TaggableDataTableView* table = nullptr;

 protected:
  QWidget* loadView() override {
    table = new TaggableDataTableView(source);
    // create merely hands over the items; the sections are built here, once there is a table to
    // show them.
    source->reloadSections();
    return table;
  }
  void prepare(const Segue& segue) override {
    // The cast picks out the map editor by its type, so a segue to a different screen passes
    // through untouched.
    if (const auto editor = std::dynamic_pointer_cast<ObjectMapViewController>(segue.destination))
      source->prepareMapEditor(*editor);
  }
};

// Focus, visibility and clicks need widgets that are really shown, so the tests run in a window.
// Nothing is shown until open is called, which leaves room to prepare items, settings and geocoder
// answers first.
class TagEditorScreenTest : public TagEditorFixture {
 protected:
  void open(TaggableDataTableDataSource::EditedData items) {
    host = TagTableHost::create(std::move(items));
    host->setTitle(QStringLiteral("Tags"));
    navigation = NavigationController::create(host);
    window.setRootViewController(navigation);
    window.resize(Window::smallestSize);
    window.show();
    // Qt gives keyboard focus to widgets of the active window, so without this the focus checks in
    // the tests would fail.
    QApplication::setActiveWindow(&window);
    drainMainQueue();
  }
  TaggableDataTableView& table() { return *host->table; }
  TaggableDataTableDataSource& source() { return *host->source; }

  // The cell of the section's row, scrolled into sight.
  template <class Cell>
  Cell* cell(Section section, int row = 0) {
    // The template argument must be the class the row is really shown with; a mismatch fails the
    // test, naming section and row, and gives null.
    const IndexPath path{indexOf(source(), section), row};
    table().scrollToRow(path);
    table().layoutRows();
    auto* shown = dynamic_cast<Cell*>(table().cellForRow(path));
    EXPECT_NE(shown, nullptr) << "section " << int(section) << " row " << row;
    return shown;
  }
  void tap(Section section, int row = 0) {
    const IndexPath path{indexOf(source(), section), row};
    table().scrollToRow(path);
    // rectForRow counts from the top of the whole content, while a click needs viewport
    // coordinates, so the scrolled distance is taken off: a row centred at 900 with the bar at 700
    // is clicked at 200.
    const QRect shown = table().rectForRow(path).translated(0, -table().verticalScrollBar()->value());
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, shown.center());
    drainMainQueue();
  }
  // Types into the row's field and leaves it, as a user does.
  void type(QLineEdit* field, const QString& text) {
    // A list that was open held the keyboard; the screen's window gets it back.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // A null text types nothing and merely enters and leaves the field; an empty but non-null text
    // still goes through the clearing below.
    if (!text.isNull()) {
      // keyClicks adds to what the field holds, so the old text is selected and deleted first. For
      // an empty text this deletion is the whole edit.
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Backspace);
      QTest::keyClicks(field, text);
    }
    // Return ends the edit and so sets off the write; draining lets the redraw happen before the
    // test looks at the table again.
    QTest::keyClick(field, Qt::Key_Return);
    drainMainQueue();
  }
  // The date cell on its own over the item's "Dating", shown; what it writes goes into written.
  static std::unique_ptr<DatePickerTagCell> datingCell(const std::shared_ptr<TaggableData>& item,
                                                       std::optional<QString>& written) {
    auto dating = std::make_unique<DatePickerTagCell>();
    // The handler holds a reference to written, so the caller's variable must outlive the cell;
    // declared ahead of the cell, it does. The handler records the value and touches no item, so
    // the item keeps its old "Dating".
    dating->setWriteHandler([&written](const std::optional<QString>& value) {
      written = value;
      return true;
    });
    dating->setup({item}, QString("Dating"));
    dating->resize(360, 44);
    dating->show();
    return dating;
  }
  void pick(ListPicker* picker, const QString& title) {
    const auto found = picker->list()->findItems(title, Qt::MatchExactly);
    // The title must occur exactly once: with no match there is no item to select, and with two
    // the choice would be unclear.
    ASSERT_EQ(found.size(), 1) << title.toStdString();
    picker->list()->setCurrentItem(found.front());
    // Selecting a line is not yet a choice; Done takes it over, while Cancel would drop it.
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    drainMainQueue();
  }

  // Declared ahead of the window and the screens, so it is destroyed after them and is still in
  // place while they are taken down.
  const Animations::Disabled noAnimations;
  TemporaryHome home;
  Window window;
  // Empty, like navigation, until open fills them.
  std::shared_ptr<TagTableHost> host;
  std::shared_ptr<NavigationController> navigation;
};

}  // namespace

TEST_F(TagEditorScreenTest, OneObjectShowsItsSectionsAndEveryKindOfRowWritesBack) {
  const auto object = own("ONE", {{"Description", "Lantern"}, {"ObjectClass", "photo"}});
  open({object});
  EXPECT_EQ(table().numberOfSections(), source().numberOfSections());
  Screenshots::saveAtPhoneSizes(window, "TagEditor", "one-item");

  // Row 1 of the general section is "NeedUnlock", which is off by default, so one tap stores
  // "true".
  tap(Section::generalSection, 1);
  EXPECT_EQ(object->tagValue("NeedUnlock"), "true");
  EXPECT_TRUE(cell<TagSelectionCell>(Section::generalSection, 1)->isOn());

  type(cell<TextFieldTagCell>(Section::commentSection)->textField(), "Upstairs");
  EXPECT_EQ(object->tagValue("Comment"), "Upstairs");
  type(cell<TextFieldTagCell>(Section::commentSection)->textField(), "");
  EXPECT_EQ(object->tagValue("Comment"), std::nullopt) << "an emptied field removes the value";

  auto* kind = cell<ListPickerTagCell>(Section::objectClassSection);
  EXPECT_EQ(kind->textLabel()->text(), "Photo");
  QTest::mouseClick(kind, Qt::LeftButton);
  ASSERT_TRUE(kind->picker()->isVisible());
  // The list shows titles while the tag keeps the raw value: "Museum" is picked and "museum" is
  // written. "None", picked below, stands for no value and removes the tag.
  pick(kind->picker(), "Museum");
  EXPECT_EQ(object->tagValue("ObjectClass"), "museum");
  // Fetched again, because the write may have redrawn the table and given the row another cell.
  kind = cell<ListPickerTagCell>(Section::objectClassSection);
  QTest::mouseClick(kind, Qt::LeftButton);
  pick(kind->picker(), "None");
  EXPECT_EQ(object->tagValue("ObjectClass"), std::nullopt);

  // The dating is a free text of at most 100 characters.
  type(cell<TextFieldTagCell>(Section::datingSection)->textField(), QString(101, QLatin1Char('9')));
  // 101 nines are typed and 100 arrive: what goes past the limit is cut off, and the text as a
  // whole is not refused.
  EXPECT_EQ(object->tagValue("Dating"), QString(100, QLatin1Char('9')));
  type(cell<TextFieldTagCell>(Section::datingSection)->textField(), "about 1850");
  EXPECT_EQ(object->tagValue("Dating"), "about 1850");
  EXPECT_EQ(cell<TextFieldTagCell>(Section::datingSection)->textField()->text(), "about 1850");

  // The test gave the object no group, yet the row shows "City Museum": own has already put it
  // into one. The tag stores the id of the group, "H", and not the title that is picked.
  auto* project = cell<ListPickerTagCell>(Section::userGroupSection);
  EXPECT_EQ(project->textLabel()->text(), "City Museum");
  QTest::mouseClick(project, Qt::LeftButton);
  pick(project->picker(), "Harbour Trail");
  EXPECT_EQ(object->tagValue("UserGroupId"), "H");

  // The last pick left the table at the project row; this brings the changed dating into the
  // picture.
  table().scrollToRow({indexOf(source(), Section::datingSection), 0});
  Screenshots::saveAtPhoneSizes(window, "TagEditor", "one-item-edited");
}

// The date cell on its own: prefix and era from their lists, the value typed.
TEST_F(TagEditorScreenTest, TheDateCellComposesPrefixEraAndValue) {
  std::optional<QString> written;
  // "BC 300" is split into an empty prefix, the era "BC" and the value "300". The cell joins the
  // parts again in the order prefix, era, value, so "about", "BC" and "1850" become "about BC
  // 1850".
  const auto cell = datingCell(own("DATE", {{"Dating", "BC 300"}}), written);
  DatePickerTagCell& dating = *cell;
  EXPECT_EQ(dating.editField()->text(), "300");
  EXPECT_EQ(dating.suffixButton()->text(), "BC");
  QTest::mouseClick(dating.prefixButton(), Qt::LeftButton);
  pick(dating.prefixPicker(), "about");
  // The cell is a window of its own here, so it has to be activated itself after the list has
  // closed.
  QApplication::setActiveWindow(&dating);
  dating.editField()->setFocus();
  QTest::keyClick(dating.editField(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dating.editField(), "1850");
  QTest::keyClick(dating.editField(), Qt::Key_Return);
  drainMainQueue();
  EXPECT_EQ(written, "about BC 1850");
}

// A value typed, then a list opened and cancelled: the list's choice goes, the typed value stays in its field and is
// written when the field is left.
TEST_F(TagEditorScreenTest, CancellingTheDateCellsListKeepsTheTypedValue) {
  // One object serves both rounds: the cell's handler never writes into it, so the second round
  // starts from "BC 300" again.
  const auto object = own("DATE", {{"Dating", "BC 300"}});
  // Pointers to the two getters let one loop body run for both lists; the button that opens the
  // list is found further down by comparing pickers.
  const std::vector<std::pair<const char*, ListPicker* (DatePickerTagCell::*)() const>> lists{
      {"prefix", &DatePickerTagCell::prefixPicker}, {"era", &DatePickerTagCell::suffixPicker}};
  for (const auto& [name, list] : lists) {
    SCOPED_TRACE(name);
    std::optional<QString> written;
    const auto cell = datingCell(object, written);
    DatePickerTagCell& dating = *cell;
    QApplication::setActiveWindow(&dating);
    dating.editField()->setFocus();
    QTest::keyClick(dating.editField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dating.editField(), "1850");
    ListPicker* picker = (dating.*list)();
    QToolButton* opener = picker == dating.prefixPicker() ? dating.prefixButton() : dating.suffixButton();
    QTest::mouseClick(opener, Qt::LeftButton);
    ASSERT_TRUE(picker->isVisible());
    // Puts the selection on row 1, so that Cancel has something to discard.
    picker->list()->setCurrentRow(1);
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    drainMainQueue();
    EXPECT_EQ(dating.editField()->text(), "1850");
    // The item has no prefix, so its button shows the text of the empty one. Both buttons are
    // checked in both rounds, so cancelling one list may not disturb the other part either.
    EXPECT_EQ(dating.prefixButton()->text(), DatePickerTagModel::localizedText(DatePickerTagModel::PrefixSelector::empty));
    EXPECT_EQ(dating.suffixButton()->text(), "BC");

    QApplication::setActiveWindow(&dating);
    dating.editField()->setFocus();
    QTest::keyClick(dating.editField(), Qt::Key_Return);
    drainMainQueue();
    EXPECT_EQ(written, "BC 1850");
  }
}

TEST_F(TagEditorScreenTest, TwoObjectsShowWhatTheyShareAndEveryEditReachesBoth) {
  // The descriptions differ and the flag is the same on both, which gives one marked field and one
  // shared flag row that is on.
  const auto first = own("TWO-1", {{"Description", "North gate"}, {"IsEnabled", "false"}, {"ContentFlag_fun", "true"}});
  const auto second = own("TWO-2", {{"Description", "South gate"}, {"ContentFlag_fun", "true"}});
  open({first, second});
  Screenshots::saveAtPhoneSizes(window, "TagEditor", "several-items");

  auto* description = cell<TextFieldTagCell>(Section::descriptionSection);
  EXPECT_EQ(description->textField()->text(), "-- Several values --");
  type(description->textField(), QString());
  EXPECT_EQ(first->tagValue("Description"), "North gate") << "tapping a marked field erases nothing";
  EXPECT_EQ(second->tagValue("Description"), "South gate");
  type(cell<TextFieldTagCell>(Section::descriptionSection)->textField(), "Gate");
  EXPECT_EQ(first->tagValue("Description"), "Gate");
  EXPECT_EQ(second->tagValue("Description"), "Gate");

  auto* fun = cell<TagSelectionCell>(Section::contentFlagsSection, 1);
  EXPECT_TRUE(fun->isOn());
  tap(Section::contentFlagsSection, 1);
  // Switching the flag off erases the tag from both items; "false" is not stored.
  EXPECT_EQ(first->tags().count("ContentFlag_fun"), 0u);
  EXPECT_EQ(second->tags().count("ContentFlag_fun"), 0u);

  auto* parent = cell<ListPickerTagCell>(Section::parentObjectSection);
  EXPECT_EQ(parent->textLabel()->text(), "None");
  own("MUSEUM", {{"ObjectClass", "museum"}, {"Description", "Harbour museum"}});
  // The museum was created after the screen opened, so the sections must be built again before the
  // list can offer it as a parent.
  source().reloadSections();
  parent = cell<ListPickerTagCell>(Section::parentObjectSection);
  QTest::mouseClick(parent, Qt::LeftButton);
  Screenshots::saveAtPhoneWidths(*parent->picker(), "TagEditor", "parent-choices");
  pick(parent->picker(), "Harbour museum");
  EXPECT_EQ(first->tagValue("ParentObjectId"), "MUSEUM");
  EXPECT_EQ(second->tagValue("ParentObjectId"), "MUSEUM");
}

TEST_F(TagEditorScreenTest, TheResetButtonClearsTheLocationOfEveryItem) {
  const auto located = own("RST-1", {{"ObjectCoords", "lat:48.100000,lon:11.500000,rad:5.000000"}});
  // One item with a place is enough for the clear button to show; clearing must also cope with the
  // item that has none.
  const auto plain = own("RST-2");
  open({located, plain});
  const int section = indexOf(source(), Section::locationSection);
  table().scrollToRow({section, 0});
  table().layoutRows();
  const auto headers = table().findChildren<DataEditorHeaderView*>();
  // The table can hold header views of other sections and hidden ones, so the right one is found
  // by its key and its visibility together.
  const auto found = std::find_if(headers.begin(), headers.end(), [](DataEditorHeaderView* view) {
    return view->isVisible() && view->sectionKey() == "ObjectCoords";
  });
  ASSERT_NE(found, headers.end());
  auto* header = *found;
  EXPECT_EQ(header->titleLabel()->text(), "Location");
  ASSERT_TRUE(header->clearButton()->isVisible());
  QTest::mouseClick(header->clearButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(located->tagValue("ObjectCoords"), std::nullopt);
  EXPECT_EQ(plain->tagValue("ObjectCoords"), std::nullopt);
  EXPECT_FALSE(header->clearButton()->isVisible());
}

TEST_F(TagEditorScreenTest, TheLocationRowOpensTheMapEditorAndTheChosenPlaceComesBackNamed) {
  geocoding->places = {{QString("Marienplatz"), QString("München")}};
  const auto first = own("MAP-1", {{"ObjectCoords", "lat:48.137200,lon:11.575600,rad:8.000000"}});
  const auto second = own("MAP-2");
  // The item without a place comes first, so the editor has to pass over it and start from the
  // place of the other one.
  open({second, first});
  tap(Section::locationSection);
  const auto editor = std::dynamic_pointer_cast<ObjectMapViewController>(navigation->topViewController());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->_physicalPlace, QGeoCoordinate(48.1372, 11.5756)) << "the first item with a place";
  EXPECT_EQ(editor->_radius, 8);
  // The radius does not follow the slider in equal steps: the position 5 times sliderScale gives
  // 32, which is 2 to the power of 5, as the tag checked below shows.
  editor->slider()->setValue(5 * ObjectMapViewController::sliderScale);
  editor->rightBarButtonItems().front().handler();
  drainMainQueue();
  EXPECT_EQ(navigation->topViewController(), host);
  for (const auto& item : {first, second})
    EXPECT_EQ(item->tagValue("ObjectCoords"), "lat:48.137200,lon:11.575600,rad:32.000000");
  // The coordinates are written at once but the name comes from the geocoder later, so the test
  // waits before it reads the cell.
  EXPECT_TRUE(waitUntil([&] { return source().locationName() == "Marienplatz"; }));
  EXPECT_EQ(cell<LocationCell>(Section::locationSection)->detailTextLabel()->text(), "Marienplatz");
}

TEST_F(TagEditorScreenTest, AnObjectWithAMediaEntryKeepsOnlyTheSharedRows) {
  // The web link row suits the entry but not the object, so it goes; "Comment" suits both and
  // shows "Hall" unmarked, because the two values are equal.
  const auto object = own("MIX", {{"Comment", "Hall"}}, {{"M1", {{"MediaType", "webLink"}, {"Comment", "Hall"}}}});
  const auto entry = object->mediaContainer()->mediaEntry("M1");
  open({object, entry});
  EXPECT_FALSE(shows(source(), Section::objectClassSection));
  EXPECT_FALSE(shows(source(), Section::webLinkSection));
  EXPECT_EQ(cell<TextFieldTagCell>(Section::commentSection)->textField()->text(), "Hall");
  type(cell<TextFieldTagCell>(Section::commentSection)->textField(), "Foyer");
  EXPECT_EQ(object->tagValue("Comment"), "Foyer");
  EXPECT_EQ(entry->tagValue("Comment"), "Foyer");
}

TEST_F(TagEditorScreenTest, AWebLinkTakesOnlyHttpAddresses) {
  const auto object = own("WEB", {}, {{"M1", {{"MediaType", "webLink"}, {"LinkUrl", "https://museum.example"}}}});
  const auto entry = object->mediaContainer()->mediaEntry("M1");
  open({entry});
  // Has to exist before the typing, because the refusal is logged as the field is left.
  const LogCapture log;
  type(cell<TextFieldTagCell>(Section::webLinkSection)->textField(), "javascript:alert(1)");
  EXPECT_EQ(entry->tagValue("LinkUrl"), "https://museum.example");
  EXPECT_TRUE(log.contains("URL NOT VALID"));
  EXPECT_TRUE(AlertQueue::sequenced().isPending("UrlInvalid"));
  // The field shows the stored address again and not the refused text, so what is on screen
  // matches the tag.
  EXPECT_EQ(cell<TextFieldTagCell>(Section::webLinkSection)->textField()->text(), "https://museum.example");
  // Looks for the dialog at each call, because the alert appears some time after the refusal.
  const auto shownAlert = [this] { return window.findChild<QDialog*>(); };
  ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr && shownAlert()->isVisible(); }));
  Screenshots::saveAtPhoneSizes(window, "TagEditor", "invalid-address");
  // Closed before the second address is typed, as an open dialog could keep the keyboard from the
  // field.
  shownAlert()->close();
  drainMainQueue();
  type(cell<TextFieldTagCell>(Section::webLinkSection)->textField(), "https://museum.example/visit");
  EXPECT_EQ(entry->tagValue("LinkUrl"), "https://museum.example/visit");
}

TEST_F(TagEditorScreenTest, AnActivatorsBeaconRowsWriteItsNumberAndSliders) {
  const auto object = own("BEACON", {}, {}, {{"A1", {{"ActivatorType", "location"}, {"BeaconId", "7"}}}});
  const auto activator = object->findActivator("A1");
  open({activator});
  auto* number = cell<TextFieldTagCell>(Section::beaconSection, 0);
  EXPECT_EQ(number->textField()->text(), "7");
  type(number->textField(), "12a");
  EXPECT_EQ(activator->tagValue("BeaconId"), "12") << "a number takes digits only";

  auto* signal = cell<NumberSliderTagCell>(Section::beaconSection, 2);
  EXPECT_EQ(signal->titleLabel()->text(), "Signal strength (dBm)");
  EXPECT_EQ(signal->numberSlider()->minimum(), -100);
  // The activator stores no "BeaconSignal", so the slider stands at the default of -60.
  EXPECT_EQ(signal->numberSlider()->value(), -60);
  signal->numberSlider()->setValue(-72);
  EXPECT_EQ(activator->tagValue("BeaconSignal"), "-72");
  drainMainQueue();
  // Moving back to the default drops the stored text: the key stays in the tags without a value,
  // and tagValue falls back to "-60".
  cell<NumberSliderTagCell>(Section::beaconSection, 2)->numberSlider()->setValue(-60);
  EXPECT_EQ(activator->tagValue("BeaconSignal"), "-60");
  EXPECT_EQ(activator->tags().at("BeaconSignal"), std::nullopt) << "the default's text is not stored";
}

TEST_F(TagEditorScreenTest, WithoutTheRightToEditTheRowsAreDimmedAndWriteNothing) {
  const auto foreign = PreviewObjects::add("FOREIGN", {{"UserGroupId", "OTHER"}, {"Comment", "Theirs"}});
  open({foreign});
  EXPECT_FALSE(source().isEditingEnabled());
  Screenshots::saveAtPhoneSizes(window, "TagEditor", "editing-off");
  auto* comment = cell<TextFieldTagCell>(Section::commentSection);
  EXPECT_FALSE(comment->isContentEnabled());
  EXPECT_FALSE(comment->textField()->isEnabled());
  tap(Section::generalSection, 1);
  EXPECT_EQ(foreign->tagValue("NeedUnlock"), std::nullopt);
  // Goes to the source directly, past the dimmed cells: the write itself is refused too, and false
  // tells the caller so.
  EXPECT_FALSE(source().writeTag("Comment", QString("Mine"), TaggableDataTableDataSource::WriteMode::userBatch));
  EXPECT_EQ(foreign->tagValue("Comment"), "Theirs");
  // Unfolding changes what is shown and not the item, so it needs no right to edit. The folding
  // row, German and English make 3 rows.
  tap(Section::multiLangDescriptionSection);
  EXPECT_EQ(source().numberOfRows(indexOf(source(), Section::multiLangDescriptionSection)), 3)
      << "the per-language rows still unfold";
  EXPECT_FALSE(cell<CollapsableCell>(Section::multiLangDescriptionSection)->isContentEnabled());
}

TEST_F(TagEditorScreenTest, WithEditingSwitchedOffOwnObjectsAreReadOnlyToo) {
  // Must come before open, because the host decides about editing when it is created.
  SettingsManager::shared()->setEditingEnabled(false);
  const auto object = own("OFF", {{"Comment", "Mine"}});
  open({object});
  EXPECT_FALSE(source().isEditingEnabled());
  auto* kind = cell<ListPickerTagCell>(Section::objectClassSection);
  QTest::mouseClick(kind, Qt::LeftButton);
  EXPECT_FALSE(kind->picker()->isVisible());
}

TEST_F(TagEditorScreenTest, MovingOnToTheNextFieldKeepsItFocusedWhileTheTableRedraws) {
  const auto object = own("FOCUS");
  open({object});
  QApplication::setActiveWindow(&window);
  auto* description = cell<TextFieldTagCell>(Section::descriptionSection)->textField();
  description->setFocus();
  QTest::keyClicks(description, "Bell");
  auto* comment = cell<TextFieldTagCell>(Section::commentSection)->textField();
  // No Return is pressed: moving the focus away is what ends the edit of the description and
  // writes "Bell".
  comment->setFocus();
  drainMainQueue();
  EXPECT_EQ(object->tagValue("Description"), "Bell");
  auto* focused = cell<TextFieldTagCell>(Section::commentSection)->textField();
  EXPECT_TRUE(focused->hasFocus()) << "the redrawn table gives the comment its focus back";
  QTest::keyClicks(focused, "Tower");
  QTest::keyClick(focused, Qt::Key_Return);
  drainMainQueue();
  EXPECT_EQ(object->tagValue("Comment"), "Tower");
}

TEST_F(TagEditorScreenTest, ARebuildThatRemovesSectionsAheadOfTheFocusedFieldKeepsItsFocus) {
  // Two codes whose offered platforms differ everywhere: the code's own row is the table's last.
  TaggableData::Tags offeredNowhere{{"ActivatorType", "code"}, {"ForeignCode", "111"}, {"CreatorId", "ME"}};
  // The first code stores no target types and so has them on by default, while the second stores
  // "false" for each; with no agreement left, the target section has no rows to show.
  for (const auto type : TaggableData::allTargetTypes)
    offeredNowhere.emplace(TaggableData::targetTypePrefixKey + TaggableData::rawValue(type), "false");
  const auto object = own("CODES", {}, {},
                          {{"A", {{"ActivatorType", "code"}, {"ForeignCode", "111"}, {"CreatorId", "ME"}}},
                           {"B", offeredNowhere}});
  const auto first = object->activators().at("A");
  const auto second = object->activators().at("B");
  open({first, second});
  ASSERT_EQ(source().displayedSections().back(), Section::foreignCodeSection);
  QApplication::setActiveWindow(&window);
  cell<TextFieldTagCell>(Section::foreignCodeSection)->textField()->setFocus();

  // The switches come to differ too: the general section ahead leaves the table.
  second->performChanges(false, true, [&] {
    // Each value differs from what the first code has, and a switch the items disagree on has no
    // row, so the general section empties. The code's section then moves up, and a focus
    // remembered by section number would miss it.
    second->setTagValue("IsEnabled", "false");
    second->setTagValue("RequireHeadset", "true");
    second->setTagValue("UnlockObject", "true");
  });
  drainMainQueue();
  ASSERT_FALSE(shows(source(), Section::generalSection));
  EXPECT_TRUE(cell<TextFieldTagCell>(Section::foreignCodeSection)->textField()->hasFocus())
      << "the code's field has its focus back in its new place";
}

// The description row and the per-language row "independent" edit the same tag: leaving one for the other, with
// the mouse as a user does, writes the first and leaves the focus in the second.
TEST_F(TagEditorScreenTest, TappingAnotherFieldOfTheSameTagKeepsTheFocusThere) {
  // The last configured language has no row of its own: "independent" gets one where it is not the last.
  SettingsManager::shared()->setLanguages({{"de", "de-DE"}, {independentLanguageId(), ""}, {"en", "en-GB"}});
  const auto object = own("SAME");
  open({object});
  tap(Section::multiLangDescriptionSection);
  // Both rows in sight, the description's on top.
  auto* description = cell<TextFieldTagCell>(Section::descriptionSection)->textField();
  // Finds the field anew at each call, since a redraw can replace its cell. Unlike cell it does
  // not scroll, so both rows stay where the clicks expect them.
  const auto independent = [&] {
    auto* shown = dynamic_cast<TextFieldTagCell*>(
        table().cellForRow({indexOf(source(), Section::multiLangDescriptionSection), 2}));
    EXPECT_TRUE(shown && shown->isVisible() && shown->model().tagId() == "Description");
    return shown ? shown->textField() : nullptr;
  };
  ASSERT_NE(independent(), nullptr);
  QTest::mouseClick(description, Qt::LeftButton);
  ASSERT_TRUE(description->hasFocus());
  QTest::keyClicks(description, "Bell");

  // The click takes the focus from the description, which writes "Bell" and redraws the table. Two
  // fields then match the tag, so the tag alone cannot tell which one had the focus.
  QTest::mouseClick(independent(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(object->tagValue("Description"), "Bell");
  EXPECT_TRUE(independent()->hasFocus()) << "the focus stays in the field tapped, not in the first of its tag";
  // Puts the caret behind the "Bell" that the redraw brought into this field, so that " Tower" is
  // added to it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  QTest::keyClicks(QApplication::focusWidget(), " Tower");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  drainMainQueue();
  EXPECT_EQ(object->tagValue("Description"), "Bell Tower");
}

TEST_F(TagEditorScreenTest, AListLeftOpenWhileTheTableRedrawsCloses) {
  const auto object = own("OPEN", {{"ObjectClass", "photo"}, {"Language", "de"}});
  open({object});
  auto* kind = cell<ListPickerTagCell>(Section::objectClassSection);
  QTest::mouseClick(kind, Qt::LeftButton);
  ASSERT_TRUE(kind->picker()->isVisible());
  // Rebuilds while the list is still open, as a change to the item from elsewhere would.
  source().reloadSections();
  EXPECT_FALSE(kind->picker()->isVisible()) << "its Done could write into the row the cell shows next";
}

}  // namespace tag_editor_screen_test
