#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/AcquisitionInfo.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "sensing/DevicePositionManager.h"
#include "server/DataRequestFixture.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "ui/components/ImageEditViewController.h"
#include "ui/components/ImagePicker.h"
#include "ui/activators/ActivatorListCell.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"

#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

namespace object_data_publish_test {

using namespace std::chrono_literals;

namespace {

// The signed-in user may do anything with objects outside groups; the stand-in holds "OBJ-1", which the
// user edits in the object editor on the home screen's navigation.
class ObjectDataPublishTest : public ObjectEditorFixture<DataRequestFixture> {
 protected:
  void SetUp() override {
    // The terms were accepted on an earlier start: no alert covers the editor.
    SettingsManager::shared()->setConfirmedLicenseVersion(QStringLiteral("1.0"));
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    signInWithEveryRight();
    WorldLocalData::shared()->linkObjectsToServerWorld();
  }
  void open(const std::shared_ptr<ObjectLocalData>& object) {
    editor = ObjectTabBarController::create(object);
    push(editor, Window::openingSize);
  }
  ObjectDataViewController& dataTab() const {
    return *std::static_pointer_cast<ObjectDataViewController>(editor->viewControllers().front());
  }
  // Publishes through the bar button and the alert, with the comment.
  void publish(const QString& comment) {
    dataTab().sendToServer();
    const auto alert = currentAlert();
    ASSERT_TRUE(alert);
    ASSERT_FALSE(alert->textFields().empty()) << "asked for no comment: " << alert->message().toStdString();
    alert->textFields().front()->editText(comment);
    alert->tapAction(alert->actions().size() - 1);
    drainMainQueue();
  }
  std::shared_ptr<ObjectLocalData> editedCopy(const QString& description) {
    bool fetched = false;
    request->objectData("OBJ-1", [&](DataRequestStatus status, auto&&...) { fetched = status == DataRequestStatus::success; });
    EXPECT_TRUE(waitUntil([&] { return fetched; }, 15s));
    const auto object = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
    object->setTagValue("Description", description);
    return object;
  }
  static bool allAnswered() {
    return waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); });
  }
  // Publishes as publish does, answers the notice that follows and waits for the server's answers; the notice's
  // text, empty without a notice.
  QString publishAndAnswer(const QString& comment) {
    publish(comment);
    const auto notice = currentAlert();
    if (!notice) return {};
    const QString message = notice->message();
    notice->tapAction(0);
    EXPECT_TRUE(allAnswered());
    return message;
  }
  // The entry's editor pushed over the object's editor.
  std::shared_ptr<MediaEntryDataViewController> openEntry(const std::shared_ptr<ObjectLocalData>& object,
                                                          const std::shared_ptr<MediaEntryLocalData>& entry) {
    const auto entryEditor = MediaEntryDataViewController::create();
    entryEditor->setObjectData(object);
    entryEditor->setEditedData({entry});
    navigation->pushViewController(entryEditor, false);
    drainMainQueue();
    return entryEditor;
  }
  // On the entry's recording panel: the text typed over the one it shows, then a take of more than a second.
  static void recordWithText(MediaEntryDataViewController& entryEditor, const QString& text) {
    entryEditor.perform(MediaEntryEditorModel::Action::record);
    PlayRecordView& panel = *entryEditor.recordingPanel();
    panel.textToSpeechEditView()->setFocus();
    QTest::keyClick(panel.textToSpeechEditView(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(panel.textToSpeechEditView(), text);
    recordWithPanel(panel, PlayRecordViewModel::mainEntryMaxDuration);
  }

  std::shared_ptr<ObjectTabBarController> editor;
};

}  // namespace

TEST_F(ObjectDataPublishTest, APublishedChangeReachesTheServerAndARefusedOneStaysHere) {
  const auto object = editedCopy("Fountain at dusk");
  open(object);
  ASSERT_EQ(dataTab().shownBarButtons().back(), ObjectDataTabModel::BarButton::revert);
  publish("Evening light");
  EXPECT_TRUE(dataTab().shownBarButtons().empty() ||
              dataTab().shownBarButtons().back() != ObjectDataTabModel::BarButton::revert)
      << "no publishing or reverting while the change is on its way";
  const auto notice = currentAlert();
  ASSERT_TRUE(notice) << "the curator hears that the change is on its way";
  EXPECT_EQ(notice->message(), localizedString("publishSent", "ObjectDataView"));
  notice->tapAction(0);
  ASSERT_TRUE(allAnswered());
  EXPECT_TRUE(serverContent("OBJ-1").value("tags").toObject().value("Description").toString().contains("Fountain at dusk"))
      << server->errorOutput().right(600).toStdString();
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(object), 0);

  server->send({{"changeAnswers", QJsonObject{{"setTags", "Failed"}}}});
  object->setTagValue("Description", "Fountain at noon");
  publish("Midday light");
  ASSERT_TRUE(allAnswered());
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("ServerMessageThe change was refused"))
      << "the user hears that the server refused it";
  EXPECT_EQ(object->tagValue("Description"), "Fountain at noon") << "the refused change stays on the device";
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(object), 1);

  // With nothing left to send, the user hears that, not a success.
  AlertQueue::sequenced().clear();
  ServerCommunicationManager::shared()->cancelCommits({object});
  EXPECT_EQ(ObjectDataTabModel(object).publish("Nothing new"), ObjectDataTabModel::PublishOutcome::nothingToSend);
}

// The editor says the changes are on their way; when no answer comes, because the answer is lost or the link is
// down, the curator hears once per publish that they did not reach the server, however many of its messages failed,
// and they stay to publish.
TEST_F(ObjectDataPublishTest, APublishThatDoesNotReachTheServerSaysSoOnce) {
  struct ShortTimeOut {
    ShortTimeOut() { ServerCommunicationManager::changeMessageTimeout = 1.0; }
    ~ShortTimeOut() { ServerCommunicationManager::changeMessageTimeout = 60.0; }
  } const shortTimeOut;
  const auto object = editedCopy("Fountain at dusk");
  open(object);
  struct Case {
    const char* name;
    std::function<void()> breakLink;
  };
  const std::vector<Case> cases{{"the answers are lost", [this] { dropAcks({"setTags"}); }},
                                {"the link is down", [this] { server.reset(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakLink();
    // Two messages: the object's tags and its activator's.
    object->setTagValue("Description", QStringLiteral("Fountain, %1").arg(c.name));
    object->findActivator("ACT-1")->setTagValue("Comment", c.name);
    ASSERT_NO_FATAL_FAILURE(publish("Evening light"));
    const auto onItsWay = currentAlert();
    ASSERT_TRUE(onItsWay);
    EXPECT_EQ(onItsWay->message(), localizedString("publishSent", "ObjectDataView"));
    onItsWay->tapAction(0);
    ASSERT_TRUE(allAnswered());

    const auto notReached = currentAlert();
    ASSERT_TRUE(notReached) << "the curator hears that the publish failed";
    EXPECT_EQ(notReached->title(), localizedString("notReachedTitle", "SyncFlagState"));
    EXPECT_EQ(notReached->message(), localizedString("notReachedMessage", "SyncFlagState"));
    notReached->tapAction(0);
    EXPECT_FALSE(currentAlert()) << "once for the whole publish";
    EXPECT_EQ(ServerCommunicationManager::shared()->syncState(object), 1) << "still to publish";
    EXPECT_EQ(object->tagValue("Description"), QStringLiteral("Fountain, %1").arg(c.name));
  }
}

TEST_F(ObjectDataPublishTest, RevertingRestoresAPublishedObjectAndDeletesANewOneOnlyAfterSayingSo) {
  const auto published = editedCopy("Fountain at dusk");
  open(published);
  dataTab().revertChanges();
  auto alert = currentAlert();
  ASSERT_TRUE(alert);
  EXPECT_FALSE(alert->message().contains("delete")) << alert->message().toStdString();
  alert->tapAction(1);
  drainMainQueue();
  EXPECT_EQ(published->tagValue("Description"), "Fountain") << "the server's state shows again";
  EXPECT_EQ(navigation->topViewController(), editor);

  const auto fresh = ObjectLocalData::create();
  fresh->setTagValue(TaggableData::creatorIdKey, userId);
  fresh->setTagValue("Description", "Sketch");
  WorldLocalData::shared()->addObject(fresh);
  open(fresh);
  dataTab().revertChanges();
  alert = currentAlert();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->message().contains("deletes")) << alert->message().toStdString();
  alert->tapAction(0);
  drainMainQueue();
  EXPECT_TRUE(WorldLocalData::shared()->findObject(fresh->objectId())) << "declining keeps it";
  dataTab().revertChanges();
  currentAlert()->tapAction(1);
  drainMainQueue();
  EXPECT_FALSE(WorldLocalData::shared()->findObject(fresh->objectId()));
  EXPECT_EQ(navigation->topViewController(), homeScreen) << "the editor of a deleted object closes";
}

TEST_F(ObjectDataPublishTest, RevertingAPublishedObjectTakesOutItsNewPicturesWithTheirFilesAndKeepsTheServers) {
  const auto published = editedCopy("Fountain at dusk");
  // The server's activator has its picture on the device, as a download leaves it.
  const QString serverPicture = *ActivatorData::sightImageURL("ACT-1");
  writeFile(serverPicture, "server picture");
  QImage photo(64, 48, QImage::Format_RGB32);
  photo.fill(Qt::darkGreen);
  QStringList newPictures;
  for (const QString id : {"SIGHT-A", "SIGHT-B", "SIGHT-C"}) {
    ASSERT_TRUE(published->addNewActivator(
        ActivatorLocalData::initSightActivator(id, *AcquisitionInfo::create(), photo, 32, 24, 20)));
    newPictures.append(*ActivatorData::sightImageURL(id));
    ASSERT_TRUE(QFile::exists(newPictures.back()));
  }
  open(published);
  dataTab().revertChanges();
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  alert->tapAction(1);
  drainMainQueue();

  QStringList activatorIds;
  for (const auto& [activatorId, activator] : published->activators()) activatorIds.append(activatorId);
  EXPECT_EQ(activatorIds, QStringList{"ACT-1"}) << "only the server's activator is left";
  for (const QString& path : newPictures) EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
  EXPECT_TRUE(QFile::exists(serverPicture)) << "the server's picture stays";
}

TEST_F(ObjectDataPublishTest, ANewObjectWithAPictureOfSeveralMegabytesIsPublishedWithIt) {
  // Beyond the 1 MB that Socket.IO servers take by default: files travel inside the object's message.
  QImage grain(1600, 1200, QImage::Format_RGB32);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(grain.bits()), grain.sizeInBytes() / 4);
  const QString path = *MediaEntryData::avatarImageFileURL("PIC-LARGE");
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(grain.save(path, "JPG", 95));
  const QByteArray picture = contentOf(path);
  ASSERT_GT(picture.size(), 2 * 1024 * 1024);
  const auto fresh = ObjectLocalData::create();
  fresh->setTagValue(TaggableData::creatorIdKey, userId);
  fresh->setTagValue("Description", "Harbour crane");
  WorldLocalData::shared()->addObject(fresh);
  const auto entry =
      MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, QStringLiteral("PIC-LARGE"), std::nullopt);
  ASSERT_TRUE(std::dynamic_pointer_cast<MediaContainerLocalData>(fresh->mediaContainer())->addNewMediaEntry(entry, std::nullopt));

  EXPECT_EQ(ObjectDataTabModel(fresh).publish("The crane at dusk"), ObjectDataTabModel::PublishOutcome::sent);
  ASSERT_TRUE(allAnswered());
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(fresh), 0) << log.lines().join("\n").right(600).toStdString();
  const auto held = serverContent(fresh->objectId()).value("mediaEntries").toObject().value(entry->mediaId()).toObject();
  EXPECT_EQ(held.value("fileId").toString(), "PIC-LARGE");

  std::optional<DataRequestStatus> downloaded;
  ASSERT_TRUE(QFile::remove(path));
  request->getMediaData(fresh->objectId(), entry->mediaId(), MediaEntryData::MediaType::avatar, "PIC-LARGE",
                        [&](DataRequestStatus status, std::optional<QString>) { downloaded = status; });
  ASSERT_TRUE(waitUntil([&] { return downloaded.has_value(); }, 15s));
  EXPECT_EQ(downloaded, DataRequestStatus::success);
  EXPECT_TRUE(contentOf(path) == picture) << "the server serves the whole file back";
}

// A never-published object with a spoken entry (recording and text) and a picture entry, as its file names them. On
// the recording panel the author types a new text and makes a new take, and picks a new picture for the picture
// entry. Then either the guide dies before anything is saved, or the object is saved: started again from the files,
// each entry has its old content or its new one, never neither, and the object goes to the server whole. The files
// the new ones replaced go only once the object's file no longer names them.
TEST_F(ObjectDataPublishTest, ANewTakeTextOrPictureLeavesTheEntryItsOldContentUntilTheObjectsFileNamesTheNew) {
  useToneAsAudioInput(home.filePath("input.wav"));
  const QString pictureFile = home.filePath("lighthouse.png");
  QImage picked(80, 60, QImage::Format_RGB32);
  picked.fill(Qt::darkBlue);
  ASSERT_TRUE(picked.save(pictureFile));
  struct Case {
    const char* name;
    bool saved;
  };
  for (const Case& c : {Case{"the guide dies before a save", false}, Case{"the object is saved", true}}) {
    SCOPED_TRACE(c.name);
    const auto fresh = ObjectLocalData::create();
    const QString objectId = fresh->objectId();
    fresh->setTagValue(TaggableData::creatorIdKey, userId);
    fresh->setTagValue("Description", QString("Harbour bell, ") + c.name);
    WorldLocalData::shared()->addObject(fresh);
    const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(fresh->mediaContainer());
    const auto spoken = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, "REC-OLD", "TXT-OLD");
    spoken->setTagValue("Language", "en");
    const auto picture = MediaEntryLocalData::initNew(MediaEntryData::MediaType::plan, "PIC-OLD", std::nullopt);
    ASSERT_TRUE(container->addNewMediaEntry(spoken, std::nullopt));
    ASSERT_TRUE(container->addNewMediaEntry(picture, std::nullopt));
    const QString oldRecording = *spoken->mediaFileURL("REC-OLD");
    const QString oldText = *MediaEntryData::textFileURL("TXT-OLD");
    const QString oldPicture = *picture->mediaFileURL("PIC-OLD");
    writeFile(oldRecording, "the old take");
    writeFile(oldText, "The old bell");
    QImage old(40, 30, QImage::Format_RGB32);
    old.fill(Qt::darkGreen);
    ASSERT_TRUE(old.save(oldPicture, "JPG"));
    WorldLocalData::shared()->save();
    open(fresh);

    const auto spokenEditor = openEntry(fresh, spoken);
    ASSERT_NO_FATAL_FAILURE(recordWithText(*spokenEditor, "The new bell"));
    const QString newRecording = spoken->fileId();
    const QString newText = spoken->textFileId();
    ASSERT_NE(newRecording, "REC-OLD");
    ASSERT_NE(newText, "TXT-OLD");
    navigation->popViewController(false);

    const auto pictureEditor = openEntry(fresh, picture);
    pictureEditor->perform(MediaEntryEditorModel::Action::changeImage);
    const auto sheet = currentAlert();
    ASSERT_TRUE(sheet);
    pictureEditor->imagePicker()->chooseFile = [pictureFile] { return pictureFile; };
    sheet->tapAction(1);
    drainMainQueue();
    const auto framing = std::dynamic_pointer_cast<ImageEditViewController>(pictureEditor->presentedViewController());
    ASSERT_TRUE(framing);
    QTest::mouseClick(framing->chooseButton(), Qt::LeftButton);
    drainMainQueue();
    const QString newPicture = picture->fileId();
    ASSERT_NE(newPicture, "PIC-OLD");
    navigation->popViewController(false);
    navigation->popViewController(false);
    drainMainQueue();
    for (const QString& path : {oldRecording, oldText, oldPicture})
      EXPECT_TRUE(QFile::exists(path)) << "the object's file still names " << path.toStdString();

    if (c.saved) WorldLocalData::shared()->save();
    relaunchFromFiles();
    const auto relaunched = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
    ASSERT_TRUE(relaunched);
    const auto entryAfter = [&](const QString& mediaId) {
      return std::dynamic_pointer_cast<MediaEntryLocalData>(relaunched->mediaContainer()->mediaEntry(mediaId));
    };
    const auto spokenAfter = entryAfter(spoken->mediaId());
    const auto pictureAfter = entryAfter(picture->mediaId());
    ASSERT_TRUE(spokenAfter && pictureAfter);
    const QString recording = c.saved ? newRecording : "REC-OLD";
    const QString text = c.saved ? newText : "TXT-OLD";
    const QString shown = c.saved ? newPicture : "PIC-OLD";
    EXPECT_EQ(spokenAfter->fileId(), recording);
    EXPECT_EQ(spokenAfter->textFileId(), text);
    EXPECT_EQ(pictureAfter->fileId(), shown);
    EXPECT_TRUE(QFile::exists(*spokenAfter->mediaFileURL(recording)));
    EXPECT_EQ(contentOf(*MediaEntryData::textFileURL(text)), c.saved ? "The new bell" : "The old bell");
    EXPECT_TRUE(QFile::exists(*pictureAfter->mediaFileURL(shown)));
    for (const QString& path : {oldRecording, oldText, oldPicture})
      EXPECT_EQ(QFile::exists(path), !c.saved) << path.toStdString();

    open(relaunched);
    EXPECT_EQ(publishAndAnswer("The bell"), localizedString("publishSent", "ObjectDataView"));
    const QJsonObject held = serverContent(objectId).value("mediaEntries").toObject();
    EXPECT_EQ(held.value(spoken->mediaId()).toObject().value("fileId").toString(), recording)
        << server->errorOutput().right(600).toStdString();
    EXPECT_EQ(held.value(spoken->mediaId()).toObject().value("textFileId").toString(), text);
    EXPECT_EQ(held.value(picture->mediaId()).toObject().value("fileId").toString(), shown);
  }
}

// An own entry whose recording is not on the device, however that came to be: the editor's media tab says so on its
// row, the data tab offers the check of the object in place of publishing, and a publish all the same names the
// entry rather than failing without a word; nothing reaches the server.
TEST_F(ObjectDataPublishTest, AnOwnEntryWhoseFileIsMissingIsShownSoAndAPublishNamesIt) {
  const auto fresh = ObjectLocalData::create();
  fresh->setTagValue(TaggableData::creatorIdKey, userId);
  fresh->setTagValue("Description", "Harbour bell");
  WorldLocalData::shared()->addObject(fresh);
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(fresh->mediaContainer());
  const auto bell = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, "REC-GONE", std::nullopt);
  bell->setTagValue("Language", "en");
  bell->setTagValue("Description", "The bell at noon");
  ASSERT_TRUE(container->addNewMediaEntry(bell, std::nullopt));
  const QString name = bell->displayText(TaggableData::DisplayType::overview, std::nullopt);
  open(fresh);

  editor->tabButtons().at(ObjectTabBarController::mediaTab)->click();
  drainMainQueue();
  const auto mediaTab = std::dynamic_pointer_cast<MediaContainerViewController>(editor->selectedViewController());
  ASSERT_TRUE(mediaTab);
  QStringList rows;
  for (const IndexPath& row : mediaTab->table()->visibleRows()) {
    if (const auto* cell = dynamic_cast<MediaEntryListCell*>(mediaTab->table()->cellForRow(row)))
      rows.append(cell->descriptionLabel()->text() + " / " + cell->typeLabel()->text());
  }
  EXPECT_TRUE(rows.contains(name + " / Recording, its file is missing")) << rows.join("\n").toStdString();
  Screenshots::saveAtPhoneSizes(window, "MediaContainer", "entry-file-missing");

  editor->tabButtons().at(ObjectTabBarController::dataTab)->click();
  drainMainQueue();
  const auto& buttons = dataTab().shownBarButtons();
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), ObjectDataTabModel::BarButton::repairError), buttons.end());
  EXPECT_EQ(std::find(buttons.begin(), buttons.end(), ObjectDataTabModel::BarButton::save), buttons.end())
      << "nothing that cannot go out whole is offered for publishing";

  EXPECT_EQ(publishAndAnswer("The bell"),
            localizedString("publishFileMissingFormat", "ObjectDataView").arg("“" + name + "”"));
  EXPECT_TRUE(serverContent(fresh->objectId()).isEmpty());
}

// A picture activator made here whose picture is no longer on the device (a merge or clone of earlier versions copied
// one that had not come yet): its row in the activators tab says so, and a publish names it rather than failing
// without a word, so that the object does not stay to publish for good.
TEST_F(ObjectDataPublishTest, APictureActivatorWhosePictureIsMissingIsShownSoAndAPublishNamesIt) {
  const auto fresh = ObjectLocalData::create();
  fresh->setTagValue(TaggableData::creatorIdKey, userId);
  fresh->setTagValue("Description", "Harbour bell");
  WorldLocalData::shared()->addObject(fresh);
  const auto sight = ActivatorLocalData::create("SIGHT-GONE");
  sight->setTagValue(ActivatorData::activatorTypeKey, ActivatorData::rawValue(ActivatorData::ActivatorType::sight));
  sight->setTagValue("Description", "The bell from the quay");
  ASSERT_TRUE(fresh->addNewActivator(sight));
  const QString name = sight->displayText(TaggableData::DisplayType::overview, std::nullopt);
  open(fresh);

  // The activators tab follows the device's place, which a sensor script gives here.
  QFile script(home.filePath("position.jsonl"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(R"({"t": 0, "location": {"latitude": 48.1, "longitude": 11.5, "altitude": 500, )"
               R"("horizontalAccuracy": 5, "verticalAccuracy": 5}})" "\n");
  script.close();
  const auto sensors = ReplayDeviceSensors::create(script.fileName());
  SharedInstance<DevicePositionManager>::replace(
      DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
  sensors->deliverUntil(0);
  editor->tabButtons().at(ObjectTabBarController::activatorsTab)->click();
  drainMainQueue();
  const auto activatorsTab = std::dynamic_pointer_cast<ActivatorsListViewController>(editor->selectedViewController());
  ASSERT_TRUE(activatorsTab);
  QStringList rows;
  for (const IndexPath& row : activatorsTab->table()->visibleRows()) {
    if (const auto* cell = qobject_cast<ActivatorListCell*>(activatorsTab->table()->cellForRow(row)))
      rows.append(cell->titleLabel()->text());
  }
  EXPECT_TRUE(rows.contains(name + ", its picture is missing")) << rows.join("\n").toStdString();

  editor->tabButtons().at(ObjectTabBarController::dataTab)->click();
  drainMainQueue();
  EXPECT_EQ(publishAndAnswer("The bell"),
            localizedString("publishPictureMissingFormat", "ObjectDataView").arg("“" + name + "”"));
  EXPECT_TRUE(serverContent(fresh->objectId()).isEmpty());
  SharedInstance<DevicePositionManager>::reset();
}

// A new take with a new text of the server's entry "M1", published: once the server copy's file names the new files,
// the server copy's former recording and text go, unless one of the user's own objects still names them.
TEST_F(ObjectDataPublishTest, APublishedTakeAndTextLetTheServersFormerFilesGoUnlessAnOwnObjectNamesThem) {
  useToneAsAudioInput(home.filePath("input.wav"));
  struct Case {
    const char* name;
    bool stillNamed;
  };
  for (const Case& c : {Case{"named by nothing else", false}, Case{"named by an own object", true}}) {
    SCOPED_TRACE(c.name);
    const auto object = editedCopy(QString("Fountain, ") + c.name);
    const auto serverEntry = WorldServerData::shared()->findObject("OBJ-1")->mediaContainer()->mediaEntry("M1");
    ASSERT_TRUE(serverEntry);
    const QString formerRecording = serverEntry->fileId();
    const QString formerText = serverEntry->textFileId();
    const QString formerRecordingPath = *serverEntry->mediaFileURL(formerRecording);
    const QString formerTextPath = *MediaEntryData::textFileURL(formerText);
    if (!QFile::exists(formerRecordingPath)) writeFile(formerRecordingPath, "the server's take");
    if (!QFile::exists(formerTextPath)) writeFile(formerTextPath, "The fountain");
    if (c.stillNamed) {
      const auto keeper = ObjectLocalData::create();
      keeper->setTagValue(TaggableData::creatorIdKey, userId);
      WorldLocalData::shared()->addObject(keeper);
      ASSERT_TRUE(std::dynamic_pointer_cast<MediaContainerLocalData>(keeper->mediaContainer())
                      ->addNewMediaEntry(MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak,
                                                                      formerRecording, formerText),
                                         std::nullopt));
    }
    const auto spoken = std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry("M1"));
    ASSERT_TRUE(spoken);
    open(object);
    ASSERT_NO_FATAL_FAILURE(recordWithText(*openEntry(object, spoken), QString("The fountain, ") + c.name));
    const QString newRecording = spoken->fileId();
    const QString newText = spoken->textFileId();
    ASSERT_NE(newRecording, formerRecording);
    ASSERT_NE(newText, formerText);
    navigation->popViewController(false);

    EXPECT_EQ(publishAndAnswer(c.name), localizedString("publishSent", "ObjectDataView"));
    ASSERT_EQ(serverEntry->fileId(), newRecording) << server->errorOutput().right(600).toStdString();
    ASSERT_EQ(serverEntry->textFileId(), newText);
    EXPECT_EQ(QFile::exists(formerRecordingPath), c.stillNamed);
    EXPECT_EQ(QFile::exists(formerTextPath), c.stillNamed);
    EXPECT_TRUE(QFile::exists(*serverEntry->mediaFileURL(newRecording)));
    EXPECT_TRUE(QFile::exists(*MediaEntryData::textFileURL(newText)));
    EXPECT_EQ(spoken->fileId(), newRecording);
  }
}

// The stand-in's "OBJ-1" has a spoken entry "M1" whose text "TXT-1" is still on its way to this device. Until it is
// here, the panel offers no text to edit in its place, and neither a new take nor a tap on the panel's button takes
// the text off the entry: publishing leaves the server's text as it is.
TEST_F(ObjectDataPublishTest, AnEntrysTextNotHereYetStaysTheServersThroughATakeAndPublishing) {
  // A download of the text, whenever the scheduler starts one, stays on its way.
  dropAcks({"getTextData"});
  useToneAsAudioInput(home.filePath("input.wav"));
  const auto object = editedCopy("Fountain at dusk");
  const auto spoken = std::dynamic_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry("M1"));
  ASSERT_TRUE(spoken);
  ASSERT_EQ(spoken->textFileId(), "TXT-1");
  ASSERT_FALSE(QFile::exists(*MediaEntryData::textFileURL("TXT-1")));
  open(object);
  const auto heldEntry = [this] {
    return serverContent("OBJ-1").value("mediaEntries").toObject().value("M1").toObject();
  };
  struct Case {
    const char* name;
    bool recorded;
  };
  for (const Case& c : {Case{"a new take", true}, Case{"a tap on the button", false}}) {
    SCOPED_TRACE(c.name);
    const QString heldRecording = heldEntry().value("fileId").toString();
    const auto entryEditor = openEntry(object, spoken);
    entryEditor->perform(MediaEntryEditorModel::Action::record);
    PlayRecordView& panel = *entryEditor->recordingPanel();
    EXPECT_TRUE(panel.textToSpeechEditView()->isReadOnly());
    EXPECT_EQ(panel.textToSpeechEditView()->placeholderText(), localizedString("recordingTextNotHere", "HomeView"));
    EXPECT_EQ(panel.recordingHintLabel()->text(), localizedString("recordingHintTextNotHere", "HomeView"));
    Screenshots::saveAtPhoneSizes(window, "MediaEntryEditor", "text-not-here");
    if (c.recorded) {
      ASSERT_NO_FATAL_FAILURE(recordWithPanel(panel, PlayRecordViewModel::mainEntryMaxDuration));
    } else {
      QTest::mouseClick(panel.createButton(), Qt::LeftButton);
      drainMainQueue();
    }
    EXPECT_EQ(spoken->textFileId(), "TXT-1");
    navigation->popViewController(false);
    // Something to publish in every case, the tap's included.
    object->setTagValue("Description", QString("Fountain after ") + c.name);
    EXPECT_EQ(publishAndAnswer(c.name), localizedString("publishSent", "ObjectDataView"));

    const QJsonObject held = heldEntry();
    EXPECT_EQ(held.value("textFileId").toString(), "TXT-1") << server->errorOutput().right(1000).toStdString();
    EXPECT_EQ(held.value("fileId").toString() != heldRecording, c.recorded) << "a take goes out as the new recording";
  }
}

}  // namespace object_data_publish_test
