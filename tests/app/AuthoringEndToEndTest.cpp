#include "app/AppStartup.h"
#include "app/FirstStartVisitor.h"
#include "app/HomeScreens.h"
#include "app/ScopedEnvironment.h"

#include "core/AlertQueue.h"
#include "core/FileStore.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/ChangeScope.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFiles.h"
#include "playback/AudioDataManager.h"
#include "platform/ui/Animations.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "playback/MainPreviewManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/ServerCommunicationManager.h"
#include "sensing/TestPictures.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/activators/ActivatorDataViewController.h"
#include "ui/activators/ActivatorListModel.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/components/HeaderView.h"
#include "ui/components/ImageEditViewController.h"
#include "ui/components/ImagePicker.h"
#include "ui/components/PlayRecordView.h"
#include "ui/components/PlayRecordViewModel.h"
#include "ui/medialist/MediaListModel.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/MediaEntryDataViewController.h"
#include "ui/objecteditor/ObjectDataTabModel.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/GeneralSettingsViewController.h"
#include "ui/settings/SettingsTabBarController.h"
#include "ui/tageditor/TagTableFields.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace authoring_end_to_end_test {

using namespace std::chrono_literals;
using namespace UserGestures;
using namespace HomeScreens;

namespace {

using Section = TaggableDataTableDataSource::TableSection;

const QDir demoFolder(sourcePath(QStringLiteral("demo")));

// A frame of the tour's last harbour step with the harbour painted over by the bare wall beside it, and a
// picture that no demo object knows hung in the middle: what a curator points the camera at for a new piece.
QImage frameWithANewPicture() {
  QImage frame = QImage(demoFolder.filePath("tour/frames/0017.jpg")).convertToFormat(QImage::Format_RGB32);
  if (frame.isNull()) return frame;
  const int half = frame.width() / 2;
  QPainter painter(&frame);
  painter.drawImage(QRect(0, 0, half, frame.height()),
                    frame.copy(half, 0, frame.width() - half, frame.height()).mirrored(true, false));
  const QImage picture = TestPictures::picture(4711).scaled(440, 440);
  painter.fillRect(QRect(QPoint(frame.width() / 2 - 232, frame.height() * 45 / 100 - 232), QSize(464, 464)),
                   QColor(70, 45, 30));
  painter.drawImage(QPoint(frame.width() / 2 - 220, frame.height() * 45 / 100 - 220), picture);
  return frame;
}

// The tour's sensor script cut to its first moment, at the wall of the harbour: the curator, and later the visitor,
// stand there however long each step takes, so the new piece's picture stays among those searched near by.
bool writeStandingScript(const QString& path) {
  QFile tour(demoFolder.filePath("tour/sensors.jsonl"));
  QFile standing(path);
  if (!tour.open(QIODevice::ReadOnly) || !standing.open(QIODevice::WriteOnly)) return false;
  while (!tour.atEnd()) {
    const QByteArray line = tour.readLine();
    if (QJsonDocument::fromJson(line).object()["t"].toDouble() == 0) standing.write(line);
  }
  return standing.size() > 0;
}

// Answers the alert on screen with the action of that title.
void answer(const QString& title) {
  drainMainQueue();
  const auto alert = std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
  ASSERT_TRUE(alert) << "no alert for " << title.toStdString();
  QStringList titles;
  for (const auto& action : alert->actions()) titles.append(action->title());
  ASSERT_TRUE(titles.contains(title)) << titles.join(", ").toStdString();
  alert->tapAction(static_cast<size_t>(titles.indexOf(title)));
  drainMainQueue();
}


// Opens the per-language rows of the editor's data tab and types the titles of the device's languages.
void typeTitles(QWidget& window, ObjectDataViewController& dataTab, const std::map<QString, QString>& titles) {
  const auto& languages = SettingsManager::shared()->languages();
  TaggableDataTableView& tags = *dataTab.tagTable();
  const auto& shown = dataTab.taggableDataSource()->displayedSections();
  const auto perLanguage = std::find(shown.begin(), shown.end(), Section::multiLangDescriptionSection);
  ASSERT_NE(perLanguage, shown.end());
  tapRow(tags, {static_cast<int>(perLanguage - shown.begin()), 0});
  for (size_t index = 0; index < languages.size(); ++index) {
    const auto title = titles.find(languages[index].id);
    if (title == titles.end()) continue;
    SCOPED_TRACE(title->first.toStdString());
    QLineEdit* field =
        tagField(tags, *dataTab.taggableDataSource(), Section::multiLangDescriptionSection, int(index) + 1);
    ASSERT_NE(field, nullptr);
    typeInto(window, field, title->second);
  }
}

// The publish button of the editor's data tab, a comment, and every message answered by the stand-in.
void publishFromEditor(QWidget& window, ObjectTabBarController& editor, NavigationBar& bar, const QString& comment,
                       const QString& picture = {}, const QString& sentPicture = {}) {
  editor.tabButtons().at(ObjectTabBarController::dataTab)->click();
  drainMainQueue();
  const auto dataTab = std::dynamic_pointer_cast<ObjectDataViewController>(editor.selectedViewController());
  ASSERT_TRUE(dataTab);
  const auto& barButtons = dataTab->shownBarButtons();
  const auto save = std::find(barButtons.begin(), barButtons.end(), ObjectDataTabModel::BarButton::save);
  ASSERT_NE(save, barButtons.end());
  const auto rightButtons = bar.rightButtons();
  ASSERT_EQ(rightButtons.size(), barButtons.size());
  rightButtons.at(static_cast<size_t>(save - barButtons.begin()))->click();
  drainMainQueue();
  ASSERT_NO_FATAL_FAILURE(answerDialog(window, comment, picture));
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 60s));
  // The editor says that the changes went to the server.
  ASSERT_NO_FATAL_FAILURE(answerDialog(window, {}, sentPicture));
}

// A curator at the harbour wall on an empty home, against the stand-in: the scan screen films a frame with a picture
// that no demo object knows, and a second of tone, read over and over, stands in for the microphone.
class CuratorsSurroundings {
 public:
  CuratorsSurroundings(const TemporaryHome& home, const ContentServerProcess& server)
      : _home(home),
        _environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                     {"GUIDE_GEOCODER_URL", QString("http://127.0.0.1:%1/reverse").arg(server.port())},
                     {"GUIDE_CAMERA_SOURCE", home.filePath("frames")},
                     {"GUIDE_SENSOR_SCRIPT", home.filePath("sensors.jsonl")},
                     {"GUIDE_AUDIO_OUTPUT_FILE", home.filePath("spoken.wav")},
                     {"GUIDE_AUDIO_INPUT_FILE", home.filePath("input.wav")},
                     {"LANGUAGE", "en"}} {}

  const QImage& frame() const { return _frame; }

  void prepare() {
    ASSERT_TRUE(QDir(_home.path()).mkpath("frames"));
    ASSERT_FALSE(_frame.isNull());
    ASSERT_TRUE(_frame.save(_home.filePath("frames/0000.png")));
    ASSERT_TRUE(writeStandingScript(_home.filePath("sensors.jsonl")));
    QFile input(_home.filePath("input.wav"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 1.0), 16000, 1));
  }

 private:
  const TemporaryHome& _home;
  const ScopedEnvironment _environment;
  const QImage _frame = frameWithANewPicture();
};

// The application as main starts it, its first start answered, and the curator signed in from the settings; then a
// long press on the scan screen's create button makes a new piece of the next frame and opens its editor.
void openEditorOfANewPiece(AppStartup& startup, const QImage& frame, bool keepPictures,
                           std::shared_ptr<ObjectTabBarController>& editor) {
  startup.start();
  const auto preview = startup.home();
  FirstStartVisitor visitor;
  ASSERT_TRUE(waitUntil([&] {
    visitor.answer();
    return visitor.answered().size() == 2 && preview->scanButton()->isEnabled();
  }, 90s));
  ASSERT_NO_FATAL_FAILURE(signIn(startup.window(), *preview, "curator@example.org", "curator", keepPictures));
  ASSERT_TRUE(waitUntil([] { return SettingsManager::shared()->isObjectCreationAllowed(); }, 30s));

  preview->scanButton()->click();
  const auto scan = std::dynamic_pointer_cast<NewCameraViewController>(preview->presentedViewController());
  ASSERT_TRUE(scan);
  ASSERT_TRUE(waitUntil([&] {
    return scan->createButton()->isVisible() && scan->previewView()->frame().size() == frame.size();
  }, 60s));
  if (keepPictures) Screenshots::saveAtPhoneSizes(startup.window(), "authoring", "03-scan");
  auto* longPress = scan->createButton()->findChild<LongPressDetector*>();
  ASSERT_NE(longPress, nullptr);
  // The finger rests long enough at once.
  longPress->timer().setInterval(0);
  QTest::mousePress(scan->createButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    editor = std::dynamic_pointer_cast<ObjectTabBarController>(topScreen(*preview));
    return editor != nullptr;
  }, 30s));
  if (scan->createButton()) QTest::mouseRelease(scan->createButton(), Qt::LeftButton);
  drainMainQueue();
}

// Presses the panel's create button and holds it until more than a second is recorded.
void holdRecordButton(PlayRecordView& panel, double maxDuration) {
  QTest::mousePress(panel.createButton(), Qt::LeftButton);
  panel.longPressDetector()->timer().stop();
  emit panel.longPressDetector()->longPressed(QPoint());
  ASSERT_TRUE(waitUntil([&] { return panel.model()->progress() * maxDuration > 1.2; }, 30s));
}

// Holds the panel's create button down until more than a second is recorded, then lets go.
void recordWithPanel(PlayRecordView& panel, double maxDuration) {
  ASSERT_NO_FATAL_FAILURE(holdRecordButton(panel, maxDuration));
  QTest::mouseRelease(panel.createButton(), Qt::LeftButton);
  drainMainQueue();
}

// The editor's activators tab, and its header's add button pressed.
std::shared_ptr<ActivatorsListViewController> activatorsTab(ObjectTabBarController& editor) {
  editor.tabButtons().at(ObjectTabBarController::activatorsTab)->click();
  drainMainQueue();
  return std::static_pointer_cast<ActivatorsListViewController>(
      editor.viewControllers().at(ObjectTabBarController::activatorsTab));
}

void pressAdd(ActivatorsListViewController& tab) {
  const auto& buttons = tab.headerView()->dataSource();
  const auto add = std::find_if(buttons.begin(), buttons.end(), [](const HeaderView::HeaderButton& button) {
    return button.identifier == ActivatorListModel::identifier(ActivatorListModel::HeaderAction::add);
  });
  ASSERT_NE(add, buttons.end());
  tab.headerView()->selectItem(static_cast<int>(add - buttons.begin()));
  drainMainQueue();
}

// The entry's or activator's editor goes back to the object editor with the bar's back button.
void backToTheEditor(PreviewViewController& preview, const std::shared_ptr<ObjectTabBarController>& editor) {
  ASSERT_NE(topScreen(preview), editor);
  preview.navigationController()->navigationBar()->backButton()->click();
  drainMainQueue();
  ASSERT_EQ(topScreen(preview), editor);
}

// A curator's session against the stand-in, on an empty home at the harbour wall, with the application as main
// starts it.
class AuthoringEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
    ASSERT_NO_FATAL_FAILURE(surroundings.prepare());
  }

  // Launches, signs the curator in and opens the editor of a new piece made from the scan screen's frame.
  void openEditor(bool keepPictures) {
    startup = std::make_unique<AppStartup>(std::make_shared<AppServices>());
    ASSERT_NO_FATAL_FAILURE(openEditorOfANewPiece(*startup, surroundings.frame(), keepPictures, editor));
  }

  // Closes the guide and lets go of its screens and instances, as its end does.
  void endGuide(std::shared_ptr<PreviewViewController>* preview = nullptr) {
    startup->window().close();
    drainMainQueue();
    if (preview) preview->reset();
    editor.reset();
    startup.reset();
    SharedInstances::resetAll();
  }

  TemporaryHome home;
  ContentServerProcess server{QStringList{"--ping-interval-ms", "500"}};
  CuratorsSurroundings surroundings{home, server};
  const Animations::Disabled noAnimations;
  std::unique_ptr<AppStartup> startup;
  std::shared_ptr<ObjectTabBarController> editor;
};

}  // namespace

// A curator authors a new piece of the museum on the demo content with the application as main starts it,
// on an empty home against the stand-in, pressing what a person presses: signed in from the settings, the
// piece made from the scan screen's frame, titled, given a recording, a picture, a link, a code and a place,
// and published. It outlives a restart; from the own objects a clone, an edit and the clone's removal are
// published; and the demo guest's first start recognises the piece and speaks its recording.
TEST_F(AuthoringEndToEndTest, TheCuratorAuthorsAndPublishesANewPieceThatOutlivesARestart) {
  ASSERT_NO_FATAL_FAILURE(openEditor(true));
  std::shared_ptr<PreviewViewController> preview = startup->home();
  const auto created = std::dynamic_pointer_cast<ObjectLocalData>(
      WorldLocalData::shared()->findObject(preview->objectData()->objectId()));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->activatorIds().size(), 1u) << "the picture of the frame";
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "04-editor");

  // The title in English and in German, in the data tab's rows per language.
  const auto dataTab = std::dynamic_pointer_cast<ObjectDataViewController>(editor->selectedViewController());
  ASSERT_TRUE(dataTab);
  // The device speaks English and German. Qt reads the device's languages once a process, so an earlier test of
  // this program may have fixed them already: they are set here as the device would give them.
  SettingsManager::shared()->setPreferredLanguageTags({"en-GB", "de-DE"});
  const std::map<QString, QString> titles{{"en", "Still Life with Lemons"}, {"de", "Stillleben mit Zitronen"}};
  ASSERT_NO_FATAL_FAILURE(typeTitles(startup->window(), *dataTab, titles));
  for (const auto& [language, title] : titles) EXPECT_EQ(created->tagValue("Description_" + language), title);
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "05-titles");

  // The media tab: a spoken entry recorded from the input file, a picture from a file, a link.
  editor->tabButtons().at(ObjectTabBarController::mediaTab)->click();
  drainMainQueue();
  auto& media = *std::static_pointer_cast<MediaContainerViewController>(
      editor->viewControllers().at(ObjectTabBarController::mediaTab));
  const auto entries = [&] { return created->mediaContainer()->mediaEntryTable().size(); };
  const auto backToTheTab = [&] { backToTheEditor(*preview, editor); };
  const size_t before = entries();
  media.press(MediaListModel::HeaderButton::addEntry);
  answer("Recording");
  recordWithPanel(*media.recordingPanel(), PlayRecordViewModel::mainEntryMaxDuration);
  ASSERT_EQ(entries(), before + 1);
  const auto recordingEditor = std::dynamic_pointer_cast<MediaEntryDataViewController>(topScreen(*preview));
  ASSERT_TRUE(recordingEditor);
  const QString recordedFileId = recordingEditor->editedData().front()->fileId();
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "06-recorded");
  backToTheTab();

  const QString pictureFile = home.filePath("lemons.png");
  ASSERT_TRUE(TestPictures::picture(815).save(pictureFile));
  media.press(MediaListModel::HeaderButton::addEntry);
  answer("Picture");
  media.imagePicker()->chooseFile = [pictureFile] { return pictureFile; };
  answer("Choose a picture");
  const auto framing = std::dynamic_pointer_cast<ImageEditViewController>(media.presentedViewController());
  ASSERT_TRUE(framing);
  framing->chooseButton()->click();
  drainMainQueue();
  ASSERT_EQ(entries(), before + 2);
  const auto pictureEditor = std::dynamic_pointer_cast<MediaEntryDataViewController>(topScreen(*preview));
  ASSERT_TRUE(pictureEditor);
  const QString pictureFileId = pictureEditor->editedData().front()->fileId();
  backToTheTab();

  media.press(MediaListModel::HeaderButton::addEntry);
  answer("Web link");
  const auto linkEditor = std::dynamic_pointer_cast<MediaEntryDataViewController>(topScreen(*preview));
  ASSERT_TRUE(linkEditor);
  const auto link = linkEditor->editedData().front();
  QLineEdit* address = tagField(*linkEditor->tagTable(), *linkEditor->taggableDataSource(), Section::webLinkSection);
  ASSERT_NE(address, nullptr);
  typeInto(startup->window(), address, "https://example.org/still-life");
  EXPECT_EQ(link->tagValue("LinkUrl"), "https://example.org/still-life");
  QLineEdit* linkTitle =
      tagField(*linkEditor->tagTable(), *linkEditor->taggableDataSource(), Section::descriptionSection);
  ASSERT_NE(linkTitle, nullptr);
  typeInto(startup->window(), linkTitle, "About the painting");
  EXPECT_EQ(link->tagValue("Description"), "About the painting");
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "07-link");
  backToTheTab();
  ASSERT_EQ(entries(), before + 3);

  // The activators tab: a printed code, typed in, and a place where the curator stands.
  const auto activators = activatorsTab(*editor);
  const size_t activatorsBefore = created->activators().size();
  ASSERT_NO_FATAL_FAILURE(pressAdd(*activators));
  answer("A code");
  const auto codeEditor = std::dynamic_pointer_cast<ActivatorDataViewController>(topScreen(*preview));
  ASSERT_TRUE(codeEditor);
  const auto code = codeEditor->editedData().front();
  QLineEdit* codeField = tagField(*codeEditor->tagTable(), *codeEditor->taggableDataSource(), Section::foreignCodeSection);
  ASSERT_NE(codeField, nullptr);
  typeInto(startup->window(), codeField, "CITY-MUSEUM-LEMONS");
  EXPECT_EQ(code->tagValue(ActivatorData::foreignCodeKey), "CITY-MUSEUM-LEMONS");
  backToTheTab();
  ASSERT_NO_FATAL_FAILURE(pressAdd(*activators));
  answer("A place");
  const auto placeEditor = std::dynamic_pointer_cast<ActivatorDataViewController>(topScreen(*preview));
  ASSERT_TRUE(placeEditor);
  const auto place = placeEditor->editedData().front();
  EXPECT_TRUE(place->tagValue(ActivatorData::objectCoordsKey).has_value()) << "where the device stands";
  EXPECT_TRUE(waitUntil([&] { return !placeEditor->taggableDataSource()->locationName().startsWith('('); }, 30s))
      << "the place is named once the stand-in has answered";
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "08-place");
  backToTheTab();
  ASSERT_EQ(created->activators().size(), activatorsBefore + 2);
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "09-activators");

  // Publishing: the data tab's publish button, a comment in the alert, and the stand-in holds the piece.
  ASSERT_NO_FATAL_FAILURE(publishFromEditor(startup->window(), *editor, *preview->navigationController()->navigationBar(),
                                            "A new still life in the gallery", "10-publish", "11-published"));
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(created), 0) << server.errorOutput().right(2000).toStdString();

  const auto [stored, storedFiles] = server.content(created->objectId());
  const QJsonObject storedTags = stored["tags"].toObject();
  for (const auto& [language, title] : titles) EXPECT_EQ(storedTags["Description_" + language].toString(), title);
  EXPECT_EQ(stored["mediaEntries"].toObject().size(), 3);
  EXPECT_EQ(stored["activators"].toObject().size(), 3);
  for (const auto& [mediaId, entry] : created->mediaContainer()->mediaEntryTable()) {
    SCOPED_TRACE(mediaId.toStdString());
    const QString fileId = entry->fileId();
    if (fileId.isEmpty()) continue;
    const bool held = storedFiles["recordings"].toArray().contains(fileId) ||
                      storedFiles["mediaPictures"].toArray().contains(fileId);
    EXPECT_TRUE(held) << QJsonDocument(storedFiles).toJson().toStdString();
  }

  EXPECT_TRUE(server.errorOutput().contains("Change addNew path= params=object:" + created->objectId() + ": Ok"));

  // The application ends as on quitting and starts again on the same home: the piece is all there, published.
  const QString objectId = created->objectId();
  std::map<QString, QString> fileIds;
  for (const auto& [mediaId, entry] : created->mediaContainer()->mediaEntryTable()) fileIds[mediaId] = entry->fileId();
  emit startup->lifecycle().willTerminate();
  endGuide(&preview);
  startup = std::make_unique<AppStartup>(std::make_shared<AppServices>());
  startup->start();
  preview = startup->home();
  ASSERT_TRUE(waitUntil([&] { return SettingsManager::shared()->isObjectCreationAllowed(); }, 30s))
      << "the curator is still signed in";
  const auto again = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  ASSERT_TRUE(again);
  for (const auto& [language, title] : titles) EXPECT_EQ(again->tagValue("Description_" + language), title);
  EXPECT_EQ(again->activators().size(), 3u);
  std::map<QString, QString> fileIdsAgain;
  for (const auto& [mediaId, entry] : again->mediaContainer()->mediaEntryTable()) fileIdsAgain[mediaId] = entry->fileId();
  EXPECT_EQ(fileIdsAgain, fileIds);
  EXPECT_TRUE(QFile::exists(*AudioDataManager::recordingFileUrl(recordedFileId)));
  EXPECT_TRUE(QFile::exists(*MediaEntryData::avatarImageFileURL(pictureFileId)));
  EXPECT_FALSE(again->hasChangesToCommit(ChangeScope::all, false)) << "published, nothing left to send";
  EXPECT_TRUE(waitUntil([&] { return ServerCommunicationManager::shared()->connectionApproved(); }, 30s));
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(again), 0);
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "12-restarted");
  std::vector<QString> sightIds;
  for (const auto& [activatorId, activator] : again->activators()) {
    if (activator->tagValue(ActivatorData::activatorTypeKey) == "sight") sightIds.push_back(activatorId);
  }
  ASSERT_EQ(sightIds.size(), 1u) << "the picture of the frame";

  // The own objects, the home's history: the piece is listed; a clone of it is published, the piece is edited
  // and published again from its row, and the clone is removed and its removal published.
  QToolButton* history = buttonTitled(preview->view(), localizedString("historyTab", "HomeView"));
  ASSERT_NE(history, nullptr);
  history->click();
  drainMainQueue();
  const auto historyStack = std::dynamic_pointer_cast<NavigationController>(preview->presentedViewController());
  ASSERT_TRUE(historyStack);
  const auto ownObjects = std::dynamic_pointer_cast<WorldDataViewController>(historyStack->topViewController());
  ASSERT_TRUE(ownObjects);
  auto& list = *static_cast<ObjectsListView*>(ownObjects->tabView(WorldDataViewController::TabIndex::objects));
  const auto openedEditor = [&] {
    std::shared_ptr<ObjectTabBarController> opened;
    EXPECT_TRUE(waitUntil([&] {
      return (opened = std::dynamic_pointer_cast<ObjectTabBarController>(historyStack->topViewController())) != nullptr;
    }, 30s));
    return opened;
  };
  const auto backToTheList = [&] {
    historyStack->navigationBar()->backButton()->click();
    drainMainQueue();
    ASSERT_EQ(historyStack->topViewController(), ownObjects);
  };
  const auto tagsOnServer = [&](const QString& id) { return server.content(id).first["tags"].toObject(); };
  ASSERT_TRUE(list.model()->objectIds().contains(objectId)) << "the piece is listed";
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "13-own-objects");

  ASSERT_NO_FATAL_FAILURE(swipeAction(list, objectId, 80, "Clone"));
  const auto cloneEditor = openedEditor();
  ASSERT_TRUE(cloneEditor);
  const auto clone = ownObjects->objectData();
  ASSERT_TRUE(clone);
  ASSERT_NE(clone->objectId(), objectId);
  ASSERT_NO_FATAL_FAILURE(
      publishFromEditor(startup->window(), *cloneEditor, *historyStack->navigationBar(), "A copy for the school tour"));
  EXPECT_EQ(tagsOnServer(clone->objectId())["Description"].toString(), *clone->tagValue("Description"))
      << server.errorOutput().right(2000).toStdString();
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "14-clone");
  ASSERT_NO_FATAL_FAILURE(backToTheList());

  ASSERT_NO_FATAL_FAILURE(swipeAction(list, objectId, 80, "Edit"));
  const auto pieceEditor = openedEditor();
  ASSERT_TRUE(pieceEditor);
  ASSERT_EQ(ownObjects->objectData(), again);
  const auto pieceData = std::dynamic_pointer_cast<ObjectDataViewController>(pieceEditor->selectedViewController());
  ASSERT_TRUE(pieceData);
  const std::map<QString, QString> newTitle{{"en", "Still Life with Lemons and a Jug"}};
  ASSERT_NO_FATAL_FAILURE(typeTitles(startup->window(), *pieceData, newTitle));
  ASSERT_NO_FATAL_FAILURE(backToTheList());
  ASSERT_NO_FATAL_FAILURE(swipeAction(list, objectId, 80, "Publish"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(startup->window(), "The jug is named too", "15-publish-edit"));
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 60s));
  EXPECT_EQ(tagsOnServer(objectId)["Description_en"].toString(), newTitle.at("en"));
  EXPECT_EQ(tagsOnServer(objectId)["Description_de"].toString(), titles.at("de")) << "the other language is kept";

  ASSERT_NO_FATAL_FAILURE(swipeAction(list, clone->objectId(), -80, "Remove"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(startup->window()));
  EXPECT_TRUE(clone->isToBeDeleted());
  ASSERT_NO_FATAL_FAILURE(swipeAction(list, clone->objectId(), 80, "Publish"));
  ASSERT_NO_FATAL_FAILURE(answerDialog(startup->window(), "Not needed after all"));
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 60s));
  EXPECT_TRUE(tagsOnServer(clone->objectId()).isEmpty()) << "the stand-in no longer holds the clone";
  EXPECT_FALSE(tagsOnServer(objectId).isEmpty());
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "16-clone-removed");
  endGuide(&preview);

  // A visitor's first start on another empty home: the new piece arrives, the scan screen recognises its
  // picture in the frame, and the home speaks its recording.
  TemporaryHome visitorHome;
  const QString spoken = visitorHome.filePath("spoken.wav");
  const ScopedEnvironment visitorEnvironment{{"GUIDE_AUDIO_OUTPUT_FILE", spoken}};
  startup = std::make_unique<AppStartup>(std::make_shared<AppServices>());
  startup->start();
  preview = startup->home();
  FirstStartVisitor firstStart;
  ASSERT_TRUE(waitUntil([&] {
    firstStart.answer();
    return firstStart.answered().size() == 2 && preview->scanButton()->isEnabled();
  }, 90s));
  ASSERT_NO_FATAL_FAILURE(signIn(startup->window(), *preview, "guest@example.org", "guest", false));
  EXPECT_FALSE(SettingsManager::shared()->isObjectCreationAllowed()) << "a guest makes nothing";
  ASSERT_TRUE(waitUntil([&] {
    return WorldServerData::shared()->findObject(objectId) &&
           PhysicalObjectsManager::shared()->visualRecoActivatorIds().contains(sightIds.front());
  }, 60s));
  const LogCapture visitorLog;
  preview->scanButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    return !preview->presentedViewController() && preview->objectData() && preview->objectData()->objectId() == objectId;
  }, 60s));
  EXPECT_TRUE(visitorLog.contains("Start pointing at " + objectId)) << "recognised in the frame";
  EXPECT_EQ(preview->objectData()->tagValue("Description_en"), newTitle.at("en")) << "as last published";
  const auto player = preview->dataSource()->mainPlayerSectionData();
  ASSERT_TRUE(player);
  EXPECT_TRUE(waitUntil([&] { return player->playedMainSpeakId().has_value(); }));
  EXPECT_TRUE(waitUntil([&] { return audibleWavSeconds(spoken) > 0.5; }, 30s));
  Screenshots::saveAtPhoneSizes(startup->window(), "authoring", "17-visitor");

  startup->window().close();
  drainMainQueue();
  SharedInstances::resetAll();
}

// The curator types the beacon's number as printed on it, "007", and pastes the piece's code with a blank and a line
// break after it. Both are written as the sensors read them ("7", the code without its blanks), so a visitor's first
// start on another empty home, with the beacon near by and nowhere near the harbour, receives the piece from the
// beacon and opens it when its printed code is scanned.
TEST_F(AuthoringEndToEndTest, ATypedBeaconNumberAndAPastedCodeAreWrittenAsTheSensorsReadThemAndFindThePiece) {
  ASSERT_NO_FATAL_FAILURE(openEditor(false));
  std::shared_ptr<PreviewViewController> preview = startup->home();
  const QString objectId = preview->objectData()->objectId();
  const auto activators = activatorsTab(*editor);
  const auto typedInto = [&](const QString& kind, Section section, const std::function<void(QLineEdit*)>& type) {
    pressAdd(*activators);
    answer(kind);
    const auto activatorEditor = std::dynamic_pointer_cast<ActivatorDataViewController>(topScreen(*preview));
    EXPECT_TRUE(activatorEditor);
    if (!activatorEditor) return std::optional<QString>();
    const auto activator = activatorEditor->editedData().front();
    QLineEdit* field = tagField(*activatorEditor->tagTable(), *activatorEditor->taggableDataSource(), section);
    EXPECT_NE(field, nullptr);
    if (field) type(field);
    backToTheEditor(*preview, editor);
    return activator->tagValue(section == Section::beaconSection ? ActivatorData::beaconIdKey
                                                                 : ActivatorData::foreignCodeKey);
  };
  EXPECT_EQ(typedInto("A beacon", Section::beaconSection,
                      [&](QLineEdit* field) { typeInto(startup->window(), field, "007"); }),
            "7");
  EXPECT_EQ(typedInto("A code", Section::foreignCodeSection,
                      [&](QLineEdit* field) {
                        QGuiApplication::clipboard()->setText("CITY-MUSEUM-JUG \n");
                        field->setFocus();
                        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                        QTest::keyClick(field, Qt::Key_Return);
                        drainMainQueue();
                      }),
            "CITY-MUSEUM-JUG");
  ASSERT_NO_FATAL_FAILURE(publishFromEditor(startup->window(), *editor,
                                            *preview->navigationController()->navigationBar(), "Beacon and code"));
  endGuide(&preview);

  TemporaryHome visitorHome;
  QFile script(visitorHome.filePath("beacon.jsonl"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  for (int tenth = 0; tenth < 1200; tenth += 5) {
    script.write(QString(R"({"t": %1, "beacons": [{"major": 18247, "minor": 7, "rssi": -50, "proximity": 1, )"
                         R"("accuracy": 0.5}]})"
                         "\n")
                     .arg(tenth / 10.0)
                     .toUtf8());
  }
  script.close();
  const ScopedEnvironment visitorEnvironment{{"GUIDE_SENSOR_SCRIPT", script.fileName()}};
  startup = std::make_unique<AppStartup>(std::make_shared<AppServices>());
  startup->start();
  preview = startup->home();
  FirstStartVisitor firstStart;
  EXPECT_TRUE(waitUntil([&] {
    firstStart.answer();
    return WorldServerData::shared()->findObject(objectId) != nullptr;
  }, 60s)) << "the beacon near by brings the piece";
  // A code scanned is acted on once: the visitor has turned the museum's content on first, as the scan button waits for.
  ASSERT_TRUE(waitUntil([&] {
    firstStart.answer();
    return firstStart.answered().size() == 2 && preview->scanButton()->isEnabled();
  }, 60s));
  PhysicalObjectsManager::shared()->handleScannedCode("CITY-MUSEUM-JUG");
  EXPECT_TRUE(waitUntil([&] {
    firstStart.answer();
    return preview->objectData() && preview->objectData()->objectId() == objectId;
  }, 30s)) << "the printed code opens it";

  startup->window().close();
  drainMainQueue();
  SharedInstances::resetAll();
}

// A curator whose computer knows no place adds pictures to a new piece from the activators tab. A bare wall has
// nothing the guide could find again: the camera screen refuses it with words and stays open, and the next aim, at the
// painting, is stored. That picture has no place, nor has the piece: the piece's check says the picture needs one and
// holds the piece back from publishing until the piece has a place, which then serves as the picture's. A visitor
// standing there with a located phone recognises the piece.
TEST(PictureTriggersEndToEndTest, APictureThatCannotBeFoundIsRefusedAndOneWithoutAPlaceTakesItsObjects) {
  TemporaryHome home;
  ContentServerProcess server{QStringList{"--ping-interval-ms", "500"}};
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  ASSERT_TRUE(QDir(home.path()).mkpath("frames"));
  const QString frameFile = home.filePath("frames/0000.png");
  QImage wall = frameWithANewPicture();
  wall.fill(QColor(200, 196, 188));
  ASSERT_TRUE(wall.save(frameFile));
  // A position source that never gets a fix.
  const QString noFixes = home.filePath("no-fixes.nmea");
  ASSERT_TRUE(FileStore::writeAtomically(noFixes, QByteArray()));
  const Animations::Disabled noAnimations;
  std::optional<ScopedEnvironment> environment;
  environment.emplace(
      std::initializer_list<std::pair<const char*, QString>>{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                                             {"GUIDE_GEOCODER_URL", QString()},
                                                             {"GUIDE_CAMERA_SOURCE", home.filePath("frames")},
                                                             {"GUIDE_SENSOR_SCRIPT", QString()},
                                                             {"GUIDE_NMEA_FILE", noFixes},
                                                             {"GUIDE_AUDIO_OUTPUT_FILE", home.filePath("spoken.wav")},
                                                             {"LANGUAGE", "en"}});
  QString objectId;
  QString sightId;
  {
    auto startup = std::make_unique<AppStartup>(std::make_shared<AppServices>());
    startup->start();
    auto preview = startup->home();
    FirstStartVisitor visitor;
    ASSERT_TRUE(waitUntil(
        [&] {
          visitor.answer();
          return visitor.answered().size() == 2 && preview->scanButton()->isEnabled();
        },
        90s));
    ASSERT_NO_FATAL_FAILURE(signIn(startup->window(), *preview, "curator@example.org", "curator", false));
    ASSERT_TRUE(waitUntil([] { return SettingsManager::shared()->isObjectCreationAllowed(); }, 30s));
    ASSERT_FALSE(DevicePositionManager::shared()->lastCameraView()->location) << "a computer that knows no place";
    const auto piece = PhysicalObjectsManager::shared()->createOwnObject(
        ObjectData::ObjectClass::undefined, *SettingsManager::shared()->userData()->userId());
    ASSERT_TRUE(piece);
    piece->setTagValue("Description", "Still Life with Lemons");
    preview->openObjectEditor(piece);
    drainMainQueue();
    const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(topScreen(*preview));
    ASSERT_TRUE(editor);
    editor->tabButtons().at(ObjectTabBarController::activatorsTab)->click();
    drainMainQueue();
    const auto activatorsTab = std::static_pointer_cast<ActivatorsListViewController>(
        editor->viewControllers().at(ObjectTabBarController::activatorsTab));
    const auto& buttons = activatorsTab->headerView()->dataSource();
    const auto add = std::find_if(buttons.begin(), buttons.end(), [](const HeaderView::HeaderButton& button) {
      return button.identifier == ActivatorListModel::identifier(ActivatorListModel::HeaderAction::add);
    });
    ASSERT_NE(add, buttons.end());
    activatorsTab->headerView()->selectItem(static_cast<int>(add - buttons.begin()));
    drainMainQueue();
    answer("A picture from the camera");
    const auto camera = std::dynamic_pointer_cast<NewCameraViewController>(activatorsTab->presentedViewController());
    ASSERT_TRUE(camera);
    const auto holdCreate = [&] {
      ASSERT_TRUE(waitUntil([&] { return camera->createButton()->isVisible(); }, 30s));
      auto* longPress = camera->createButton()->findChild<LongPressDetector*>();
      ASSERT_NE(longPress, nullptr);
      longPress->timer().setInterval(0);
      QTest::mousePress(camera->createButton(), Qt::LeftButton);
    };

    ASSERT_NO_FATAL_FAILURE(holdCreate());
    const QString refusal = localizedString("pictureTooPlainTitle", "HomeView");
    const auto alertTitle = [] {
      const auto alert = std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
      return alert ? alert->title() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return alertTitle() == refusal || piece->activators().size() > 0; }, 30s));
    EXPECT_EQ(alertTitle(), refusal);
    QTest::mouseRelease(camera->createButton(), Qt::LeftButton);
    EXPECT_TRUE(piece->activators().empty());
    EXPECT_EQ(activatorsTab->presentedViewController(), camera) << "open for another try";
    answer(localizedString("ok", "Localizable"));

    ASSERT_TRUE(frameWithANewPicture().save(frameFile));
    ASSERT_NO_FATAL_FAILURE(holdCreate());
    ASSERT_TRUE(waitUntil([&] { return !activatorsTab->presentedViewController(); }, 30s));
    if (camera->createButton()) QTest::mouseRelease(camera->createButton(), Qt::LeftButton);
    drainMainQueue();
    ASSERT_EQ(piece->activators().size(), 1u);
    sightId = piece->activators().begin()->first;
    // The new picture's editor opens; back to the piece.
    ASSERT_TRUE(std::dynamic_pointer_cast<ActivatorDataViewController>(topScreen(*preview)));
    preview->navigationController()->navigationBar()->backButton()->click();
    drainMainQueue();
    ASSERT_EQ(topScreen(*preview), editor);

    const auto issues = [&] {
      QStringList messages;
      piece->checkConsistency(ChangeScope::all, [&](const auto& issue) { messages.append(issue.message); });
      return messages;
    };
    const auto dataTab = std::dynamic_pointer_cast<ObjectDataViewController>(
        editor->viewControllers().at(ObjectTabBarController::dataTab));
    ASSERT_TRUE(dataTab);
    const auto publishable = [&] {
      const auto& shown = dataTab->shownBarButtons();
      return std::find(shown.begin(), shown.end(), ObjectDataTabModel::BarButton::save) != shown.end();
    };
    editor->tabButtons().at(ObjectTabBarController::dataTab)->click();
    drainMainQueue();
    EXPECT_TRUE(issues().join('\n').contains("taken where the device knew no place"))
        << issues().join('\n').toStdString();
    EXPECT_FALSE(publishable());

    // The piece hangs in the gallery by the harbour wall.
    const QPointF wallPlace(48.13752, 11.575625);
    piece->setTagValue("ObjectCoords",
                       QString("lat:%1,lon:%2,rad:20").arg(wallPlace.x(), 0, 'f', 6).arg(wallPlace.y(), 0, 'f', 6));
    editor->tabButtons().at(ObjectTabBarController::activatorsTab)->click();
    editor->tabButtons().at(ObjectTabBarController::dataTab)->click();
    drainMainQueue();
    EXPECT_TRUE(issues().isEmpty()) << issues().join('\n').toStdString();
    EXPECT_TRUE(publishable());
    ASSERT_NO_FATAL_FAILURE(publishFromEditor(startup->window(), *editor,
                                              *preview->navigationController()->navigationBar(),
                                              "A still life by the harbour wall"));
    EXPECT_EQ(server.content(piece->objectId()).first["activators"].toObject().size(), 1);
    objectId = piece->objectId();
    startup->window().close();
    drainMainQueue();
  }
  environment.reset();
  SharedInstances::resetAll();

  // A visitor at the wall, with a phone that knows where it is, on a fresh home.
  TemporaryHome visitorHome;
  ASSERT_TRUE(QDir(visitorHome.path()).mkpath("frames"));
  ASSERT_TRUE(frameWithANewPicture().save(visitorHome.filePath("frames/0000.png")));
  ASSERT_TRUE(writeStandingScript(visitorHome.filePath("sensors.jsonl")));
  const ScopedEnvironment visitorEnvironment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                             {"GUIDE_GEOCODER_URL", QString()},
                                             {"GUIDE_CAMERA_SOURCE", visitorHome.filePath("frames")},
                                             {"GUIDE_SENSOR_SCRIPT", visitorHome.filePath("sensors.jsonl")},
                                             {"GUIDE_AUDIO_OUTPUT_FILE", visitorHome.filePath("spoken.wav")},
                                             {"LANGUAGE", "en"}};
  auto startup = std::make_unique<AppStartup>(std::make_shared<AppServices>());
  startup->start();
  const auto preview = startup->home();
  FirstStartVisitor firstStart;
  ASSERT_TRUE(waitUntil(
      [&] {
        firstStart.answer();
        return firstStart.answered().size() == 2 && preview->scanButton()->isEnabled() &&
               PhysicalObjectsManager::shared()->visualRecoActivatorIds().contains(sightId);
      },
      90s));
  ASSERT_TRUE(DevicePositionManager::shared()->lastCameraView()->location);
  const LogCapture visitorLog;
  preview->scanButton()->click();
  EXPECT_TRUE(waitUntil([&] { return visitorLog.contains("Start pointing at " + objectId); }, 60s));
  startup->window().close();
  drainMainQueue();
}

// The application ends while the curator still holds the recording panel's button for a new spoken entry: the take
// ends before the last save, so that the object file names it. No file of the take is left that nothing names.
TEST_F(AuthoringEndToEndTest, ATakeBeingRecordedWhenTheApplicationEndsIsNamedByTheSavedObject) {
  ASSERT_NO_FATAL_FAILURE(openEditor(false));
  const QString objectId = startup->home()->objectData()->objectId();
  const auto created = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  ASSERT_TRUE(created);
  const size_t before = created->mediaContainer()->mediaEntryTable().size();
  editor->tabButtons().at(ObjectTabBarController::mediaTab)->click();
  drainMainQueue();
  auto& media = *std::static_pointer_cast<MediaContainerViewController>(
      editor->viewControllers().at(ObjectTabBarController::mediaTab));
  media.press(MediaListModel::HeaderButton::addEntry);
  answer("Recording");
  ASSERT_NO_FATAL_FAILURE(holdRecordButton(*media.recordingPanel(), PlayRecordViewModel::mainEntryMaxDuration));

  // The files as the application leaves them, read before anything else runs: every recording in the data folder is
  // named by an object file, the take by the new entry.
  emit startup->lifecycle().willTerminate();
  const auto storedEntries = [](const QString& objectFile) {
    const QJsonObject stored = QJsonDocument::fromJson(FileStore::read(objectFile).value_or(QByteArray())).object();
    return stored["mediaEntries"].toObject();
  };
  EXPECT_EQ(size_t(storedEntries(*created->filePath()).size()), before + 1) << "the new entry is in the object file";
  QStringList named;
  for (const QString& objectFile : QDir(home.filePath("objects")).entryList({"*.json"}, QDir::Files)) {
    for (const auto& entry : storedEntries(home.filePath("objects/" + objectFile))) {
      if (const QString fileId = entry.toObject()["fileId"].toString(); !fileId.isEmpty())
        named.append(QFileInfo(*AudioDataManager::recordingFileUrl(fileId)).fileName());
    }
  }
  for (const QString& recording : QDir(home.filePath("data")).entryList({"*.m4a"}, QDir::Files))
    EXPECT_TRUE(named.contains(recording)) << recording.toStdString() << " is named by no object file";

  endGuide();
}

}  // namespace authoring_end_to_end_test
