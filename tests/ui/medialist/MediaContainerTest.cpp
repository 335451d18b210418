/*
 * Works the media tab of the object editor through its rows, header buttons, alerts and swipe
 * actions, then checks the entries that result in the object's media container. The fixture
 * replaces the shared audio manager and URL opener, so playback is silent and opened links can be
 * read back. Tests call open() to push the editor, answer alerts by the index of their action, and
 * drain the main queue before checking what follows. The ordering tests compare the list on screen
 * with the order read back from the stored links, and one goes on to the preview's playback.
 */
#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/UrlOpener.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SilentAudioOutput.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "playback/AudioDataManager.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "ui/components/ImageEditViewController.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/tageditor/TagEditorFixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <map>

namespace media_container_test {

namespace {

using Button = MediaListModel::HeaderButton;
using RowAction = MediaListModel::RowAction;

// The user's object "OBJ" of the group "G": the spoken text "TALK" with the soundtracks "S1", "S2" and "S3", the
// text "NOTE", the picture "FACE" and the spoken text "OLD" with its soundtrack "C1". The object editor is pushed
// on the home screen's navigation with its media tab chosen.
class MediaContainerTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  // The shared audio manager and URL opener are replaced before a test opens the editor, so the
  // tab meets the silent output and the recording opener. The recording permission is stored as
  // granted for the test that records.
  void SetUp() override {
    TagEditorFixture::SetUp();
    DefaultsStore::shared()->setValue("audio/recordPermission", "granted");
    SharedInstance<AudioDataManager>::replace(
        std::make_shared<AudioDataManager>(AudioSession::shared(), SilentAudioOutput::create()));
    SharedInstance<UrlOpener>::replace(opener);
    for (const char* id : {"T-TALK", "T-S1", "T-S2", "T-S3", "T-NOTE"}) PreviewObjects::writeText(id, "Words.");
    PreviewObjects::writePicture("P-FACE", Qt::darkGreen);
    // An entry is given as its id, its tags, then a text file id and a picture file id; FACE
    // leaves the text id empty to reach the picture. ParentSoundtrack makes an entry a soundtrack
    // of the one it names, so these nine entries list as five top entries with four soundtracks
    // below them.
    object = own("OBJ", {{"Description", "Harbour"}},
                 {{"TALK", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "Welcome"}}, "T-TALK"},
                  {"S1", {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "TALK"}}, "T-S1"},
                  {"S2", {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "TALK"}}, "T-S2"},
                  {"S3", {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "TALK"}}, "T-S3"},
                  {"NOTE", {{"MediaType", "textDoc"}, {"Language", "en"}, {"Description", "Opening hours"}}, "T-NOTE"},
                  {"FACE", {{"MediaType", "avatar"}, {"Description", "The quay"}}, "", "P-FACE"},
                  {"WEB", {{"MediaType", "webLink"}, {"LinkUrl", "https://example.org/quay"}}},
                  {"OLD", {{"MediaType", "speak"}, {"Language", "de"}, {"Description", "Alte Tour"}}},
                  {"C1", {{"MediaType", "speak"}, {"Language", "de"}, {"ParentSoundtrack", "OLD"}}}});
  }
  // The swipe test switches editing off, and these singletons outlive a single test, so they are
  // put back here, where it also happens after a failed assertion.
  void TearDown() override {
    SettingsManager::shared()->setEditingEnabled(true);
    SharedInstance<AudioDataManager>::reset();
    SharedInstance<UrlOpener>::reset();
    ObjectEditorFixture::TearDown();
  }
  // The editor is made for whatever `object` holds at this moment, so a test that wants another
  // object must assign it first. The rows are laid out at the end so that their cells and
  // positions can be asked for.
  void open(QSize size = Window::openingSize) {
    editor = ObjectTabBarController::create(object);
    push(editor, size);
    editor->tabButtons()[ObjectTabBarController::mediaTab]->click();
    drainMainQueue();
    tab().table()->layoutRows();
  }
  // Needs open() to have run. The cast is unchecked and relies on the controller at mediaTab being
  // the media container's.
  MediaContainerViewController& tab() const {
    return *std::static_pointer_cast<MediaContainerViewController>(editor->viewControllers()[ObjectTabBarController::mediaTab]);
  }
  // Gives null for an id the container does not hold, which is how the tests check that an entry
  // has been deleted or kept. It asks the object, not the list on screen.
  std::shared_ptr<MediaEntryLocalData> entry(const QString& id) const {
    return std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry(id));
  }
  // Searches the rows the model counts at the moment, so positions must be looked up again after
  // the list changes or a section opens. An id that is not found records a failure and yields the
  // first row, and the test runs on.
  IndexPath rowOf(const QString& id) const {
    const auto& model = tab().model();
    for (int section = 0; section < model.numberOfSections(); ++section) {
      for (int row = 0; row < model.numberOfRows(section); ++row) {
        const auto shown = model.entry({section, row});
        if (shown && shown->mediaId() == id) return {section, row};
      }
    }
    ADD_FAILURE() << "not listed: " << id.toStdString();
    return {0, 0};
  }
  // Top entries come as bare ids and soundtracks with two leading spaces, as in "TALK", "  S1". A
  // search for a soundtrack must therefore include the spaces: contains("S1") would miss it.
  QStringList listed() const {
    QStringList ids;
    for (const auto& top : tab().model().mediaList()) {
      ids << top->mediaId;
      for (const auto& sub : top->subs) ids << "  " + sub->mediaId;
    }
    return ids;
  }
  // Lays the rows out first, so that the cell belongs to the list as it is now. Callers
  // dereference the result directly, so the id has to be listed.
  MediaEntryListCell* cell(const QString& id) const {
    tab().table()->layoutRows();
    return dynamic_cast<MediaEntryListCell*>(tab().table()->cellForRow(rowOf(id)));
  }
  // The entry editor on top of the navigation, when it is there.
  std::shared_ptr<MediaEntryDataViewController> entryEditor() const {
    return std::dynamic_pointer_cast<MediaEntryDataViewController>(navigation->topViewController());
  }
  void backToTheTab() {
    navigation->popViewController(false);
    drainMainQueue();
  }
  // True when both bars are hidden together, the state in which the panel has the whole screen.
  bool barsHidden() const {
    return navigation->navigationBar()->isHidden() && editor->isTabBarHidden();
  }
  // The same bar button enters and leaves selection mode, so it is pressed only when the mode is
  // off. Taps toggle, so an id that is already selected would be deselected by this call.
  void selectRows(const QStringList& ids) {
    if (!tab().model().isSelectionMode()) editor->rightBarButtonItems().front().handler();
    for (const QString& id : ids) tab().table()->tapRow(rowOf(id));
  }
  QStringList buttonTitles() const {
    QStringList texts;
    for (QPushButton* button : tab().table()->actionsView()->buttons()) texts << button->text();
    return texts;
  }
  // Finds the button by its visible title among the row actions now revealed, so a row must have
  // been opened first. A missing title records a failure and returns null.
  QPushButton* actionButton(const QString& title) const {
    for (QPushButton* button : tab().table()->actionsView()->buttons()) {
      if (button->text() == title) return button;
    }
    ADD_FAILURE() << "no action " << title.toStdString();
    return nullptr;
  }
  // Counts soundtracks as well as top entries: the fixture's object starts with nine.
  size_t entryCount() const { return object->mediaContainer()->mediaEntryTable().size(); }

  TemporaryHome temporaryHome;
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<ObjectTabBarController> editor;
};

}  // namespace

TEST_F(MediaContainerTest, TheTabListsTheEntriesAndSelectionModeOpensEverySection) {
  open();
  EXPECT_EQ(editor->title(), "Media");
  // The pattern matches ids that begin with a word character. Indented soundtracks begin with a
  // space and fall out, which leaves TALK, NOTE, FACE, WEB and OLD.
  EXPECT_EQ(listed().filter(QRegularExpression("^\\w")).size(), 5) << listed().join(",").toStdString();
  EXPECT_EQ(tab().headerButtons(), std::vector<Button>{Button::addEntry});
  EXPECT_TRUE(tab().headerView()->isVisible());
  ASSERT_EQ(editor->rightBarButtonItems().size(), 1u);
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Select");

  // The arrow of a row with soundtracks opens its section; a row without has none.
  EXPECT_TRUE(cell("NOTE")->arrowButton()->isHidden());
  cell("TALK")->arrowButton()->click();
  // Four rows are TALK itself and its three soundtracks.
  EXPECT_EQ(tab().table()->numberOfRows(rowOf("TALK").section), 4);
  EXPECT_EQ(cell("S2")->leftIndent(), MediaEntryListCell::baseIndent + MediaEntryListCell::indentPerLevel);
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "entries");

  editor->rightBarButtonItems().front().handler();
  // The rows' content takes no taps while selecting: a tap on it selects the row.
  for (const char* id : {"S1", "S2"}) {
    MediaEntryListCell& row = *cell(id);
    // The click goes to the cell itself at the spot its content covers, which is where a tap lands
    // once the content lets it through.
    QTest::mouseClick(&row, Qt::LeftButton, {}, row.contentArea()->geometry().center());
  }
  EXPECT_TRUE(tab().table()->isEditing());
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Deselect");
  // OLD was not unfolded by hand, yet it shows two rows, itself and C1.
  EXPECT_EQ(tab().table()->numberOfRows(rowOf("OLD").section), 2) << "selection mode opens every section";
  EXPECT_TRUE(cell("S1")->isSelected());
  EXPECT_FALSE(cell("S3")->isSelected());
  // S1 and S2 share the parent TALK, which is what makes ordering available. Once TALK stands
  // beside its own soundtrack S2, as checked below, ordering and removing are no longer offered.
  EXPECT_EQ(tab().headerButtons(), (std::vector<Button>{Button::edit, Button::order, Button::remove}));
  EXPECT_TRUE(cell("TALK")->arrowButton()->isHidden()) << "no folding while selecting";
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "selection");
  tab().table()->tapRow(rowOf("S1"));
  EXPECT_FALSE(cell("S1")->isSelected()) << "a second tap deselects";
  tab().table()->tapRow(rowOf("TALK"));
  EXPECT_EQ(tab().headerButtons(), std::vector<Button>{Button::edit}) << "an entry beside a soundtrack of it";

  // Edit opens the entries of the selection together.
  tab().table()->tapRow(rowOf("TALK"));
  // This second tap takes TALK out again, so with NOTE added the selection is S2 and NOTE, the two
  // entries expected in the editor.
  tab().table()->tapRow(rowOf("NOTE"));
  tab().press(Button::edit);
  drainMainQueue();
  ASSERT_TRUE(entryEditor());
  EXPECT_EQ(entryEditor()->editedData(), (MediaListModel::Entries{entry("S2"), entry("NOTE")}));
  backToTheTab();
  EXPECT_FALSE(tab().model().isSelectionMode()) << "leaving the tab ends selection mode";

  // The tab forgets the selection when another tab is chosen.
  selectRows({"S1"});
  editor->tabButtons()[ObjectTabBarController::dataTab]->click();
  editor->tabButtons()[ObjectTabBarController::mediaTab]->click();
  drainMainQueue();
  EXPECT_FALSE(tab().table()->isEditing());
  EXPECT_FALSE(tab().model().isSelectionMode());
  // One row means that the section is folded again, though selection mode had opened it.
  EXPECT_EQ(tab().table()->numberOfRows(rowOf("TALK").section), 1);
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Select");
}

TEST_F(MediaContainerTest, ATapPlaysASpokenEntryOpensALinkAndDoesNothingOnAPicture) {
  open();
  QTest::mouseClick(cell("FACE")->contentArea(), Qt::LeftButton);
  EXPECT_FALSE(tab().recordingContainer()->isVisible());
  QTest::mouseClick(cell("WEB")->contentArea(), Qt::LeftButton);
  // The comparison covers the whole list of opened links, so a second opening by the same tap
  // would fail it too.
  EXPECT_EQ(opener->opened, QList<QUrl>({QUrl("https://example.org/quay")})) << "opened once";

  // The panel opens as the playback starts; the checks come before the short text could end.
  QTest::mouseClick(cell("TALK")->contentArea(), Qt::LeftButton);
  EXPECT_TRUE(tab().recordingContainer()->isVisible());
  EXPECT_EQ(tab().recordingContainer()->height(), RecordingPanelArea::playingHeight);
  EXPECT_TRUE(barsHidden());
  // A tap on the shade ends the playback and gives the bars back.
  QTest::mouseClick(tab().blurredView(), Qt::LeftButton);
  // Asks the shared manager itself, so hiding the panel while the sound goes on would not be
  // enough.
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::idle);
  EXPECT_FALSE(tab().recordingContainer()->isVisible());
  EXPECT_FALSE(barsHidden());

  // The header's play button plays the one spoken entry selected.
  selectRows({"TALK"});
  // Play appears because the selection is one spoken entry; the earlier selection of two
  // soundtracks offered ordering in its place.
  ASSERT_EQ(tab().headerButtons(), (std::vector<Button>{Button::edit, Button::play, Button::remove}));
  tab().press(Button::play);
  EXPECT_EQ(tab().recordingContainer()->height(), RecordingPanelArea::playingHeight);
  EXPECT_TRUE(tab().recordingContainer()->isVisible());
}

TEST_F(MediaContainerTest, AnObjectWithoutEntriesSaysWhatToDo) {
  // Assigned before open(), which builds the editor from this pointer.
  object = own("EMPTY", {{"Description", "Bare wall"}});
  open(Window::smallestSize);
  EXPECT_TRUE(tab().emptyView()->isVisible());
  EXPECT_FALSE(tab().table()->isVisible());
  EXPECT_FALSE(tab().emptyView()->messageLabel()->text().isEmpty());
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "empty");
  tab().addNewEntry(MediaEntryData::MediaType::relatedObj, std::nullopt);
  // Adding an entry puts its editor on top of the navigation, so the test has to go back before it
  // looks at the tab.
  backToTheTab();
  EXPECT_FALSE(tab().emptyView()->isVisible());
  EXPECT_EQ(tab().table()->numberOfSections(), 1);
}

TEST_F(MediaContainerTest, OnceTheObjectIsGoneNothingIsAddedOrOpened) {
  open();
  const size_t before = entryCount();
  // Takes the object away while the tab stays open. From here on adding, opening and row actions
  // must come to nothing instead of touching an entry.
  tab().setObjectData(nullptr);
  tab().press(Button::addEntry);
  EXPECT_FALSE(currentAlert()) << "no choice that could only make a throwaway entry";
  tab().addNewEntry(MediaEntryData::MediaType::webLink, std::nullopt);
  EXPECT_FALSE(entryEditor());
  // Empties the queue of whatever the refused entry may have left there, so that the next step
  // starts without it.
  AlertQueue::sequenced().clear();
  tab().showEntryEditor({entry("NOTE")});
  EXPECT_FALSE(entryEditor()) << "the entry belongs to no edited object now";
  std::vector<bool> answers;
  tab().reloadMediaList();
  // With the list reloaded empty, row {0, 0} no longer exists. The handler must still be answered,
  // exactly once and with false; the vector catches a missing answer as well as a double one.
  tab().performRowAction(RowAction::clone, {0, 0}, [&answers](bool done) { answers.push_back(done); });
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(entryCount(), before);
  EXPECT_EQ(tab().table()->numberOfSections(), 0);
}

TEST_F(MediaContainerTest, ARecordingFromTheInputFileBecomesAnEntryOfTheEditedObject) {
  useToneAsAudioInput(temporaryHome.filePath("input.wav"));
  open();
  const size_t before = entryCount();
  // Pressed twice on purpose. The count checked below covers alerts waiting behind the one shown,
  // so 0 with a choice open means that the second press queued nothing.
  tab().press(Button::addEntry);
  tab().press(Button::addEntry);
  const auto choice = currentAlert();
  ASSERT_TRUE(choice);
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u) << "one choice at a time";
  EXPECT_EQ(titles(*choice), QStringList({"Recording", "Text", "Picture", "Web link", "Related object", "Cancel"}));
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "add-menu");
  // Actions are tapped by their place in the titles above: 0 is Recording, 1 Text, 2 Picture, 3
  // Web link, 4 Related object and 5 Cancel. The other tests use the same numbers.
  choice->tapAction(0);
  drainMainQueue();
  EXPECT_TRUE(tab().recordingContainer()->isVisible());
  EXPECT_EQ(tab().recordingContainer()->height(), RecordingPanelArea::editingHeight);
  EXPECT_TRUE(tab().blurredView()->isVisible());
  EXPECT_TRUE(barsHidden()) << "the panel has the screen to itself";
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "recording-panel");

  // Records up to the longest duration allowed for a main entry, which suits an entry added from
  // the header with no parent.
  recordWithPanel(*tab().recordingPanel(), PlayRecordViewModel::mainEntryMaxDuration);

  ASSERT_EQ(entryCount(), before + 1);
  const auto editorScreen = entryEditor();
  ASSERT_TRUE(editorScreen) << "the new entry opens in the entry editor";
  ASSERT_EQ(editorScreen->editedData().size(), 1u);
  const auto recorded = editorScreen->editedData().front();
  // Looks the entry up through the world and compares pointers, so an entry recorded into a copy
  // of the object would not pass.
  EXPECT_EQ(WorldLocalData::shared()->findObject("OBJ")->mediaContainer()->mediaEntry(recorded->mediaId()), recorded)
      << "recorded into the edited object itself";
  EXPECT_EQ(editorScreen->objectData(), object);
  EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl(recorded->fileId())));
  EXPECT_EQ(recorded->parentSoundtrackId(), std::nullopt);
  backToTheTab();
  EXPECT_FALSE(barsHidden());
  EXPECT_FALSE(tab().recordingContainer()->isVisible());
  EXPECT_TRUE(listed().contains(recorded->mediaId()));
}

TEST_F(MediaContainerTest, ATextAPictureFromAFileAndALinkAreAddedWhereTheyWereAskedFor) {
  open();
  // A text typed into the panel.
  tab().press(Button::addEntry);
  currentAlert()->tapAction(1);
  drainMainQueue();
  PlayRecordView& panel = *tab().recordingPanel();
  panel.textToSpeechEditView()->setPlainText("The ferry leaves at noon.");
  QTest::mouseClick(panel.createButton(), Qt::LeftButton);
  drainMainQueue();
  ASSERT_TRUE(entryEditor());
  const auto text = entryEditor()->editedData().front();
  EXPECT_EQ(text->mediaType(), MediaEntryData::MediaType::textDoc);
  // A text file id shows that the typed words were given a file and not just an empty entry.
  EXPECT_FALSE(text->textFileId().isEmpty());
  backToTheTab();

  // A picture chosen from a file and framed.
  const QString file = temporaryHome.filePath("quay.png");
  QImage picture(80, 60, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(file));
  const size_t beforePicture = entryCount();
  tab().press(Button::addEntry);
  // The two equal taps answer different alerts. The first picks Picture from the add menu; the
  // second picks Cancel, the third action of the picture sheet that follows.
  currentAlert()->tapAction(2);
  currentAlert()->tapAction(2);
  drainMainQueue();
  EXPECT_EQ(entryCount(), beforePicture) << "cancel on the picture sheet adds nothing";
  tab().press(Button::addEntry);
  currentAlert()->tapAction(2);
  const auto sheet = currentAlert();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(titles(*sheet), QStringList({"Take a photo", "Choose a picture", "Cancel"}));
  // Replaces the file dialog with a function that returns the prepared picture, and must be set
  // before "Choose a picture" is tapped. It captures the path by value.
  tab().imagePicker()->chooseFile = [file] { return file; };
  sheet->tapAction(1);
  drainMainQueue();
  const auto framing = std::dynamic_pointer_cast<ImageEditViewController>(tab().presentedViewController());
  ASSERT_TRUE(framing);
  // The chosen file does not become an entry straight away; the framing screen comes between and
  // has to be confirmed.
  framing->chooseButton()->click();
  drainMainQueue();
  ASSERT_TRUE(entryEditor());
  const auto avatar = entryEditor()->editedData().front();
  EXPECT_EQ(avatar->mediaType(), MediaEntryData::MediaType::avatar);
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(avatar->fileId())));
  backToTheTab();

  // A link below the text, from the row's add action: it opens with nothing but its kind.
  tab().performRowAction(RowAction::add, rowOf("NOTE"), [](bool) {});
  currentAlert()->tapAction(3);
  drainMainQueue();
  ASSERT_TRUE(entryEditor());
  const auto link = entryEditor()->editedData().front();
  // The add action of a row hands on that row's entry as the parent, unlike the header's button,
  // whose entries have none.
  EXPECT_EQ(link->parentSoundtrackId(), "NOTE");
  EXPECT_EQ(link->tagValue("LinkUrl"), std::nullopt);
  EXPECT_EQ(link->tagValue("Description"), std::nullopt);
  backToTheTab();
  // The section has to be open for the new link to have a row. Row 0 is NOTE itself, so its first
  // child is row 1.
  tab().setElementsExpanded(true, {entry("NOTE")});
  EXPECT_EQ(tab().model().entry({rowOf("NOTE").section, 1}), link);

  // Cancel adds nothing, and a refused entry opens no editor: the user hears why.
  const size_t before = entryCount();
  tab().press(Button::addEntry);
  currentAlert()->tapAction(5);
  // Without a user id the new entry is refused, which brings up the notice checked below.
  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  tab().addNewEntry(MediaEntryData::MediaType::webLink, std::nullopt);
  EXPECT_EQ(entryCount(), before);
  EXPECT_FALSE(entryEditor());
  const auto notice = currentAlert();
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->message().contains("not added")) << notice->message().toStdString();
}

TEST_F(MediaContainerTest, DeletingAnEntryTakesItsSoundtracksAlong) {
  open();
  // Without a selection neither deleting nor ordering asks anything.
  tab().press(Button::remove);
  tab().press(Button::order);
  EXPECT_FALSE(currentAlert());
  selectRows({"OLD"});
  // The second press comes while the question is open and must not queue another; the count of 0
  // shows that nothing waits behind it.
  tab().press(Button::remove);
  tab().press(Button::remove);
  auto confirmation = currentAlert();
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
  EXPECT_EQ(titles(*confirmation), QStringList({"No", "Yes"}));
  EXPECT_EQ(confirmation->actions().front()->style(), SequencedAlert::Action::Style::cancel) << "no destroys nothing";
  // Index 0 is No here and index 1 is Yes. The order differs from menus that put their cancelling
  // action last, so mind the titles when reusing these numbers.
  confirmation->tapAction(0);
  drainMainQueue();
  EXPECT_TRUE(entry("OLD"));
  EXPECT_TRUE(tab().model().isSelectionMode()) << "no changes nothing";

  tab().press(Button::remove);
  currentAlert()->tapAction(1);
  drainMainQueue();
  EXPECT_FALSE(entry("OLD"));
  // C1 was not selected; it goes because its parent OLD goes.
  EXPECT_FALSE(entry("C1")) << "no soundtrack stays behind unlisted";
  EXPECT_TRUE(entry("TALK"));
  EXPECT_FALSE(tab().model().isSelectionMode());
  EXPECT_FALSE(listed().contains("OLD"));

  // Two soundtracks of one entry at once.
  selectRows({"S3", "S1"});
  tab().press(Button::remove);
  currentAlert()->tapAction(1);
  drainMainQueue();
  EXPECT_FALSE(entry("S1"));
  EXPECT_FALSE(entry("S3"));
  EXPECT_TRUE(entry("S2"));
}

TEST_F(MediaContainerTest, TheDeleteQuestionRemovesTheEntriesItAskedAboutAfterTheListChanged) {
  open();
  // The ids are taken by position, so the test does not depend on how the list sorts the fixture's
  // entries.
  const QString first = tab().model().mediaList().at(0)->mediaId;
  const QString asked = tab().model().mediaList().at(1)->mediaId;
  selectRows({asked});
  tab().press(Button::remove);
  const auto confirmation = currentAlert();
  ASSERT_TRUE(confirmation);
  // While the question is open the entry above goes, and every row below it moves up.
  ASSERT_TRUE(object->mediaContainer()->removeMediaEntry(first));
  tab().reloadMediaList();
  // With the first entry gone, the asked one moves from place 1 to 0 and the former third takes
  // place 1. A deletion that remembered the row instead of the entry would remove this one.
  const QString movedUp = tab().model().mediaList().at(1)->mediaId;
  confirmation->tapAction(1);
  drainMainQueue();
  EXPECT_FALSE(entry(asked));
  EXPECT_TRUE(entry(movedUp)) << "the entry that took the asked row's place stays";
  EXPECT_FALSE(listed().contains(asked));
}

TEST_F(MediaContainerTest, TheOrderOfDragAndRuleOutlivesARestartAndLeadsThePreview) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // From oldest to newest this is S2 (three days ago), S3 (two), S1 (one), an order that neither
  // the ids nor the later selection gives. It is set before the tab opens.
  entry("S1")->setCreationTime(now.addDays(-1));
  entry("S2")->setCreationTime(now.addDays(-3));
  entry("S3")->setCreationTime(now.addDays(-2));
  open();
  editor->rightBarButtonItems().front().handler();
  tab().table()->layoutRows();
  // A drag in selection mode puts the dragged soundtrack in the place of the one it is dropped on.
  const QStringList before = listed();
  // rectForRow counts from the top of the whole content, while mouse events count from the top of
  // the viewport, so the scroll offset is taken off.
  const auto centre = [this](const QString& id) {
    const QRect rect = tab().table()->rectForRow(rowOf(id));
    return rect.center() - QPoint(0, tab().table()->verticalScrollBar()->value());
  };
  const QPoint from = centre("S3");
  const QPoint to = centre("S1");
  QTest::mousePress(tab().table()->viewport(), Qt::LeftButton, {}, from);
  // The half-way move gives the table a movement to start the drag with before the pointer reaches
  // the target.
  QTest::mouseMove(tab().table()->viewport(), from + (to - from) / 2);
  QTest::mouseMove(tab().table()->viewport(), to);
  QTest::mouseRelease(tab().table()->viewport(), Qt::LeftButton, {}, to);
  drainMainQueue();
  const QStringList dragged = listed();
  // The spaces belong to the ids because listed() indents soundtracks; without them indexOf would
  // give -1 for both.
  EXPECT_LT(dragged.indexOf("  S3"), dragged.indexOf("  S1")) << dragged.join(",").toStdString();
  EXPECT_EQ(dragged.size(), before.size());

  // By creation time, whatever the order of selection.
  selectRows({"S1", "S3", "S2"});
  tab().press(Button::order);
  const auto choice = currentAlert();
  ASSERT_TRUE(choice);
  EXPECT_EQ(titles(*choice), QStringList({"By creation time", "As selected", "Dismiss"}));
  choice->tapAction(0);
  drainMainQueue();
  EXPECT_FALSE(tab().model().isSelectionMode());
  EXPECT_EQ(tab().table()->numberOfRows(rowOf("TALK").section), 1) << "every section closed again";

  // The chain is stored with the object and read back at the next start.
  WorldLocalData::shared()->save();
  // Dropping the shared world makes the next call build a new one, so what load() brings comes
  // from the saved data. The fixture's `object` still points into the old world, which is why the
  // object is looked up again.
  SharedInstance<WorldLocalData>::reset();
  const auto world = WorldLocalData::shared();
  world->load();
  const auto reloaded = std::dynamic_pointer_cast<ObjectLocalData>(world->findObject("OBJ"));
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->mediaContainer()->orderedMediaEntries(std::nullopt, nullptr, QStringLiteral("TALK"),
                                                            std::nullopt, std::nullopt, std::nullopt),
            QStringList({"S2", "S3", "S1"}));

  // The preview plays the soundtracks in that order.
  const auto audio = std::make_shared<ChainAudio>();
  // Replaced before the preview is made, so that the preview's playback reaches the recording
  // audio. TearDown resets the shared instance.
  SharedInstance<AudioDataManager>::replace(audio);
  SettingsManager::shared()->playingFilter()->setLanguageEnabled("en", true);
  TableView previewTable;
  const auto preview = PreviewDataSource::create(previewTable);
  preview->presentObject(reloaded, true);
  // The main entry leads, followed by its soundtracks in chain order. At this point just the first
  // file has been started.
  EXPECT_EQ(preview->mainPlayerSectionData()->ids(), QStringList({"TALK", "S2", "S3", "S1"}));
  EXPECT_EQ(audio->played, QStringList({"T-TALK"}));
}

// An object with the spoken texts "T-000" onwards, without links; open in the editor's media tab, in
// selection mode, where rows are dragged.
class MediaContainerDragTest : public MediaContainerTest {
 protected:
  void openWithEntries(const QString& objectId, int count) {
    std::vector<PreviewObjects::Entry> entries;
    // The number is padded to three digits, so that ids sort as text in the order of their
    // numbers: T-009 comes before T-010.
    for (int index = 0; index < count; ++index)
      entries.push_back({QStringLiteral("T-%1").arg(index, 3, 10, QLatin1Char('0')), {{"MediaType", "speak"}}});
    object = own(objectId, {{"Description", "Long walk"}}, entries);
    open();
    editor->rightBarButtonItems().front().handler();
    tab().table()->layoutRows();
  }
  // Gives the row's centre in viewport coordinates. The result may lie above or below the visible
  // part, and inSight() tests just that.
  QPoint centreInSight(const QString& id) const {
    const QRect rect = tab().table()->rectForRow(rowOf(id));
    return rect.center() - QPoint(0, tab().table()->verticalScrollBar()->value());
  }
  bool inSight(const QString& id) const {
    const int y = centreInSight(id).y();
    return y > 0 && y < tab().table()->viewport()->height();
  }
  // Presses on the row, scrolls with the wheel while holding it until the other row is in sight, and lets go there.
  void drag(const QString& id, const QString& ontoId) {
    auto* viewport = tab().table()->viewport();
    // The dragged row must be in sight first, or the press would land outside the viewport.
    tab().table()->scrollToRow(rowOf(id));
    tab().table()->layoutRows();
    const QPoint from = centreInSight(id);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A first move of 20 pixels makes the press a drag before the wheel turns.
    QTest::mouseMove(viewport, from + QPoint(0, 20));
    // A positive wheel angle scrolls towards the top. Dragging the 151st entry onto the 121st
    // needs +120 per step, dragging the 11th onto the 191st needs -120. The step limit of 400 ends
    // the loop if the target does not come into sight.
    const int direction = rowOf(ontoId).section < rowOf(id).section ? 1 : -1;
    for (int step = 0; step < 400 && !inSight(ontoId); ++step) {
      QWheelEvent wheel(from, viewport->mapToGlobal(from), {}, QPoint(0, 120 * direction), Qt::LeftButton, {},
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
      tab().table()->layoutRows();
    }
    // These assertions leave this function alone and not the test, which is why callers wrap
    // drag() in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(inSight(ontoId));
    const QPoint to = centreInSight(ontoId);
    ASSERT_EQ(tab().table()->rowAt(to), rowOf(ontoId));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    drainMainQueue();
  }
  // Asks the container for the order that follows from the entries' links, with no parent given,
  // so it can be compared with the list on screen.
  QStringList readBack() const {
    return object->mediaContainer()->orderedMediaEntries(std::nullopt, nullptr, std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt);
  }
  // Each entry's two links, to see which a drag changed.
  std::map<QString, QString> links() const {
    // A missing link is written as "-", so gaining or losing one changes the text just as pointing
    // elsewhere does.
    std::map<QString, QString> all;
    for (const auto& [mediaId, entry] : object->mediaContainer()->mediaEntryTable()) {
      all[mediaId] = entry->tagValue(MediaEntryData::prefPrevSpeakIdKey).value_or("-") + " " +
                     entry->tagValue(MediaEntryData::prefNextSpeakIdKey).value_or("-");
    }
    return all;
  }
};

// However long the list, the dragged entry lands where it is dropped and the order read back, here and on every
// device that reads the links, is the order shown; only the links its new place needs change. A place that no links
// can give within what one reading follows (past more than ten entries to the top) leaves the list as it was, and
// the author is told.
TEST_F(MediaContainerDragTest, ADraggedEntryLandsWhereItIsDroppedHoweverLongTheList) {
  struct Case {
    const char* name;
    int count;
    QString dragged;
    QString droppedOn;
    bool lands;
    // An upper limit on entries whose links differ after the drag. It is 0 for the case that must
    // leave the list as it was.
    size_t mostEntriesRelinked;
  };
  const std::vector<Case> cases{
      {"the last of 12 onto the second", 12, "T-011", "T-001", true, 1},
      {"the first of 12 onto the last", 12, "T-000", "T-011", true, 1},
      {"the last of 12 onto the first, past eleven", 12, "T-011", "T-000", false, 0},
      {"of 200, the 41st onto the 11th", 200, "T-040", "T-010", true, 1},
      {"of 200, the 151st onto the 121st", 200, "T-150", "T-120", true, 1},
      {"of 200, the 11th onto the 191st", 200, "T-010", "T-190", true, 1},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.name);
    // On the first round there is no editor yet; later rounds first leave the one that the round
    // before pushed.
    if (editor) backToTheTab();
    // A new object for each case, so links written by an earlier drag cannot affect the next.
    ASSERT_NO_FATAL_FAILURE(openWithEntries(QStringLiteral("LONG-%1").arg(index), c.count));
    const QStringList before = listed();
    ASSERT_EQ(before, readBack());
    const auto linksBefore = links();
    QStringList wanted = before;
    // move() takes the entry out and puts it at the target's old index. For T-011 onto T-001 that
    // is from 11 to 1, giving T-000, T-011, T-001 and so on.
    wanted.move(before.indexOf(c.dragged), before.indexOf(c.droppedOn));

    ASSERT_NO_FATAL_FAILURE(drag(c.dragged, c.droppedOn));
    EXPECT_EQ(listed(), c.lands ? wanted : before);
    EXPECT_EQ(readBack(), listed()) << "the order read back is the order shown";
    size_t relinked = 0;
    const auto linksAfter = links();
    // at() finds an earlier value for each id because a drag adds no entries; the comparison adds
    // 1 for each entry whose links changed.
    for (const auto& [mediaId, value] : linksAfter) relinked += value != linksBefore.at(mediaId) ? 1 : 0;
    EXPECT_LE(relinked, c.mostEntriesRelinked);
    const auto notice = currentAlert();
    EXPECT_EQ(notice != nullptr, !c.lands);
    if (!notice) continue;
    EXPECT_EQ(notice->message(), localizedString("mediaNotMovedText", "ObjectDataView"));
    // The notice is dismissed here so that the next round, which checks for a notice again, does
    // not find this one.
    notice->tapAction(0);
    drainMainQueue();
  }
}

// Drags that build on those before them, each landing where it is dropped and read back so, as long as the order
// moves ten entries at most from the one the entries sort in: late entries put on top one after the other, and a
// move inside the list once the top holds one.
TEST_F(MediaContainerDragTest, EachDropWithinWhatOneReadingMovesLandsAfterTheDragsBeforeIt) {
  struct Drag {
    QString dragged;
    QString droppedOn;
  };
  struct Case {
    const char* name;
    std::vector<Drag> drags;
  };
  // In the first case T-010 goes to the top, T-011 lands on T-001 and T-008 on T-002, so the list
  // then begins T-010, T-000, T-011, T-001, T-008, T-002. The second begins T-010, T-000, T-001,
  // T-002, T-004, T-003.
  const std::vector<Case> cases{
      {"the last three of 12 on top, one after the other", {{"T-010", "T-000"}, {"T-011", "T-001"}, {"T-008", "T-002"}}},
      {"the 11th of 12 on top, then the 4th onto the 5th", {{"T-010", "T-000"}, {"T-003", "T-004"}}},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.name);
    if (editor) backToTheTab();
    ASSERT_NO_FATAL_FAILURE(openWithEntries(QStringLiteral("BUILT-%1").arg(index), 12));
    for (const Drag& step : c.drags) {
      SCOPED_TRACE(step.dragged.toStdString() + " onto " + step.droppedOn.toStdString());
      // Worked out from the list as the drags before left it, since the target's index has shifted
      // by then: after T-010 goes on top, T-001 stands at 2 and no longer at 1.
      QStringList wanted = listed();
      wanted.move(wanted.indexOf(step.dragged), wanted.indexOf(step.droppedOn));
      ASSERT_NO_FATAL_FAILURE(drag(step.dragged, step.droppedOn));
      EXPECT_FALSE(currentAlert()) << "nothing to tell";
      // Asserted rather than expected because the next drag starts from this order.
      ASSERT_EQ(listed(), wanted);
      ASSERT_EQ(readBack(), wanted) << "the order read back is the order shown";
    }
  }
}

TEST_F(MediaContainerTest, EachSwipeActionDoesItsPartAndAPendingRemovalClosesTheRow) {
  open();
  TableView& table = *tab().table();
  ASSERT_TRUE(table.revealLeadingActions(rowOf("FACE")));
  EXPECT_EQ(buttonTitles(), QStringList({"Edit", "Clone", "Main picture", "Add"}));
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "swipe-leading");
  actionButton("Main picture")->click();
  EXPECT_EQ(object->tagValue(ObjectData::avatarMediaIdTag), "FACE");
  EXPECT_FALSE(table.actionsView()->isVisible());

  const size_t before = entryCount();
  ASSERT_TRUE(table.revealLeadingActions(rowOf("TALK")));
  actionButton("Clone")->click();
  // TALK has three soundtracks, yet the count grows by one: the clone comes without them.
  EXPECT_EQ(entryCount(), before + 1);

  ASSERT_TRUE(table.revealLeadingActions(rowOf("NOTE")));
  actionButton("Edit")->click();
  drainMainQueue();
  ASSERT_TRUE(entryEditor());
  EXPECT_EQ(entryEditor()->editedData().front(), entry("NOTE"));
  backToTheTab();

  ASSERT_TRUE(table.revealLeadingActions(rowOf("TALK")));
  actionButton("Add")->click();
  const auto choice = currentAlert();
  ASSERT_TRUE(choice);
  EXPECT_TRUE(AlertQueue::sequenced().isPending(MediaContainerViewController::addMediaAlertId));
  // Cancel, so that no choice is left open when the removal below asks its question.
  choice->tapAction(5);
  drainMainQueue();

  // Remove asks first; a second removal while the question stands closes its row and asks nothing.
  ASSERT_TRUE(table.revealActions(rowOf("NOTE")));
  Screenshots::saveAtPhoneSizes(window, "MediaTab", "swipe-trailing");
  EXPECT_EQ(buttonTitles(), QStringList({"Remove"}));
  std::vector<bool> first;
  std::vector<bool> second;
  // The vectors record both the answers and how many came. The first stays empty as long as the
  // question is open, while the second must be answered at once.
  tab().performRowAction(RowAction::remove, rowOf("NOTE"), [&first](bool done) { first.push_back(done); });
  tab().performRowAction(RowAction::remove, rowOf("FACE"), [&second](bool done) { second.push_back(done); });
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<bool>{false});
  // No is answered here, so the waiting handler gets false and both entries stay.
  currentAlert()->tapAction(0);
  drainMainQueue();
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_TRUE(entry("NOTE"));
  EXPECT_TRUE(entry("FACE"));

  // With editing switched off a row reveals neither side's actions, and both calls report that by
  // returning false.
  SettingsManager::shared()->setEditingEnabled(false);
  EXPECT_FALSE(table.revealLeadingActions(rowOf("FACE")));
  EXPECT_FALSE(table.revealActions(rowOf("FACE")));
}

}  // namespace media_container_test
