#include "core/AlertQueue.h"
#include "core/FileSystemManager.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/UrlOpener.h"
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
#include "support/Screenshots.h"
#include "support/UserGestures.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ListElementSignalDelegate.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TagTableFields.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace media_entry_editor_test {

namespace {

using Action = MediaEntryEditorModel::Action;
using Entries = MediaEntryEditorModel::Entries;

class RecordingList : public ListElementSignalDelegate {
 public:
  void editElements(const Elements& /*elements*/) override {}
  void openElements(const Elements& elements) override { calls.append("open " + QString::number(elements.size())); }
  void cloneElements(const Elements& /*elements*/) override {}
  void setElementsExpanded(bool expanded, const Elements& /*elements*/) override {
    calls.append(expanded ? "expand" : "collapse");
  }
  QStringList calls;
};

void writeDataFile(const QString& name, const QString& extension, const QByteArray& bytes) {
  QFile file(*FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, name, extension));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The user's object "OBJ" of the group "G" with entries of every kind; the editor is pushed on a navigation.
class MediaEntryEditorTest : public ObjectEditorFixture<TagEditorFixture> {
 protected:
  void SetUp() override {
    TagEditorFixture::SetUp();
    DefaultsStore::shared()->setValue("audio/recordPermission", "granted");
    SettingsManager::shared()->recordingPresets()->replaceTags({{"Language", "en"}});
    SharedInstance<AudioDataManager>::replace(
        std::make_shared<AudioDataManager>(AudioSession::shared(), SilentAudioOutput::create()));
    SharedInstance<UrlOpener>::replace(opener);
    writeDataFile("TXT", "txt", "Welcome to the harbour.");
    writeDataFile("AUD", "m4a", "not really audio");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(*MediaEntryData::avatarImageFileURL("PIC"), "JPG");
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
    qunsetenv("GUIDE_AUDIO_INPUT_FILE");
    SharedInstance<UrlOpener>::reset();
    SharedInstance<AudioDataManager>::reset();
    ObjectEditorFixture::TearDown();
  }
  std::shared_ptr<MediaEntryLocalData> entry(const QString& id) const {
    return std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry(id));
  }
  Entries entries(const QStringList& ids) const {
    Entries list;
    for (const QString& id : ids) list.push_back(entry(id));
    return list;
  }
  void open(const QStringList& ids) {
    editor = MediaEntryDataViewController::create();
    editor->setObjectData(object);
    editor->setEditedData(entries(ids));
    push(editor, Window::openingSize);
  }
  bool navigationBarHidden() const { return navigation->navigationBar()->isHidden(); }

  TemporaryHome temporaryHome;
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<MediaEntryDataViewController> editor;
};

}  // namespace

TEST_F(MediaEntryEditorTest, TheHeaderOffersWhatTheEntriesAllow) {
  struct Case {
    const char* name;
    QStringList ids;
    bool setting;
    bool owner;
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
  const auto foreign = WorldLocalData::shared()->findObject("FOREIGN");
  const Entries foreignEntries{std::dynamic_pointer_cast<MediaEntryLocalData>(foreign->mediaContainer()->mediaEntry("T"))};
  EXPECT_EQ(MediaEntryEditorModel::headerActions(foreignEntries, true, true), std::vector<Action>{Action::read});
}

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
  EXPECT_TRUE(description.contains("Welcome\nHarbour\n")) << description.toStdString();
  EXPECT_FALSE(editor->descriptionView()->verticalScrollBar()->isVisible()) << "three lines fit";
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "spoken");
  open({"MAP"});
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "picture");
}

TEST_F(MediaEntryEditorTest, ARecordingFromTheInputGoesIntoTheEntryAndPlaysBack) {
  useToneAsAudioInput(temporaryHome.filePath("input.wav"));
  open({"SILENT"});
  EXPECT_EQ(editor->headerActions(), std::vector<Action>{Action::record});
  EXPECT_FALSE(editor->recordingContainer()->isVisible());

  editor->perform(Action::record);
  EXPECT_TRUE(editor->recordingContainer()->isVisible());
  EXPECT_EQ(editor->recordingContainer()->height(), MediaEntryDataViewController::editingPanelHeight);
  EXPECT_TRUE(editor->blurredView()->isVisible());
  EXPECT_TRUE(navigationBarHidden()) << "the panel takes the whole screen's attention";
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "recording-panel");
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
  EXPECT_EQ(editor->headerActions(), (std::vector<Action>{Action::record, Action::play}));

  editor->perform(Action::play);
  EXPECT_TRUE(editor->recordingContainer()->isVisible());
  EXPECT_EQ(editor->recordingContainer()->height(), MediaEntryDataViewController::playingPanelHeight);
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::playing);
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "playing");
  // A tap on the dimmed screen ends the playback.
  QTest::mouseClick(editor->blurredView(), Qt::LeftButton);
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::idle);
  EXPECT_FALSE(editor->recordingContainer()->isVisible());

  // Leaving the screen while it records stops the recorder.
  editor->perform(Action::record);
  navigation->popViewController(false);
  drainMainQueue();
  EXPECT_EQ(AudioDataManager::shared()->state(), AudioDataManager::State::idle);
  EXPECT_FALSE(navigationBarHidden());
}

// Read aloud speaks an entry's text, never its recording, with the text on the panel, and the panel goes when
// the speech has ended by itself.
TEST_F(MediaEntryEditorTest, ReadAloudSpeaksTheTextOnThePanelUntilItsEnd) {
  const auto audio = AudioDataManager::shared();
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
    EXPECT_TRUE(waitUntil([&] { return audio->state() == AudioDataManager::State::idle; }, std::chrono::seconds(30)));
    drainMainQueue();
    EXPECT_FALSE(editor->recordingContainer()->isVisible());
    EXPECT_FALSE(navigationBarHidden());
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
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u) << "one sheet at a time";
  EXPECT_EQ(titles(*sheet), QStringList({"Take a photo", "Choose a picture", "Cancel"})) << "never for the avatar";
  editor->imagePicker()->chooseFile = [file] { return file; };
  const QString oldFile = *MediaEntryData::avatarImageFileURL("PIC");
  sheet->tapAction(1);
  drainMainQueue();
  // The picker shows its framing step; taking the picture as it is.
  const auto framing = editor->presentedViewController();
  ASSERT_TRUE(framing);
  Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "picture-framing");
  editor->applyPickedImage(picture);
  const QString faceFile = entry("FACE")->fileId();
  const QString mapFile = entry("MAP")->fileId();
  EXPECT_NE(faceFile, "PIC");
  EXPECT_NE(faceFile, mapFile) << "each entry has a file of its own";
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(faceFile)));
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(mapFile)));

  open({"MAP"});
  editor->perform(Action::changeImage);
  sheet = currentAlert();
  ASSERT_EQ(titles(*sheet), QStringList({"Take a photo", "Choose a picture", "Remove", "Cancel"}));
  sheet->tapAction(2);
  drainMainQueue();
  EXPECT_EQ(entry("MAP")->fileId(), "");
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(mapFile))) << "the object's file still names it";
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(QFile::exists(*MediaEntryData::avatarImageFileURL(mapFile))) << "no picture is left behind";
  EXPECT_EQ(editor->typeIconName(), "map_icon");
  EXPECT_FALSE(editor->showsLargePicture());
  (void)oldFile;

  // Without its object the editor stores nothing.
  const auto gone = entries({"BARE"});
  editor->setObjectData(nullptr);
  editor->setEditedData(gone);
  editor->applyPickedImage(picture);
  EXPECT_EQ(gone.front()->fileId(), "");
}

TEST_F(MediaEntryEditorTest, WhatIsTypedIntoTheTableShowsAboveItAtOnce) {
  object = own("NEW", {{"Description", "Harbour"}}, {{"LINK", {{"MediaType", "webLink"}}}});
  open({"LINK"});
  const auto link = entry("LINK");
  const auto typeInto = [&](TaggableDataTableDataSource::TableSection section, const QString& text) {
    QLineEdit* field = tagField(*editor->tagTable(), *editor->taggableDataSource(), section);
    ASSERT_NE(field, nullptr);
    UserGestures::typeInto(window, field, text);
  };
  const auto summaryTitle = [&] { return editor->descriptionView()->toPlainText().section('\n', 0, 0); };
  EXPECT_EQ(summaryTitle(), link->creationTimeText()) << "untitled";
  EXPECT_EQ(editor->headerActions(), std::vector<Action>{Action::changeImage}) << "no address to open";
  typeInto(TaggableDataTableDataSource::TableSection::descriptionSection, "The harbour's website");
  EXPECT_EQ(summaryTitle(), "The harbour's website");
  typeInto(TaggableDataTableDataSource::TableSection::webLinkSection, "https://example.org/harbour");
  EXPECT_EQ(editor->headerActions(), (std::vector<Action>{Action::changeImage, Action::openLink}));
}

TEST_F(MediaEntryEditorTest, OnlyWebAndContactLinksLeaveTheApplication) {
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
    std::optional<bool> expanded;
    int level;
    QString arrow;
    int indent;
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
    EXPECT_EQ(cell.arrowImageName(), c.arrow);
    EXPECT_EQ(cell.leftIndent(), c.indent);
    EXPECT_EQ(cell.shownIconName(), c.icon);
    EXPECT_EQ(cell.typeLabel()->text(), c.type);
    list->calls.clear();
    cell.requestToggle();
    cell.contentTapped();
    QStringList expected;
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
  object->setTagValue("AvatarMediaId", "FACE");
  drainMainQueue();
  EXPECT_EQ(face.backgroundColor(), GlobalColor::favouriteBkColor());

  entry("MAP")->setTagValue("IsEnabled", "false");
  drainMainQueue();
  EXPECT_EQ(other.descriptionColor(), GlobalColor::grayColor());
}

TEST_F(MediaEntryEditorTest, TheRowShowsItsPictureAtRowSizeAndSelectingItDoesNotReadThePictureAgain) {
  MediaEntryListCell cell;
  cell.configure(object, entry("MAP"), true, std::nullopt, 0);
  ASSERT_EQ(cell.shownIconName(), "");
  const QSize side = cell.avatarView()->size();
  const QSize shown = cell.avatarView()->pixmap().size();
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
  EXPECT_EQ(cell.shownIconName(), "map_icon") << "a change of the entry reads the picture again";
}

}  // namespace media_entry_editor_test
