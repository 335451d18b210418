#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/AcquisitionInfo.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/DataRequestFixture.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectEditorFixture.h"
#include "ui/objecteditor/ObjectTabBarController.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>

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
    DataRequestFixture::SetUp();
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
    return waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 15s);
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
    const auto entryEditor = MediaEntryDataViewController::create();
    entryEditor->setObjectData(object);
    entryEditor->setEditedData({spoken});
    navigation->pushViewController(entryEditor, false);
    drainMainQueue();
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
    ASSERT_NO_FATAL_FAILURE(publish(c.name));
    const auto notice = currentAlert();
    ASSERT_TRUE(notice);
    notice->tapAction(0);
    ASSERT_TRUE(allAnswered());

    const QJsonObject held = heldEntry();
    EXPECT_EQ(held.value("textFileId").toString(), "TXT-1") << server->errorOutput().right(1000).toStdString();
    EXPECT_EQ(held.value("fileId").toString() != heldRecording, c.recorded) << "a take goes out as the new recording";
  }
}

}  // namespace object_data_publish_test
