/*
 * Drives the media entry editor and its list row as a user would, and checks what they show,
 * store, record, play and open. The fixture builds one object whose entries cover spoken, text,
 * picture and link kinds, puts replaceable audio and link services in place, and pushes a fresh
 * editor for the ids a test names. Tests then perform an action or send mouse and key events,
 * drain the main queue so that posted work has run, and look at the entry, the panel or the alert.
 * The later tests take the input or the disk space away and check that the entry keeps what it had
 * and that the user is told. Shared services and the audio input variable outlive a single test,
 * so the teardown puts them back.
 */
#include "core/AlertQueue.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/UrlOpener.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SilentAudioOutput.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "playback/AudioDataManager.h"
#include "support/RecordingUrlOpener.h"
#include "support/SmallDisk.h"
#include "support/Screenshots.h"
#include "support/UserGestures.h"
#include "ui/components/ImageEditViewController.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TagTableFields.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace media_entry_editor_test {

namespace {

using Action = MediaEntryEditorModel::Action;
using Entries = MediaEntryEditorModel::Entries;

// Stands in for the list that owns the rows and logs what a row asks for, in order. Edit and clone
// requests leave no trace in the log, so a test that needs them has to extend this class.
class RecordingList : public ListElementSignalDelegate {
 public:
  void editElements(const Elements& /*elements*/) override {}
  // Logs the number of elements and not which ones, so a row asking to open its own entry gives
  // "open 1".
  void openElements(const Elements& elements) override { calls.append("open " + QString::number(elements.size())); }
  void cloneElements(const Elements& /*elements*/) override {}
  void setElementsExpanded(bool expanded, const Elements& /*elements*/) override {
    calls.append(expanded ? "expand" : "collapse");
  }
  QStringList calls;
};

// Has to return void, because ASSERT_TRUE leaves the function with a plain return. A failed open
// therefore ends this helper and not the calling test, which goes on without the file. The file is
// closed when the local variable goes out of scope.
void writeDataFile(const QString& name, const QString& extension, const QByteArray& bytes) {
  QFile file(*FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, name, extension));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A desktop without a microphone.
class SessionWithoutInput : public AudioSession {
 public:
  // A default-constructed QAudioDevice is the null device, which is how Qt reports that there is
  // no input.
  QAudioDevice currentRouteInput() const override { return {}; }
};

QString homeViewText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("HomeView")); }

// The alert on screen, once one has come.
std::shared_ptr<SequencedAlert> shownAlert() {
  // Gives null both when no alert comes in time and, through the cast below, when the alert is of
  // another type. Callers assert the result before they use it.
  if (!waitUntil([] { return AlertQueue::sequenced().currentAlert() != nullptr; })) return nullptr;
  return std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
}

// How loud the last quarter of a second of a take is (full scale 1): a take padded with silence ends quiet.
double loudnessOfTheEnd(const QString& path) {
  // Decoded to 12000 frames a second in 2 channels, a quarter of a second is 3000 frames or 6000
  // values, the number used below. A change of either argument has to change that number too.
  const auto decoded = AudioFileDecoder::decode(path, 12000, 2, nullptr);
  if (!decoded) return 0;
  const QByteArray& samples = decoded->audio.samples;
  const auto* values = reinterpret_cast<const qint16*>(samples.constData());
  // The buffer is counted in bytes and each value takes two of them.
  const qsizetype count = samples.size() / 2;
  // A take shorter than the window is measured whole: 4000 values would give -2000, which is
  // raised to 0.
  const qsizetype from = std::max<qsizetype>(0, count - 6000);
  double sum = 0;
  for (qsizetype i = from; i < count; ++i) sum += double(values[i]) * values[i];
  // The root of the mean square, so the sign of the samples does not matter: a steady level of
  // 16384 gives 0.5. An empty take gives 0 instead of a division by zero, and like a failed decode
  // it fails a check for a minimum loudness.
  return count > from ? std::sqrt(sum / double(count - from)) / 32768 : 0;
}

// The user's object "OBJ" of the group "G" with entries of every kind; the editor is pushed on a navigation.
class MediaEntryEditorTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  // Runs before every test. The services are replaced before any editor is created, and the files
  // are written before the object that names them.
  void SetUp() override {
    TagEditorFixture::SetUp();
    DefaultsStore::shared()->setValue("audio/recordPermission", "granted");
    SettingsManager::shared()->recordingPresets()->replaceTags({{"Language", "en"}});
    SharedInstance<AudioDataManager>::replace(
        std::make_shared<AudioDataManager>(AudioSession::shared(), SilentAudioOutput::create()));
    // The fixture keeps its own pointer to this opener, so a test can read which addresses were
    // handed over.
    SharedInstance<UrlOpener>::replace(opener);
    writeDataFile("TXT", "txt", "Welcome to the harbour.");
    // Enough for tests that ask whether a recording exists, as the play action does. A test that
    // needs real sound has to record it first.
    writeDataFile("AUD", "m4a", "not really audio");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // One picture file serves FACE, MAP and LOGO, so a test that deletes it takes the picture from
    // all three.
    picture.save(*MediaEntryData::avatarImageFileURL("PIC"), "JPG");
    // Each entry is given as id, tags, text file id and file id, the last two optional. TALK has
    // both files, NOTE a text alone and SILENT neither; FACE leaves the text id empty to reach the
    // file id. BARE is a plan like MAP but has no picture, which separates what depends on the
    // kind from what depends on the file.
    object = own("OBJ", {{"Description", "Harbour"}},
                 {{"TALK", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "Welcome"}}, "TXT", "AUD"},
                  {"NOTE", {{"MediaType", "textDoc"}, {"Language", "en"}}, "TXT"},
                  {"SILENT", {{"MediaType", "speak"}, {"Language", "en"}}},
                  {"FACE", {{"MediaType", "avatar"}}, "", "PIC"},
                  {"MAP", {{"MediaType", "plan"}}, "", "PIC"},
                  {"BARE", {{"MediaType", "plan"}}},
                  {"LOGO", {{"MediaType", "icon"}}, "", "PIC"},
                  {"WEB", {{"MediaType", "webLink"}, {"LinkUrl", "https://example.org/harbour"}}},
                  {"MAIL", {{"MediaType", "webLink"}, {"LinkUrl", "mailto:desk@example.org"}}},
                  {"SCRIPT", {{"MediaType", "webLink"}, {"LinkUrl", "javascript:alert(1)"}}},
                  {"LOCAL", {{"MediaType", "webLink"}, {"LinkUrl", "file:///etc/passwd"}}}});
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left here would become the input of
    // the tests that follow.
    qunsetenv("GUIDE_AUDIO_INPUT_FILE");
    SharedInstance<UrlOpener>::reset();
    SharedInstance<AudioDataManager>::reset();
    ObjectEditorFixture::TearDown();
  }
  // Looks the entry up again at every call, in whatever object the fixture holds at that moment. A
  // test that assigns a new object therefore gets that object's entries.
  std::shared_ptr<MediaEntryLocalData> entry(const QString& id) const {
    return std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry(id));
  }
  // Keeps the order of the ids, which matters where the editor works through several entries in
  // turn.
  Entries entries(const QStringList& ids) const {
    Entries list;
    for (const QString& id : ids) list.push_back(entry(id));
    return list;
  }
  // Creates a new editor at every call and pushes it on top of what is already shown; the fixture
  // then points to the newest one. The object and the entries are set before the push, so the
  // screen appears with its data.
  void open(const QStringList& ids) {
    editor = MediaEntryDataViewController::create();
    editor->setObjectData(object);
    editor->setEditedData(entries(ids));
    push(editor, Window::openingSize);
  }
  bool navigationBarHidden() const { return navigation->navigationBar()->isHidden(); }
  // Opens the entry's recording panel and presses its button, held until the test lets go.
  PlayRecordView& pressRecordOn(const QString& id) {
    // The press is sent without a release, so the take runs on after this returns and the caller
    // has to send the release itself. The returned reference is to the editor's own panel and must
    // not outlive it.
    open({id});
    editor->perform(Action::record);
    PlayRecordView& panel = *editor->recordingPanel();
    QTest::mousePress(panel.createButton(), Qt::LeftButton);
    return panel;
  }
  static bool recordedMoreThan(const PlayRecordView& panel, double seconds) {
    // Progress is a fraction of the longest take, so multiplying by that length gives seconds: if
    // the maximum were 60, a progress of 0.025 would be 1.5 seconds. The result is false when the
    // wait runs out first.
    return waitUntil([&] { return panel.model()->progress() * PlayRecordViewModel::mainEntryMaxDuration > seconds; });
  }
  QString dataFolder() const { return FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data); }
  // Filters by extension, so texts and filler files in the same folder do not count as recordings.
  QStringList recordings() const { return QDir(dataFolder()).entryList({"*.m4a"}, QDir::Files); }

  // Members are destroyed in reverse order, so the editor and the object below go before this
  // folder does.
  TemporaryHome temporaryHome;
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<MediaEntryDataViewController> editor;
};

}  // namespace

// Asks the model directly, without an editor on screen. The cases hold the entries against two
// independent conditions: whether editing is switched on and whether the object still exists.
TEST_F(MediaEntryEditorTest, TheHeaderOffersWhatTheEntriesAllow) {
  struct Case {
    const char* name;
    QStringList ids;
    bool setting;
    bool owner;
    // Compared as a vector, so the order of the actions is part of the expectation. A selection
    // can offer less than its members do: TALK alone has three actions, TALK with NOTE has none.
    std::vector<Action> actions;
  };
  const std::vector<Case> cases{
      {"spoken entry with text and audio", {"TALK"}, true, true, {Action::record, Action::read, Action::play}},
      {"the same with editing off", {"TALK"}, false, true, {Action::read, Action::play}},
      {"two spoken entries", {"TALK", "NOTE"}, true, true, {}},
      {"a picture", {"FACE"}, true, true, {Action::changeImage}},
      {"a picture with editing off", {"FACE"}, false, true, {}},
      {"a link with editing off", {"WEB"}, false, true, {Action::openLink}},
      {"a spoken entry beside a picture", {"TALK", "MAP"}, true, true, {}},
      {"the object is gone", {"TALK"}, true, false, {Action::read, Action::play}},
      {"a picture whose object is gone", {"MAP", "WEB"}, true, false, {Action::openLink}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaEntryEditorModel::headerActions(entries(c.ids), c.setting, c.owner), c.actions);
  }
  // Without the right to edit the entries, nothing is recorded and no picture is changed.
  own("FOREIGN", {{"UserGroupId", "OTHER"}, {"CreatorId", "SOMEONE"}},
      {{"T", {{"MediaType", "speak"}}, "TXT"}, {"P", {{"MediaType", "plan"}}}});
  // The object belongs to another group and another creator, which is what takes the right to edit
  // away.
  const auto foreign = WorldLocalData::shared()->findObject("FOREIGN");
  const Entries foreignEntries{std::dynamic_pointer_cast<MediaEntryLocalData>(foreign->mediaContainer()->mediaEntry("T"))};
  // Both flags are true here, so the missing record action can come from the rights alone. Reading
  // aloud remains because T has a text, and play is absent because it has no recording.
  EXPECT_EQ(MediaEntryEditorModel::headerActions(foreignEntries, true, true), std::vector<Action>{Action::read});
}

// Entries of one kind share its title and icon, while a mixed selection shows neither. The large
// picture needs a single entry that has a file: MAP shows it, MAP with BARE does not although both
// are plans.
TEST_F(MediaEntryEditorTest, TheTitleIconAndPreviewFollowTheKinds) {
  struct Case {
    QStringList ids;
    QString title;
    QString icon;
    bool largePicture;
  };
  const std::vector<Case> cases{
      {{"TALK"}, "Recording", "mic_icon", false},
      {{"NOTE"}, "Text", "text_doc_icon", false},
      {{"MAP"}, "Plan", "map_icon", true},
      {{"MAP", "BARE"}, "Plan", "map_icon", false},
      {{"LOGO"}, "", "", true},
      {{"TALK", "FACE"}, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids.join('+').toStdString());
    open(c.ids);
    EXPECT_EQ(editor->title(), c.title);
    EXPECT_EQ(editor->typeIconName(), c.icon);
    EXPECT_EQ(editor->showsLargePicture(), c.largePicture);
  }
  open({"TALK"});
  const QString description = editor->descriptionView()->toPlainText();
  // The entry's own description comes first and the object's follows on the next line.
  EXPECT_TRUE(description.contains("Welcome\nHarbour\n")) << description.toStdString();
  EXPECT_FALSE(editor->descriptionView()->verticalScrollBar()->isVisible()) << "three lines fit";
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "spoken");
  open({"MAP"});
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "picture");
}

TEST_F(MediaEntryEditorTest, ARecordingFromTheInputGoesIntoTheEntryAndPlaysBack) {
  useToneAsAudioInput(temporaryHome.filePath("input.wav"));
  open({"SILENT"});
  // SILENT has neither text nor recording, so there is nothing to read or play yet.
  EXPECT_EQ(editor->headerActions(), std::vector<Action>{Action::record});
  EXPECT_FALSE(editor->recordingContainer()->isVisible());

  editor->perform(Action::record);
  EXPECT_TRUE(editor->recordingContainer()->isVisible());
  EXPECT_EQ(editor->recordingContainer()->height(), MediaEntryDataViewController::editingPanelHeight);
  EXPECT_TRUE(editor->blurredView()->isVisible());
  EXPECT_TRUE(navigationBarHidden()) << "the panel takes the whole screen's attention";
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "recording-panel");
  // Two sizes in a row, one of them narrower and lower, show that the shade is laid out again on
  // each resize and not just when the panel opens.
  for (const QSize size : {QSize(430, 860), QSize(360, 640)}) {
    window.resize(size);
    drainMainQueue();
    EXPECT_EQ(editor->blurredView()->geometry(), editor->view()->rect()) << "the shade follows the window";
  }

  recordWithPanel(*editor->recordingPanel(), PlayRecordViewModel::mainEntryMaxDuration);
  const auto recorded = entry("SILENT");
  EXPECT_FALSE(recorded->fileId().isEmpty()) << "the recording is the entry's own now";
  EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl(recorded->fileId())));
  EXPECT_FALSE(editor->recordingContainer()->isVisible());
  EXPECT_FALSE(navigationBarHidden());
  // Play has joined because the entry now names a recording. Read is still missing, as no text was
  // stored along with the take.
  EXPECT_EQ(editor->headerActions(), (std::vector<Action>{Action::record, Action::play}));

  editor->perform(Action::play);
  EXPECT_TRUE(editor->recordingContainer()->isVisible());
  EXPECT_EQ(editor->recordingContainer()->height(), MediaEntryDataViewController::playingPanelHeight);
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::playing);
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "playing");
  // A tap on the dimmed screen ends the playback.
  QTest::mouseClick(editor->blurredView(), Qt::LeftButton);
  // Checked without draining the queue, so the tap has to stop the playback and hide the panel
  // before it returns.
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::idle);
  EXPECT_FALSE(editor->recordingContainer()->isVisible());

  // Leaving the screen while it records stops the recorder.
  editor->perform(Action::record);
  // Popped without animation, so the test does not have to wait for a transition before it checks
  // the recorder.
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::idle);
  EXPECT_FALSE(navigationBarHidden());
}

// Read aloud speaks an entry's text, never its recording, with the text on the panel, and the panel goes when
// the speech has ended by itself.
TEST_F(MediaEntryEditorTest, ReadAloudSpeaksTheTextOnThePanelUntilItsEnd) {
  const auto audio = AudioDataManager::shared();
  // TALK has a recording beside its text and NOTE has the text alone. Both have to end up in
  // utterance mode, which shows that an existing recording is not preferred.
  for (const char* id : {"TALK", "NOTE"}) {
    SCOPED_TRACE(id);
    open({id});
    ASSERT_TRUE(std::ranges::count(editor->headerActions(), Action::read));
    editor->perform(Action::read);
    EXPECT_EQ(audio->state(), AudioDataManager::State::playing);
    EXPECT_TRUE(audio->isUtteranceMode()) << "the text, not the recording";
    EXPECT_TRUE(editor->recordingContainer()->isVisible());
    EXPECT_EQ(editor->recordingContainer()->height(), MediaEntryDataViewController::playingPanelHeight);
    EXPECT_EQ(editor->recordingPanel()->model()->text(), "Welcome to the harbour.");
    if (QString(id) == "TALK") Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "reading-aloud");
    // The speech runs to its natural end, which takes as long as the sentence does, hence the
    // longer limit.
    EXPECT_TRUE(waitUntil([&] { return audio->state() == AudioDataManager::State::idle; }, std::chrono::seconds(30)));
    drainMainQueue();
    EXPECT_FALSE(editor->recordingContainer()->isVisible());
    EXPECT_FALSE(navigationBarHidden());
    // Takes this editor away before the next entry, so the second round does not start on top of
    // the first one's screen.
    navigation->popViewController(false);
    drainMainQueue();
  }
}

TEST_F(MediaEntryEditorTest, APictureFromAFileGoesIntoEveryPictureEntryAndCanBeRemoved) {
  const QString file = temporaryHome.filePath("harbour.png");
  QImage picture(80, 60, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(file));
  open({"FACE", "MAP"});
  editor->perform(Action::changeImage);
  editor->perform(Action::changeImage);
  auto sheet = currentAlert();
  ASSERT_TRUE(sheet);
  // The action was performed twice above. The first sheet is on screen and nothing waits behind
  // it, so the second request was dropped and not queued.
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u) << "one sheet at a time";
  // FACE is an avatar, and its presence keeps the remove choice away although MAP is selected too.
  EXPECT_EQ(titles(*sheet), QStringList({"Take a photo", "Choose a picture", "Cancel"})) << "never for the avatar";
  // Replaces the file dialog, which would otherwise wait for a user. It has to be set before the
  // choice is tapped.
  editor->imagePicker()->chooseFile = [file] { return file; };
  const QString oldFile = *MediaEntryData::avatarImageFileURL("PIC");
  sheet->tapAction(1);
  drainMainQueue();
  // The picker shows its framing step; taking the picture as it is.
  const auto framing = editor->presentedViewController();
  ASSERT_TRUE(framing);
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "picture-framing");
  // Hands the picture over directly instead of pressing the button of the framing step, so the
  // checks below concern the storing alone.
  editor->applyPickedImage(picture);
  const QString faceFile = entry("FACE")->fileId();
  const QString mapFile = entry("MAP")->fileId();
  EXPECT_NE(faceFile, "PIC");
  // With separate files, removing or replacing one entry's picture cannot take the other's away.
  EXPECT_NE(faceFile, mapFile) << "each entry has a file of its own";
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(faceFile)));
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(mapFile)));

  open({"MAP"});
  editor->perform(Action::changeImage);
  sheet = currentAlert();
  ASSERT_EQ(titles(*sheet), QStringList({"Take a photo", "Choose a picture", "Remove", "Cancel"}));
  // Index 2 is "Remove" in this sheet, whereas in the sheet without that choice it would be
  // "Cancel". The titles are asserted first for that reason.
  sheet->tapAction(2);
  drainMainQueue();
  EXPECT_EQ(entry("MAP")->fileId(), "");
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(mapFile))) << "the object's file still names it";
  // Removing the picture only clears the id in memory. The file goes when the object is saved, so
  // until then the saved object never names a picture that no longer exists.
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(QFile::exists(*MediaEntryData::avatarImageFileURL(mapFile))) << "no picture is left behind";
  EXPECT_EQ(editor->typeIconName(), "map_icon");
  EXPECT_FALSE(editor->showsLargePicture());
  (void)oldFile;

  // Without its object the editor stores nothing.
  const auto gone = entries({"BARE"});
  editor->setObjectData(nullptr);
  // The entry was fetched before the object was taken away and still exists; what the editor lacks
  // is the object to store it in. BARE had no picture, so its empty id shows that nothing was
  // written.
  editor->setEditedData(gone);
  editor->applyPickedImage(picture);
  EXPECT_EQ(gone.front()->fileId(), "");
}

TEST_F(MediaEntryEditorTest, WhatIsTypedIntoTheTableShowsAboveItAtOnce) {
  // Takes the place of the fixture's object, so open() and entry() below work on this one.
  object = own("NEW", {{"Description", "Harbour"}}, {{"LINK", {{"MediaType", "webLink"}}}});
  open({"LINK"});
  const auto link = entry("LINK");
  const auto typeInto = [&](TaggableDataTableDataSource::TableSection section, const QString& text) {
    QLineEdit* field = tagField(*editor->tagTable(), *editor->taggableDataSource(), section);
    // An assertion inside the lambda leaves the lambda and not the test; the checks after the call
    // would then fail as well.
    ASSERT_NE(field, nullptr);
    UserGestures::typeInto(window, field, text);
  };
  // The title is the first line of the summary. It is read anew at each call, so it reflects what
  // has been typed by then.
  const auto summaryTitle = [&] { return editor->descriptionView()->toPlainText().section('\n', 0, 0); };
  EXPECT_EQ(summaryTitle(), link->creationTimeText()) << "untitled";
  EXPECT_EQ(editor->headerActions(), std::vector<Action>{Action::changeImage}) << "no address to open";
  typeInto(TaggableDataTableDataSource::TableSection::descriptionSection, "The harbour's website");
  EXPECT_EQ(summaryTitle(), "The harbour's website");
  typeInto(TaggableDataTableDataSource::TableSection::webLinkSection, "https://example.org/harbour");
  // No save or reload lies between the typing and this check, so the header has to follow the
  // field itself.
  EXPECT_EQ(editor->headerActions(), (std::vector<Action>{Action::changeImage, Action::openLink}));
}

TEST_F(MediaEntryEditorTest, OnlyWebAndContactLinksLeaveTheApplication) {
  // The two refused links stand between the two permitted ones, so a refusal must not end the loop
  // before the mail address is reached.
  open({"WEB", "SCRIPT", "LOCAL", "MAIL"});
  EXPECT_EQ(editor->headerActions(), (std::vector<Action>{Action::changeImage, Action::openLink}));
  editor->perform(Action::openLink);
  EXPECT_EQ(opener->opened, QList<QUrl>({QUrl("https://example.org/harbour"), QUrl("mailto:desk@example.org")}));
}

TEST_F(MediaEntryEditorTest, TheListRowShowsTheEntryAndAsksTheListToOpenOrFoldIt) {
  struct Case {
    const char* name;
    QString id;
    bool enabled;
    // Empty means that the row has nothing to fold and shows no arrow; otherwise the value says
    // whether it is open now.
    std::optional<bool> expanded;
    int level;
    QString arrow;
    // Grows by 20 for each level from a base of 5, so level 1 gives 25.
    int indent;
    // Empty where the entry's picture is shown in place of the icon, as for MAP.
    QString icon;
    QString type;
  };
  const std::vector<Case> cases{
      {"collapsed parent", "TALK", true, false, 0, "open_arrow", 5, "mic_icon", "Recording"},
      {"expanded parent", "TALK", true, true, 0, "close_arrow", 5, "mic_icon", "Recording"},
      {"parent while editing", "TALK", false, false, 0, "", 5, "mic_icon", "Recording"},
      {"soundtrack", "SILENT", true, std::nullopt, 1, "", 25, "mic_icon", "Recording"},
      {"picture", "MAP", true, std::nullopt, 0, "", 5, "", "Plan"},
      {"icon without picture", "BARE", true, std::nullopt, 0, "", 5, "map_icon", "Plan"},
  };
  const auto list = std::make_shared<RecordingList>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MediaEntryListCell cell;
    cell.resize(430, 60);
    cell.configure(object, entry(c.id), c.enabled, c.expanded, c.level);
    cell.setDelegate(list);
    // The picture arrives after configure() has returned, so checking the icon earlier could still
    // find the one for the kind.
    waitForPictures();
    EXPECT_EQ(cell.arrowImageName(), c.arrow);
    EXPECT_EQ(cell.leftIndent(), c.indent);
    EXPECT_EQ(cell.shownIconName(), c.icon);
    EXPECT_EQ(cell.typeLabel()->text(), c.type);
    // The same list serves every case, so calls left from the previous row have to go first.
    list->calls.clear();
    cell.requestToggle();
    cell.contentTapped();
    QStringList expected;
    // The row asks for the opposite of its present state: an expanded row asks to collapse. This
    // holds for the disabled row as well, whose arrow is hidden but whose request still goes out.
    // A row with nothing to fold adds no call, leaving just "open 1".
    if (c.expanded) expected << (*c.expanded ? "collapse" : "expand");
    expected << "open 1";
    EXPECT_EQ(list->calls, expected);
    Screenshots::saveAtPhoneWidths(cell, "MediaEntryListCell", c.name);
  }

  // Every row follows the object: the avatar's highlight moves to the entry the tag names.
  MediaEntryListCell face;
  MediaEntryListCell other;
  face.configure(object, entry("FACE"), true, std::nullopt, 0);
  other.configure(object, entry("MAP"), true, std::nullopt, 0);
  EXPECT_NE(face.backgroundColor(), GlobalColor::favouriteBkColor()) << "without the tag only the default id is the avatar";
  // The tag is set on the object and not on the cell, so the new colour shows that the row listens
  // to the object. The queue is drained because the change reaches the row through it.
  object->setTagValue("AvatarMediaId", "FACE");
  drainMainQueue();
  EXPECT_EQ(face.backgroundColor(), GlobalColor::favouriteBkColor());

  entry("MAP")->setTagValue("IsEnabled", "false");
  drainMainQueue();
  EXPECT_EQ(other.descriptionColor(), GlobalColor::grayColor());
}

// Deletes the picture file once it has been shown, so any further read would fail and become
// visible as the type icon.
TEST_F(MediaEntryEditorTest, TheRowShowsItsPictureAtRowSizeAndSelectingItDoesNotReadThePictureAgain) {
  MediaEntryListCell cell;
  cell.configure(object, entry("MAP"), true, std::nullopt, 0);
  waitForPictures();
  ASSERT_EQ(cell.shownIconName(), "");
  const QSize side = cell.avatarView()->size();
  const QSize shown = cell.avatarView()->pixmap().size();
  // The shorter side fits the square and the longer one runs over it. The fixture's 40 by 30
  // picture would become 64 by 48 in a square of 48.
  EXPECT_EQ(std::min(shown.width(), shown.height()), side.height()) << "the picture just covers the row's square";
  EXPECT_GE(std::max(shown.width(), shown.height()), side.width());

  // The table selects every row it fills; with the file gone, a second read would show the type icon.
  ASSERT_TRUE(QFile::remove(*MediaEntryData::avatarImageFileURL("PIC")));
  for (const bool selected : {true, false}) {
    cell.setSelected(selected);
    EXPECT_EQ(cell.shownIconName(), "");
    EXPECT_EQ(cell.avatarView()->pixmap().size(), shown);
  }
  cell.updateView();
  EXPECT_EQ(cell.avatarView()->pixmap().size(), shown) << "a change of the entry that keeps its picture reads nothing";
  // No file has this id, so falling back to the icon proves that the row did read again.
  entry("MAP")->setFileId("GONE");
  drainMainQueue();
  waitForPictures();
  EXPECT_EQ(cell.shownIconName(), "map_icon") << "a change of the entry's picture reads it again";
}

// The button lets go as soon as the pointer leaves it; the take goes on until the author lets go of the mouse.
TEST_F(MediaEntryEditorTest, ATakeLastsAsLongAsTheButtonIsHeldWhereverThePointerGoes) {
  useToneAsAudioInput(temporaryHome.filePath("input.wav"));
  PlayRecordView& panel = pressRecordOn("SILENT");
  QPushButton* button = panel.createButton();
  // Waits until the panel shows that it is recording, so the pointer does not leave before the
  // take has begun.
  ASSERT_TRUE(waitUntil([&] { return panel.talkAlertLabel()->isVisible(); }));
  // The point lies near the editor's top left corner and is converted to the button's coordinates,
  // where it falls outside. The assertion below guards this against a change of layout.
  const QPoint away = button->mapFrom(editor->view(), QPoint(20, 20));
  ASSERT_FALSE(button->rect().contains(away));
  QTest::mouseMove(button, away);
  ASSERT_TRUE(recordedMoreThan(panel, 1.5));
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::recording);

  // Released where the pointer is now, outside the button, which has to end the take just as a
  // release on it would.
  QTest::mouseRelease(button, Qt::LeftButton, {}, away);
  drainMainQueue();
  const QString take = entry("SILENT")->fileId();
  ASSERT_FALSE(take.isEmpty());
  // A file that cannot be read counts as 0 seconds and fails the check.
  EXPECT_GT(AudioFileDecoder::duration(*AudioDataManager::recordingFileUrl(take), nullptr).value_or(0), 1.5);
  EXPECT_FALSE(editor->recordingContainer()->isVisible());
  EXPECT_EQ(entry("SILENT")->textFileId(), "") << "the release was no tap that saves a text";
}

// Without a microphone, the entry keeps its recording, the panel its text, and a tap still stores the text.
TEST_F(MediaEntryEditorTest, WithoutAMicrophoneTheAuthorIsToldAndATapStillStoresTheText) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases{
      {"no input device",
       [] {
         // Replaced before the editor is opened, so the panel works with the manager that has no
         // input. The teardown resets it.
         SharedInstance<AudioDataManager>::replace(std::make_shared<AudioDataManager>(
             std::make_shared<SessionWithoutInput>(), SilentAudioOutput::create()));
       }},
      {"the configured input is gone",
       [&] { qputenv("GUIDE_AUDIO_INPUT_FILE", temporaryHome.filePath("unplugged.wav").toUtf8()); }}};
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    arrange();
    open({"TALK"});
    editor->perform(Action::record);
    PlayRecordView& panel = *editor->recordingPanel();
    // Read anew in each round, because the tap at the end of the first round stores a text under
    // an id of its own.
    const QString textBefore = entry("TALK")->textFileId();
    // Selects the old text so that the typing replaces it; otherwise the two would be joined.
    panel.textToSpeechEditView()->selectAll();
    QTest::keyClicks(panel.textToSpeechEditView(), "Typed before the press.");
    QTest::mousePress(panel.createButton(), Qt::LeftButton);
    const auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), homeViewText("recordingNoMicrophone"));
    Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "no-microphone");
    // This release belongs to a press that was refused. It must not be taken for a tap, which
    // would store the text and close the panel.
    QTest::mouseRelease(panel.createButton(), Qt::LeftButton);
    drainMainQueue();
    EXPECT_EQ(entry("TALK")->fileId(), "AUD");
    EXPECT_EQ(entry("TALK")->textFileId(), textBefore);
    EXPECT_TRUE(editor->recordingContainer()->isVisible());
    EXPECT_EQ(panel.textToSpeechEditView()->toPlainText(), "Typed before the press.");

    alert->tapAction(0);
    drainMainQueue();
    // A press and release with no hold between them is a tap, which stores the typed text without
    // needing an input.
    QTest::mouseClick(panel.createButton(), Qt::LeftButton);
    drainMainQueue();
    EXPECT_FALSE(editor->recordingContainer()->isVisible());
    EXPECT_EQ(AudioFiles::fileContent(*MediaEntryData::textFileURL(entry("TALK")->textFileId())),
              "Typed before the press.");
    EXPECT_EQ(entry("TALK")->fileId(), "AUD");
    navigation->popViewController(false);
    drainMainQueue();
  }
}

// The input file is long enough to be read as it plays; cut short, it can no longer be read, as a microphone that
// is unplugged gives no more.
TEST_F(MediaEntryEditorTest, AMicrophoneLostMidTakeEndsTheTakeThereAndSaysSo) {
  const QString input = temporaryHome.filePath("input.wav");
  // Twenty seconds of tone in one channel at 16000 samples a second, far more than the take needs
  // before the file is cut.
  ASSERT_TRUE(AudioFiles::writeFile(input, AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 20.0), 16000, 1)));
  qputenv("GUIDE_AUDIO_INPUT_FILE", input.toUtf8());
  PlayRecordView& panel = pressRecordOn("TALK");
  ASSERT_TRUE(recordedMoreThan(panel, 1.5));
  // Leaves the 44 bytes of a plain WAV header and drops all the samples while the take is still
  // reading them.
  ASSERT_TRUE(QFile::resize(input, 44));

  ASSERT_TRUE(waitUntil([] { return AudioDataManager::shared()->state() == AudioDataManager::State::idle; }))
      << "the take ends with its input, the button still held";
  const auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), homeViewText("recordingMicrophoneLost"));
  const QString take = entry("TALK")->fileId();
  ASSERT_NE(take, "AUD");
  // Measures the end of the take, where silence added after the loss would sit and bring the value
  // close to 0.
  EXPECT_GT(loudnessOfTheEnd(*AudioDataManager::recordingFileUrl(take)), 0.2) << "no silence stands in for the sound";
  QTest::mouseRelease(panel.createButton(), Qt::LeftButton);
  drainMainQueue();
  // The take was already stored when the input ended, so the late release must neither store a
  // second one nor discard the first.
  EXPECT_EQ(entry("TALK")->fileId(), take);
}

// A disk with room for the start of a take fails its file on the way; a disk full to the last byte fails it before
// it begins.
TEST_F(MediaEntryEditorTest, ATakeThatCannotBeWrittenKeepsTheEntrysRecordingAndSaysSo) {
  useToneAsAudioInput(temporaryHome.filePath("input.wav"));
  // One mebibyte, small enough to be filled quickly.
  const SmallDisk disk(1 << 20);
  if (!disk.isMounted()) GTEST_SKIP() << "no disk of its own can be made here";
  // The data folder moves onto the small disk, its files with it.
  for (const QString& name : QDir(dataFolder()).entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(QDir(dataFolder()).filePath(name), QDir(disk.path()).filePath(name)));
  // The order matters: the files are copied before the folder goes, and the folder has to be gone
  // because a link cannot be created over an existing name. The path stays the same, so the code
  // under test writes to the small disk without knowing it.
  ASSERT_TRUE(QDir(dataFolder()).removeRecursively());
  ASSERT_TRUE(QFile::link(disk.path(), dataFolder()));
  const qint64 filled = disk.fill("filler");
  // Cutting 3 * 4096 = 12288 bytes from the filler frees just enough for a take to begin and then
  // run out of room.
  ASSERT_TRUE(QFile::resize(QDir(disk.path()).filePath("filler"), filled - 3 * 4096));

  PlayRecordView& panel = pressRecordOn("TALK");
  // Ends at the alert or after five seconds of recording, whichever comes first, so the result is
  // not checked here; the alert is asserted after the release.
  waitUntil([&] { return AlertQueue::sequenced().currentAlert() || recordedMoreThan(panel, 5); },
            std::chrono::seconds(10));
  QTest::mouseRelease(panel.createButton(), Qt::LeftButton);
  const auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), homeViewText("recordingNotWritten"));
  EXPECT_EQ(entry("TALK")->fileId(), "AUD");
  // The unfinished file has been removed as well, and the old recording is the one that remains.
  EXPECT_EQ(recordings(), QStringList{"AUD.m4a"});
  EXPECT_TRUE(editor->recordingContainer()->isVisible()) << "the panel is there for another try";
  alert->tapAction(0);
  drainMainQueue();

  // Uses up the space that was left, so the second attempt fails at its start. A result above 0
  // shows that there still was some room.
  ASSERT_GT(disk.fill("more"), 0);
  QTest::mousePress(panel.createButton(), Qt::LeftButton);
  const auto refused = shownAlert();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message(), homeViewText("recordingNotWritten"));
  QTest::mouseRelease(panel.createButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(entry("TALK")->fileId(), "AUD");
}

// A photo of many megapixels is read scaled to the size it is stored at; a file that is no picture is refused with
// words.
TEST_F(MediaEntryEditorTest, ALargePhotoIsTakenAtABoundedSizeAndAnUnreadableOneIsRefusedWithWords) {
  const QString large = temporaryHome.filePath("large.jpg");
  {
    // 35 megapixels in colour: decoded whole, more than the image reader may allocate.
    QImage photo(8000, 4400, QImage::Format_RGB888);
    // 8000 by 4400 is 35.2 million pixels, about 105.6 million bytes at three bytes each. The
    // enclosing block frees them before the editor reads the file.
    photo.fill(QColor(40, 90, 160));
    ASSERT_TRUE(photo.save(large, "JPEG", 80));
  }
  const QString damaged = temporaryHome.filePath("damaged.jpg");
  // Starts with the bytes of a JPEG and carries the matching extension, so it is the decoding that
  // has to find out that there is no picture.
  ASSERT_TRUE(AudioFiles::writeFile(damaged, QByteArray("\xFF\xD8\xFF\xE0 no picture in here")));
  open({"MAP"});
  // The good photo goes first, so the entry has a new picture by the time the damaged file is
  // tried.
  for (const QString& file : {large, damaged}) {
    SCOPED_TRACE(file.toStdString());
    editor->perform(Action::changeImage);
    const auto sheet = currentAlert();
    ASSERT_TRUE(sheet);
    editor->imagePicker()->chooseFile = [file] { return file; };
    sheet->tapAction(1);
    drainMainQueue();
    if (file == damaged) {
      const auto alert = shownAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->message(), localizedString("pictureNotRead", "Settings"));
      EXPECT_FALSE(editor->presentedViewController());
      alert->tapAction(0);
      continue;
    }
    const auto framing = std::dynamic_pointer_cast<ImageEditViewController>(editor->presentedViewController());
    ASSERT_TRUE(framing);
    QTest::mouseClick(framing->chooseButton(), Qt::LeftButton);
    drainMainQueue();
    ASSERT_NE(entry("MAP")->fileId(), "PIC");
    // The reader takes the size from the file's header, without decoding the whole picture.
    const QSize stored = QImageReader(*MediaEntryData::avatarImageFileURL(entry("MAP")->fileId())).size();
    EXPECT_TRUE(stored.isValid());
    // Bounds the longer side. The whole photo scaled to fit would be about 4096 by 2253.
    EXPECT_LE(std::max(stored.width(), stored.height()), 4096);
  }
  const QString taken = entry("MAP")->fileId();
  EXPECT_NE(taken, "PIC");
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(taken))) << "the refused file changed nothing";
}

}  // namespace media_entry_editor_test
