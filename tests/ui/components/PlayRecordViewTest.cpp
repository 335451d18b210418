/*
 * Drives the panel that records, plays and edits a media entry, partly through its view model
 * alone and partly through the real widgets. The fixture builds an object with one existing entry
 * inside a temporary home, signs in the object's creator and puts in an audio manager with silent
 * output. Tests open the model with setup or playMediaEntry, feed it text or the end of a
 * recording, and compare the delegate's call log, the entry and the files on disk. Results that
 * travel over the main queue are read only after it is drained. Replaced files stay until the
 * object is saved, so several tests save it before they look for them.
 */
#include "core/AlertQueue.h"
#include "core/FileSystemManager.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SilentAudioOutput.h"
#include "platform/ui/LongPressDetector.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "ui/components/PlayRecordView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace play_record_view_test {

namespace {

using MediaType = MediaEntryData::MediaType;
using Controls = PlayRecordViewModel::Controls;

// Stands in for the editor that owns the panel and keeps its calls in order, so one string
// comparison checks both which calls came and their sequence. An end of editing without an entry
// is still pushed as a null pointer, so entries can be non-empty while its last element is null.
class RecordingEditor : public PlayRecordDelegate {
 public:
  void playRecordViewDidStartPlaying() override { calls.append("startPlaying"); }
  void playRecordViewDidEndPlaying() override { calls.append("endPlaying"); }
  void playRecordViewDidBeginEditing() override { calls.append("beginEditing"); }
  void playRecordViewDidEndEditing(const std::shared_ptr<MediaEntryLocalData>& entry) override {
    calls.append(entry ? "endEditing entry" : "endEditing none");
    entries.push_back(entry);
  }
  std::string log() const { return calls.join(" | ").toStdString(); }

  QStringList calls;
  std::vector<std::shared_ptr<MediaEntryLocalData>> entries;
};

// The result is dereferenced without a check, so the home directory has to be usable before this
// is called.
QString dataPath(const QString& name, const QString& extension) {
  return *FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, name, extension);
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
// An existing file of that name is emptied first.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that is missing reads the same as an empty one. Tests for which the difference matters
// use QFile::exists.
QByteArray content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PlayRecordViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefaultsStore::shared()->setValue("audio/recordPermission", "granted");
    // The user's own object: its media take new entries while the user is signed in.
    object->setTagValue(TaggableData::creatorIdKey, QStringLiteral("U1"));
    SettingsManager::shared()->userData()->setUserId(QStringLiteral("U1"));
    SettingsManager::shared()->setLanguages({{"en", "en-US"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    // The test of finished recordings expects this language as a tag on each entry it creates.
    SettingsManager::shared()->recordingPresets()->replaceTags({{"Language", "en"}});
    // The shared manager is replaced for each test and before the model is created, so no playback
    // state carries over from an earlier test.
    SharedInstance<AudioDataManager>::replace(
        std::make_shared<AudioDataManager>(AudioSession::shared(), SilentAudioOutput::create()));
    model = PlayRecordViewModel::create();
    model->setDelegate(editor);
    // An entry with a recording and a text of its own.
    writeFile(dataPath("OLDF", "m4a"), "old recording");
    writeFile(dataPath("OLDT", "txt"), "Old text.");
    // The ids are the base names of the two files just written: OLDF.m4a holds the recording and
    // OLDT.txt the text.
    existing = MediaEntryLocalData::initNew(MediaType::speak, QStringLiteral("OLDF"), QStringLiteral("OLDT"));
    media->addMediaEntry(existing);
  }
  // The environment belongs to the process and outlives the fixture, so without this a later test
  // would still find the path of a file in a home that is gone.
  void TearDown() override { qunsetenv("GUIDE_AUDIO_INPUT_FILE"); }

  std::shared_ptr<AudioDataManager> audio() const { return AudioDataManager::shared(); }

  // What the end of a recording of that length does, as the audio manager reports it.
  void finishRecording(const QString& name, double seconds) {
    // The file is written first, where the audio manager would have left it, because the model is
    // about to keep or drop it according to the length.
    writeFile(*AudioDataManager::recordingFileUrl(name), "new recording");
    model->didFinishRecording(name, seconds, PlayRecordViewModel::RecordingEnd::finished);
    drainMainQueue();
  }

  // Makes a sine tone the audio input, so a test can record without a microphone. It has to run
  // before the recording starts.
  void useInputFile() {
    const QString path = home.filePath("input.wav");
    writeFile(path, AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 1.0), 16000, 1));
    qputenv("GUIDE_AUDIO_INPUT_FILE", path.toUtf8());
  }

  // Members are built in the order they are declared and destroyed in reverse, so the temporary
  // home has to stay first: the object and its media are created after it and gone before it.
  TemporaryHome home;
  // A refusal: a container takes no entry while nobody is signed in.
  void refuseNewEntries(bool refuse) {
    // Passing false signs in U1 again, the creator id SetUp gave the object, so a case that
    // follows a refused one starts from a signed-in user.
    if (refuse) {
      SettingsManager::shared()->userData()->clear();
    } else {
      SettingsManager::shared()->userData()->setUserId(QStringLiteral("U1"));
    }
  }

  std::shared_ptr<ObjectLocalData> object = ObjectLocalData::create();
  // The container is the object's own, so saving the object also settles which of the entries'
  // files are still named.
  std::shared_ptr<MediaContainerLocalData> media =
      std::static_pointer_cast<MediaContainerLocalData>(object->mediaContainer());
  std::shared_ptr<MediaEntryLocalData> existing;
  std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
  std::shared_ptr<PlayRecordViewModel> model;
};

}  // namespace

TEST_F(PlayRecordViewTest, TheControlsFollowTheAudioManager) {
  // The cases form one sequence on a single model and cannot be reordered: the pause, for example,
  // acts on the speech that the case before it started.
  writeFile(dataPath("T1", "txt"), "A text long enough to be paused while it is spoken.");
  media->addMediaEntry(MediaEntryLocalData::initNew(MediaType::textDoc, std::nullopt, QStringLiteral("T1")));
  const auto textDoc = *media->mediaEntries(MediaType::textDoc, false).begin();
  useInputFile();
  struct Case {
    const char* name;
    std::function<void()> reach;
    Controls controls;
  };
  // Controls left out of an initializer are expected to be off. Playing speech, for example,
  // expects only the stop button and the progress; pausing it adds the text view and moves the
  // stop button to the side.
  const std::vector<Case> cases{
      {"ready", [&] { model->setup(media, MediaType::speak, std::nullopt, std::nullopt); },
       {.createButton = true, .recordingHint = true, .textView = true, .stopButtonAtSide = true}},
      {"playing speech", [&] { model->playMediaEntry(media, MediaType::speak, existing->mediaId(), true, false); },
       {.stopButton = true, .progressInfo = true}},
      {"paused speech", [&] { audio()->pause(); },
       {.stopButton = true, .progressInfo = true, .textView = true, .stopButtonAtSide = true}},
      {"playing a text document", [&] { model->playMediaEntry(media, MediaType::textDoc, textDoc, true, false); },
       {.stopButton = true, .progressInfo = true, .textView = true, .stopButtonAtSide = true}},
      {"recording",
       [&] {
         // The text document is still playing from the case before, so it is stopped and the panel
         // set up for a new entry before the press.
         audio()->stop();
         model->setup(media, MediaType::speak, std::nullopt, std::nullopt);
         model->recordPressBegan();
       },
       {.createButton = true, .progressInfo = true, .talkNotice = true}},
  };
  for (const auto& testCase : cases) {
    testCase.reach();
    EXPECT_EQ(model->controls(), testCase.controls) << testCase.name;
  }
  // The last case leaves a recording running; it is ended here, before the fixture goes away.
  audio()->stop();
}

// Speech counts places in its text; a recording made after it still counts its own seconds.
TEST_F(PlayRecordViewTest, ARecordingAfterSpeechCountsInMinutesAndSeconds) {
  model->playMediaEntry(media, MediaType::speak, existing->mediaId(), true, false);
  ASSERT_EQ(audio()->state(), AudioDataManager::State::playing);
  audio()->stop();
  // The model is told about the recording directly, with no audio involved: 5 seconds of 60 must
  // read 0:05 and 1:00, not places in the text spoken just before.
  model->didStartRecording("NEW", 60);
  model->recordingProgress("NEW", 5);
  drainMainQueue();
  EXPECT_EQ(model->startLabel(), "0:05");
  EXPECT_EQ(model->endLabel(), "1:00");
}

TEST_F(PlayRecordViewTest, TheEndOfARecordingStoresItOrLeavesEverythingAsItWas) {
  // An empty fileId and a missing one mean different things here: empty expects an entry that has
  // only a text, nullopt expects no entry at all.
  struct Case {
    const char* name;
    bool existingEntry;
    std::optional<QString> parent;
    QString text;
    double seconds;
    // Expected: the entry's recording and text, or none for no entry.
    std::optional<QString> fileId;
    std::optional<QString> text_;
  };
  // A take counts only when it is longer than one second: 1.0 is dropped and 1.1 is stored. A
  // dropped take on a new entry still leaves an entry if a text was typed, while on an existing
  // entry it also drops the edited text.
  const std::vector<Case> cases{
      {"a slip on an existing entry", true, std::nullopt, "Edited.", 0.5, "OLDF", "Old text."},
      {"a release before the start", true, std::nullopt, "", 0, "OLDF", "Old text."},
      {"a re-recording", true, std::nullopt, "Edited.", 5, "NEW", "Edited."},
      {"a slip for a new entry", false, std::nullopt, "", 1.0, std::nullopt, std::nullopt},
      {"a slip with a typed text", false, std::nullopt, "Typed.", 0.9, "", "Typed."},
      {"a new recording", false, std::nullopt, "", 1.1, "NEW", ""},
      {"a new sub-entry", false, existing->mediaId(), "Typed.", 150, "NEW", "Typed."}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    editor->calls.clear();
    editor->entries.clear();
    model->setup(media, MediaType::speak,
                 testCase.existingEntry ? std::optional<QString>(existing->mediaId()) : std::nullopt, testCase.parent);
    model->setText(testCase.text);
    finishRecording("NEW", testCase.seconds);

    const auto entry = editor->entries.empty() ? nullptr : editor->entries.back();
    // Whether something was stored is derived from the expected file id. A slip on the existing
    // entry expects OLDF, which is what it had, so nothing was stored; a slip with a typed text
    // expects an empty id on a new entry, so something was.
    const bool stored = testCase.fileId && (!testCase.existingEntry || *testCase.fileId != "OLDF");
    EXPECT_EQ(editor->log(), stored ? "beginEditing | endEditing entry" : "beginEditing | endEditing none");
    // For an existing entry the entry itself is examined and not what the delegate received, since
    // a slip hands the delegate a null pointer.
    const auto checked = testCase.existingEntry ? existing : entry;
    if (testCase.fileId) {
      ASSERT_TRUE(checked);
      EXPECT_EQ(checked->fileId(), *testCase.fileId);
      const QString textId = checked->textFileId();
      EXPECT_EQ(textId.isEmpty() ? QString() : QString::fromUtf8(content(dataPath(textId, "txt"))), *testCase.text_);
      EXPECT_EQ(checked->parentSoundtrackId(), testCase.parent);
      if (!testCase.existingEntry) {
        EXPECT_EQ(checked->tagValue("Language"), "en");
      }
    }
    EXPECT_TRUE(QFile::exists(dataPath("OLDF", "m4a"))) << "the object's file still names it";
    object->saveToFile();
    // Saving removes the old recording only after a re-recording: there stored and existingEntry
    // are both true, so the file must be gone. In the other cases the existing entry still names
    // it.
    EXPECT_EQ(QFile::exists(dataPath("OLDF", "m4a")), !stored || !testCase.existingEntry);
    EXPECT_EQ(QFile::exists(dataPath("NEW", "m4a")), testCase.seconds > 1.0);
    if (stored && testCase.existingEntry) {
      // The next case starts from the old entry again.
      writeFile(dataPath("OLDF", "m4a"), "old recording");
      writeFile(dataPath("OLDT", "txt"), "Old text.");
      existing->setFileId("OLDF");
      existing->setTextFileId("OLDT");
    }
    // Removed so that the check in the next case speaks about that case's own take.
    QFile::remove(dataPath("NEW", "m4a"));
  }
}

TEST_F(PlayRecordViewTest, ATextThatCannotBeWrittenKeepsTheOldOne) {
  model->setup(media, MediaType::speak, existing->mediaId(), std::nullopt);
  model->setText("Edited.");
  // The take is written before the data directory is moved away, so that what fails afterwards is
  // the writing of the text.
  writeFile(*AudioDataManager::recordingFileUrl("NEW"), "new recording");
  const QString data = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data);
  const QString aside = data + ".aside";
  // With its directory renamed, the data path leads nowhere and a write to it fails. The queue is
  // drained before the name is restored, so the work queued by the end of the recording also runs
  // without the directory.
  ASSERT_TRUE(QDir().rename(data, aside));
  model->didFinishRecording("NEW", 5, PlayRecordViewModel::RecordingEnd::finished);
  drainMainQueue();
  ASSERT_TRUE(QDir().rename(aside, data));
  EXPECT_EQ(existing->textFileId(), "OLDT");
  EXPECT_EQ(content(dataPath("OLDT", "txt")), "Old text.");
  // The two halves are independent: the new recording is taken over although the text stayed as it
  // was.
  EXPECT_EQ(existing->fileId(), "NEW");
}

// An entry without a text, by no text file or an empty one, takes the text typed on the panel with a new take. An
// entry whose text file has not reached this device offers nothing to type in its place and keeps its text file.
TEST_F(PlayRecordViewTest, ATakeStoresATypedTextOnlyWhereTheEntrysTextIsHere) {
  writeFile(dataPath("EMPTY", "txt"), "");
  struct Case {
    const char* name;
    std::optional<QString> textFileId;
    bool textHere;
  };
  // One view serves the three cases, so each setup also has to undo the read-only state and
  // placeholder the previous entry may have left.
  PlayRecordView view;
  for (const Case& c : {Case{"no text file", std::nullopt, true}, Case{"an empty text file", "EMPTY", true},
                        Case{"a text file not here yet", "AWAY", false}}) {
    SCOPED_TRACE(c.name);
    const auto entry = MediaEntryLocalData::initNew(MediaType::speak, std::nullopt, c.textFileId);
    media->addMediaEntry(entry);
    view.model()->setup(media, MediaType::speak, entry->mediaId(), std::nullopt);
    EXPECT_EQ(view.textToSpeechEditView()->isReadOnly(), !c.textHere);
    EXPECT_EQ(view.textToSpeechEditView()->placeholderText().isEmpty(), c.textHere);
    // The keys are sent in every case; a read-only editor ignores them, which is how the entry
    // with the absent text gets nothing typed.
    QTest::keyClicks(view.textToSpeechEditView(), "Typed.");
    const QString recording = entry->mediaId();
    writeFile(*AudioDataManager::recordingFileUrl(recording), "new recording");
    view.model()->didFinishRecording(recording, 5, PlayRecordViewModel::RecordingEnd::finished);
    drainMainQueue();

    EXPECT_EQ(entry->fileId(), recording);
    if (c.textHere) {
      EXPECT_EQ(content(dataPath(entry->textFileId(), "txt")), "Typed.");
    } else {
      EXPECT_EQ(entry->textFileId(), "AWAY");
    }
  }
}

TEST_F(PlayRecordViewTest, ATypedTextBecomesAnEntryOrReplacesTheEntrysText) {
  struct Case {
    const char* name;
    bool existingEntry;
    bool refused;
    QString text;
    std::string calls;
    std::optional<QString> storedText;
  };
  // An empty text means different things: for a new entry nothing is made, for an existing one the
  // text is cleared and stored as a change. One beginEditing is logged even when nothing is
  // stored; a stored text logs a second one before the end.
  const std::vector<Case> cases{
      {"a new entry", false, false, "Typed.", "beginEditing | beginEditing | endEditing entry", "Typed."},
      {"a refused entry", false, true, "Typed.", "beginEditing", std::nullopt},
      {"nothing typed", false, false, "", "beginEditing", std::nullopt},
      {"an edited entry", true, false, "Edited.", "beginEditing | beginEditing | endEditing entry", "Edited."},
      {"a cleared text", true, false, "", "beginEditing | beginEditing | endEditing entry", ""}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    editor->calls.clear();
    editor->entries.clear();
    refuseNewEntries(testCase.refused);
    // Counted anew in each case, because entries made by earlier cases stay in the container.
    const auto entriesBefore = media->mediaEntries(std::nullopt, false).size();
    model->setup(media, MediaType::speak,
                 testCase.existingEntry ? std::optional<QString>(existing->mediaId()) : std::nullopt, std::nullopt);
    model->setText(testCase.text);
    model->createButtonIsPressed();
    EXPECT_EQ(editor->log(), testCase.calls);
    if (!testCase.storedText) {
      EXPECT_EQ(media->mediaEntries(std::nullopt, false).size(), entriesBefore);
      continue;
    }
    const auto entry = editor->entries.back();
    const QString textId = entry->textFileId();
    EXPECT_EQ(textId.isEmpty() ? QString() : QString::fromUtf8(content(dataPath(textId, "txt"))), *testCase.storedText);
    if (!testCase.existingEntry) {
      // An entry made from text alone has an empty recording id.
      EXPECT_EQ(entry->fileId(), "");
    }
  }
  object->saveToFile();
  const QStringList texts = QDir(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data))
                                .entryList({"*.txt"}, QDir::Files);
  // The new entry's: the refused entry's text went with it, and the edits replaced the old text, which went once
  // the object's file no longer named it.
  EXPECT_EQ(texts.size(), 1) << texts.join(", ").toStdString();
}

TEST_F(PlayRecordViewTest, TheTextStopsAtItsLimitButCanAlwaysShrink) {
  model->setText(QString(899, 'a'));
  // The limit is 900 and the length checked is the one after the change: 899 minus the replaced
  // range plus the replacement. Replacing 3 with 4 characters gives 900 and passes, replacing 3
  // with 5 gives 901 and does not. The range of 900 is one more than the text holds and is still
  // accepted.
  const std::vector<std::tuple<qsizetype, QString, bool>> cases{{0, "b", true},
                                                                {0, "bc", false},
                                                                {3, "bcde", true},
                                                                {3, "bcdef", false},
                                                                {5, "", true},
                                                                {900, QString(100, 'x'), true},
                                                                {10, QString(9, 'x'), true}};
  for (const auto& [range, replacement, allowed] : cases)
    EXPECT_EQ(model->shouldChangeText(range, replacement), allowed) << range << " " << replacement.size();
}

TEST_F(PlayRecordViewTest, APlaybackErrorShowsOneAlertAndClosesThePanel) {
  media->addMediaEntry(MediaEntryLocalData::initNew(MediaType::speak, QStringLiteral("BROKEN"), std::nullopt));
  writeFile(dataPath("BROKEN", "m4a"), "no audio in here");
  // The entry is looked up by its file id because playback wants the key under which the container
  // keeps it. Empty slots in the table are skipped before they are dereferenced.
  const auto broken = *std::find_if(media->mediaEntryTable().begin(), media->mediaEntryTable().end(),
                                    [](const auto& item) { return item.second && item.second->fileId() == "BROKEN"; });
  model->setup(media, MediaType::speak, std::nullopt, std::nullopt);
  // Cleared after setup, so that the log holds only what the failed playback reports: an end with
  // no start before it.
  editor->calls.clear();
  model->playMediaEntry(media, MediaType::speak, broken.first, false, true);
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("PlayingError"));
  EXPECT_EQ(editor->log(), "endPlaying");
}

TEST_F(PlayRecordViewTest, ThePanelRecordsStopsPlaysAndClearsOffscreen) {
  useInputFile();
  // As the editors show it: at the bottom of the screen, 150 points high for recording and typing and 110 for
  // playback, over the dimmed editor.
  QWidget editorScreen;
  editorScreen.setAutoFillBackground(true);
  QPalette dimmed = editorScreen.palette();
  dimmed.setColor(QPalette::Window, QColor(0x8a, 0x8a, 0x8a));
  editorScreen.setPalette(dimmed);
  auto* layout = new QVBoxLayout(&editorScreen);
  layout->addStretch();
  auto* panel = new PlayRecordView;
  layout->addWidget(panel);
  PlayRecordView& view = *panel;
  view.setFixedHeight(150);
  view.model()->setDelegate(editor);
  editorScreen.resize(430, 860);
  editorScreen.show();
  view.model()->setup(media, MediaType::speak, std::nullopt, std::nullopt);
  Screenshots::saveAtPhoneSizes(editorScreen, "PlayRecordView", "ready");
  EXPECT_TRUE(view.createButton()->isVisible());
  EXPECT_TRUE(view.recordingHintLabel()->isVisible());
  EXPECT_FALSE(view.stopButton()->isVisible());

  // Record: press and hold, then let go once the recording has run for more than a second.
  QTest::mousePress(view.createButton(), Qt::LeftButton);
  // The detector's own timer is stopped and its signal sent by hand, so the test neither waits out
  // the hold time nor gets a second long press from the timer.
  view.longPressDetector()->timer().stop();
  emit view.longPressDetector()->longPressed(QPoint());
  ASSERT_TRUE(waitUntil([&] { return view.talkAlertLabel()->isVisible(); }));
  EXPECT_TRUE(view.progressInfoPanel()->isVisible());
  // Progress is a share of the 60 seconds a main entry may last, so 1.2 seconds is a progress of
  // 0.02. Letting go any earlier than one second would count as a slip and store nothing.
  ASSERT_TRUE(waitUntil([&] { return view.model()->progress() * 60 > 1.2; }));
  Screenshots::saveAtPhoneSizes(editorScreen, "PlayRecordView", "recording");
  QTest::mouseRelease(view.createButton(), Qt::LeftButton);
  drainMainQueue();
  // Asserted, not just expected, because the next lines take the last element and dereference it.
  ASSERT_EQ(editor->entries.size(), 1u);
  const auto recorded = editor->entries.back();
  ASSERT_TRUE(recorded);
  EXPECT_FALSE(recorded->fileId().isEmpty());
  EXPECT_TRUE(view.createButton()->isVisible());

  // Play it back, then stop.
  editor->calls.clear();
  view.model()->playMediaEntry(media, MediaType::speak, recorded->mediaId(), false, true);
  EXPECT_EQ(editor->log(), "startPlaying");
  ASSERT_TRUE(waitUntil([&] { return view.stopButton()->isVisible() && view.model()->progress() > 0; }));
  EXPECT_FALSE(view.createButton()->isVisible());
  view.setFixedHeight(110);
  Screenshots::saveAtPhoneSizes(editorScreen, "PlayRecordView", "playing");
  QTest::mouseClick(view.stopButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_EQ(editor->log(), "startPlaying | endPlaying");
  EXPECT_EQ(audio()->state(), AudioDataManager::State::idle);

  // Clear the existing entry's text by saving an empty one with a tap.
  view.model()->setup(media, MediaType::speak, existing->mediaId(), std::nullopt);
  EXPECT_EQ(view.textToSpeechEditView()->toPlainText(), "Old text.");
  view.setFixedHeight(150);
  Screenshots::saveAtPhoneSizes(editorScreen, "PlayRecordView", "editing");
  view.textToSpeechEditView()->clear();
  // A quick click, unlike the long press above, does not record but saves the text, and here the
  // text is empty.
  QTest::mouseClick(view.createButton(), Qt::LeftButton);
  EXPECT_EQ(existing->textFileId(), "");
  EXPECT_TRUE(QFile::exists(dataPath("OLDT", "txt"))) << "the object's file still names it";
  ASSERT_TRUE(object->saveToFile());
  EXPECT_FALSE(QFile::exists(dataPath("OLDT", "txt")));
  EXPECT_EQ(existing->fileId(), "OLDF") << "the recording stays";
}

TEST_F(PlayRecordViewTest, TypingStopsAtTheLimitAndAPasteBeyondItIsRefusedWhole) {
  PlayRecordView view;
  view.model()->setup(media, MediaType::speak, std::nullopt, std::nullopt);
  // Setting the text leaves the cursor at the start, so it is moved to the end before typing. From
  // 898 characters, b and c bring it to 900 and d is refused.
  view.textToSpeechEditView()->setPlainText(QString(898, 'a'));
  view.textToSpeechEditView()->moveCursor(QTextCursor::End);
  QTest::keyClicks(view.textToSpeechEditView(), "bcd");
  EXPECT_EQ(view.model()->text().size(), 900);
  // Six characters do not fit at 900, and none of them is taken; the backspace after it shows that
  // a full text can still be shortened.
  view.textToSpeechEditView()->insertPlainText("pasted");
  EXPECT_EQ(view.textToSpeechEditView()->toPlainText().size(), 900);
  QTest::keyClick(view.textToSpeechEditView(), Qt::Key_Backspace);
  EXPECT_EQ(view.model()->text().size(), 899);
}

// A new entry comes only with a take that was written: on a full disk the container gains nothing, and the text
// typed for it stays on the panel.
TEST_F(PlayRecordViewTest, ANewTakeThatCannotBeWrittenMakesNoEntry) {
  useInputFile();
  const SmallDisk disk(1 << 20);
  if (!disk.isMounted()) GTEST_SKIP() << "no disk of its own can be made here";
  const QString data = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data);
  // The data directory has to go before a link can take its name. From here on, what is written
  // under the data path lands on the small disk.
  ASSERT_TRUE(QDir(data).removeRecursively());
  ASSERT_TRUE(QFile::link(disk.path(), data));
  // Room for the start of a take, not for a take of seconds: its file fails on the way.
  const qint64 filled = disk.fill("filler");
  // The filler first takes up the disk and is then cut by 3 * 4096 = 12288 bytes, which is the
  // room left for the take.
  ASSERT_TRUE(QFile::resize(QDir(disk.path()).filePath("filler"), filled - 3 * 4096));
  PlayRecordView view;
  view.model()->setDelegate(editor);
  view.show();
  view.model()->setup(media, MediaType::speak, std::nullopt, std::nullopt);
  QTest::keyClicks(view.textToSpeechEditView(), "Typed.");
  const auto entriesBefore = media->mediaEntries(std::nullopt, false).size();

  QTest::mousePress(view.createButton(), Qt::LeftButton);
  // The result of this wait is not checked, because the failure may show during the recording or
  // only at its end. It stops at the alert, after more than 5 seconds of recording or after 10
  // seconds; the wait after the release is the one that must succeed.
  waitUntil([&] { return AlertQueue::sequenced().isPending("recordingNotWritten") ||
                         view.model()->progress() * PlayRecordViewModel::mainEntryMaxDuration > 5; },
            std::chrono::seconds(10));
  QTest::mouseRelease(view.createButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([] { return AlertQueue::sequenced().isPending("recordingNotWritten"); }));
  EXPECT_EQ(media->mediaEntries(std::nullopt, false).size(), entriesBefore);
  // No end of editing is reported, so the editor keeps the panel open with the typed text.
  EXPECT_EQ(editor->log(), "beginEditing");
  EXPECT_EQ(view.textToSpeechEditView()->toPlainText(), "Typed.");
}

}  // namespace play_record_view_test
