#include "app/AppStartup.h"
#include "app/DemoTourWalk.h"

#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/UserData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioOutput.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/MainPreviewManager.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "app/FirstStartVisitor.h"
#include "app/ScopedEnvironment.h"
#include "app/StillSensorScript.h"
#include "support/ContentServerProcess.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/camera/CameraViewController.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/components/BottomSheetViewController.h"
#include "ui/objects/ObjectsNearByViewController.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/GeneralSettingsViewController.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace app_startup_test {

using namespace std::chrono_literals;

namespace {

const QDir demo(sourcePath(QStringLiteral("demo")));

std::shared_ptr<NewCameraViewController> scanScreen(const PreviewViewController& home) {
  return std::dynamic_pointer_cast<NewCameraViewController>(home.presentedViewController());
}

}  // namespace

// The scan button of the home opens the scan screen over it, which runs the camera until the screen goes:
// when the guide closes it, or when the application ends with it still open.
TEST(AppStartupTest, TheScanScreenRunsTheCameraFromTheScanButtonUntilItIsClosedOrTheApplicationEnds) {
  TemporaryHome home;
  ASSERT_TRUE(QDir(home.path()).mkpath("frames"));
  QImage frame(720, 1280, QImage::Format_RGB32);
  frame.fill(Qt::darkCyan);
  ASSERT_TRUE(frame.save(home.filePath("frames/0000.png")));
  // The guide runs without its server.
  const ScopedEnvironment environment{{"GUIDE_CAMERA_SOURCE", home.filePath("frames")}};

  struct Ending {
    const char* name;
    std::function<void(AppStartup&)> end;
    bool closesTheScreen;
  };
  const std::vector<Ending> endings{
      {"the guide closes it", [](AppStartup& startup) { startup.home()->closeCameraView(); }, true},
      {"the application ends", [](AppStartup& startup) { emit startup.lifecycle().willTerminate(); }, false},
  };
  for (const auto& [ending, end, closesTheScreen] : endings) {
    SCOPED_TRACE(ending);
    AppStartup startup(std::make_shared<AppServices>());
    startup.start();
    const auto& preview = startup.home();
    ASSERT_TRUE(waitUntil([&] { return preview->scanButton()->isEnabled(); }));

    preview->scanButton()->click();
    const auto screen = scanScreen(*preview);
    ASSERT_TRUE(screen);
    const auto camera = CameraManager::shared();
    EXPECT_TRUE(camera->isCameraActive());
    EXPECT_TRUE(waitUntil([&] { return screen->previewView()->frame().size() == frame.size(); }));

    const LogCapture log;
    end(startup);
    EXPECT_TRUE(waitUntil([&] { return !camera->isCameraActive(); }));
    EXPECT_TRUE(log.contains("Camera stopped")) << log.lines().join('\n').toStdString();
    EXPECT_EQ(waitUntil([&] { return !scanScreen(*preview); }, 1s), closesTheScreen);
    startup.window().close();
    drainMainQueue();
    SharedInstances::resetAll();
  }
}

// The application may end at any moment of the scan screen: while it slides in, while it is open and while it
// slides out after a find. Each time every screen goes, and its view goes with it, not before.
TEST(AppStartupTest, TheApplicationEndsWhileTheScanScreenComesStaysOrGoesAndEachScreenOutlivesNoneOfItsWidgets) {
  TemporaryHome home;
  ASSERT_TRUE(QDir(home.path()).mkpath("frames"));
  QImage frame(360, 640, QImage::Format_RGB32);
  frame.fill(Qt::darkCyan);
  ASSERT_TRUE(frame.save(home.filePath("frames/0000.png")));
  const ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", "1"}, {"GUIDE_CAMERA_SOURCE", home.filePath("frames")}};
  ASSERT_TRUE(Animations::areEnabled());

  using ScanScreen = std::shared_ptr<NewCameraViewController>;
  const auto isOpen = [](const ScanScreen& screen) { return waitUntil([&] { return screen->isVisible(); }); };
  const std::vector<std::pair<const char*, std::function<bool(const ScanScreen&)>>> moments{
      {"sliding in", [](const ScanScreen&) { return true; }},
      {"open", isOpen},
      {"sliding out",
       [&](const ScanScreen& screen) {
         if (!isOpen(screen)) return false;
         screen->dismiss(true);
         return true;
       }},
  };
  for (const auto& [moment, reach] : moments) {
    SCOPED_TRACE(moment);
    std::map<QString, std::weak_ptr<ViewController>> screens;
    QStringList viewsGoneFirst;
    {
      AppStartup startup(std::make_shared<AppServices>());
      startup.start();
      const auto& preview = startup.home();
      ASSERT_TRUE(waitUntil([&] { return preview->scanButton()->isEnabled(); }));
      preview->scanButton()->click();
      const ScanScreen screen = scanScreen(*preview);
      ASSERT_TRUE(screen);
      screens = {{"home", preview}, {"scan screen", screen}};
      for (const auto& [name, weak] : screens) {
        QObject::connect(weak.lock()->view(), &QObject::destroyed, [&viewsGoneFirst, name, weak] {
          if (!weak.expired()) viewsGoneFirst.append(name);
        });
      }
      ASSERT_TRUE(reach(screen));
      emit startup.lifecycle().willTerminate();
    }
    EXPECT_TRUE(viewsGoneFirst.isEmpty()) << viewsGoneFirst.join(", ").toStdString();
    for (const auto& [name, weak] : screens) EXPECT_TRUE(weak.expired()) << name.toStdString();
    SharedInstances::resetAll();
  }
}

// The camera screen lies under the own objects that the history button shows, and its objects row leads back
// to them: the application hands the camera screen the own-objects screen it may not name.
TEST(AppStartupTest, TheCameraScreenUnderTheHistoryLeadsBackToTheOwnObjects) {
  TemporaryHome home;
  {
    const Animations::Disabled noAnimations;
    AppStartup startup(std::make_shared<AppServices>());
    startup.start();
    const auto& preview = startup.home();
    ASSERT_TRUE(preview->performSegue(PreviewViewController::historySegue));
    const auto stack = std::dynamic_pointer_cast<NavigationController>(preview->presentedViewController());
    ASSERT_TRUE(stack);
    stack->popViewController(false);
    const auto camera = std::dynamic_pointer_cast<CameraViewController>(stack->topViewController());
    ASSERT_TRUE(camera);
    camera->makeSettingsMenu()->actions()[2]->perform();
    drainMainQueue();
    EXPECT_TRUE(std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController()));
    EXPECT_EQ(stack->viewControllers().size(), 2U);
    startup.window().close();
    drainMainQueue();
  }
  SharedInstances::resetAll();
}

namespace {

QToolButton* historyButton(PreviewViewController& home) {
  for (auto* button : home.view()->findChildren<QToolButton*>()) {
    if (button->text() == localizedString("historyTab", "HomeView")) return button;
  }
  return nullptr;
}

// Taps the button of that title in the alert on the window, once it has come.
void tapAlertButton(QWidget& window, const QString& title) {
  QPushButton* button = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* dialog : window.findChildren<QDialog*>()) {
      if (!dialog->isVisible()) continue;
      for (auto* shown : dialog->findChildren<QPushButton*>()) {
        if (shown->text() == title) button = shown;
      }
    }
    return button != nullptr;
  })) << title.toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
  drainMainQueue();
}

// A drag to the left across the camera screen, as a finger swipes.
void swipeLeft(QWidget* view) {
  const QPoint start(view->width() * 3 / 4, view->height() / 2);
  const QPoint end = start - QPoint(view->width() / 2, 0);
  QTest::mousePress(view, Qt::LeftButton, {}, start);
  QTest::mouseMove(view, end);
  QTest::mouseRelease(view, Qt::LeftButton, {}, end);
  drainMainQueue();
}

}  // namespace

// A tap on one of the own objects opens it on the camera screen below them, however the visitor reached them: the
// home's history button, or the camera screen's objects row or its swipe. The tap takes the own-objects screen off
// the stack from inside its own list; nothing but the application holds that screen, which lives until the tap is
// done and goes then.
TEST(AppStartupTest, ATapOnAnOwnObjectOpensItOnTheCameraScreenHoweverTheOwnObjectsWereReached) {
  const QString userId = QStringLiteral("USER-1");
  using Reach = std::function<void(QWidget& window, CameraViewController&)>;
  const std::vector<std::pair<const char*, Reach>> routes{
      {"the history button", nullptr},
      {"the camera screen's objects row",
       [](QWidget& window, CameraViewController& camera) {
         QTest::mouseClick(camera.settingsButton(), Qt::LeftButton);
         tapAlertButton(window, localizedString("gotoObjectsHistory", "HomeView"));
       }},
      {"the camera screen's swipe", [](QWidget&, CameraViewController& camera) { swipeLeft(camera.view()); }},
  };
  for (const auto& [route, reach] : routes) {
    SCOPED_TRACE(route);
    TemporaryHome home;
    const ScopedEnvironment environment{{"GUIDE_CAMERA_SOURCE", "none"}, {"GUIDE_SENSOR_SCRIPT", stillSensorScript(home)}};
    {
      AppStartup startup(std::make_shared<AppServices>());
      startup.start();
      SettingsManager::shared()->userData()->setUserId(userId);
      // The sketch's group is known and followed, so that the camera screen may present it.
      const auto group = UserGroupServerData::initWithGroupId("G");
      group->setTagValue(UserGroupData::subscribeQuietKey, "true");
      group->setTagValue(UserGroupData::accessibilityKey, "public");
      WorldServerData::shared()->groups()->insert(group);
      const auto sketch = ObjectLocalData::create();
      sketch->setTagValue(ObjectData::userGroupIdTag, "G");
      sketch->setTagValue(TaggableData::creatorIdKey, userId);
      sketch->setTagValue(TaggableData::descriptionKey, "Sketch of the gate");
      sketch->setLastAccessTime(QDateTime::currentDateTimeUtc());
      WorldLocalData::shared()->addObject(sketch);
      const auto& preview = startup.home();
      QToolButton* history = historyButton(*preview);
      ASSERT_NE(history, nullptr);
      QTest::mouseClick(history, Qt::LeftButton);
      const auto stack = std::dynamic_pointer_cast<NavigationController>(preview->presentedViewController());
      ASSERT_TRUE(stack);
      const auto camera = std::dynamic_pointer_cast<CameraViewController>(stack->viewControllers().front());
      ASSERT_TRUE(camera);
      if (reach) {
        ASSERT_TRUE(waitUntil([&] { return stack->topViewController()->isVisible(); }));
        QTest::mouseClick(stack->navigationBar()->backButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return camera->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(reach(startup.window(), *camera));
      }
      std::weak_ptr<WorldDataViewController> objects =
          std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
      ASSERT_FALSE(objects.expired());
      ASSERT_TRUE(waitUntil([&] { return objects.lock()->isVisible(); }));
      TableView* list =
          static_cast<ObjectsListView*>(objects.lock()->tabView(WorldDataViewController::TabIndex::objects))->table();
      ASSERT_EQ(list->numberOfRows(0), 1);

      UserGestures::tapRow(*list, {0, 0});
      EXPECT_TRUE(objects.expired()) << "the own objects go once the tap is done";
      EXPECT_EQ(stack->topViewController(), camera);
      ASSERT_TRUE(camera->selectedObjectInfo());
      EXPECT_EQ(camera->selectedObjectInfo()->objectId, sketch->objectId());
      EXPECT_EQ(preview->presentedViewController(), stack) << "the camera screen stays";
      startup.window().close();
      drainMainQueue();
    }
    SharedInstances::resetAll();
  }
}

// The launch loads what the last run left before the home comes up: the guide opens again on the object shown
// last, and without its server on the root object the server named before.
TEST(AppStartupTest, TheGuideReopensOnTheObjectShownLastElseOfflineOnTheStoredRootObject) {
  const ScopedEnvironment environment{{"GUIDE_CAMERA_SOURCE", "none"}};
  struct Case {
    const char* name;
    std::optional<QString> lastShown;
    QString reopened;
  };
  const std::vector<Case> cases{{"the object shown last", "LAST", "LAST"},
                                {"nothing shown yet: the root object", std::nullopt, "ROOT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryHome home;
    {
      // What an earlier run left behind: the two objects of a group shown without asking, the object shown
      // last and the root object the server named.
      const auto group = UserGroupServerData::initWithGroupId("MUSEUM");
      group->setTagValue(UserGroupData::accessibilityKey, "public");
      group->setTagValue(UserGroupData::subscribeQuietKey, "true");
      group->setTagValue(UserGroupData::accessibilityKey, "public");
      WorldServerData::shared()->groups()->insert(group);
      for (const char* objectId : {"LAST", "ROOT"}) {
        const auto object = ObjectServerData::create(objectId);
        object->setTagValue(ObjectData::userGroupIdTag, "MUSEUM");
        ASSERT_TRUE(object->saveToFile());
      }
      WorldServerData::shared()->save();
      SettingsManager::shared()->setLastShownObjectId(c.lastShown);
      SettingsManager::shared()->save();
      ServerCommunicationManager::shared()->persistentData().rootObjectId = "ROOT";
      ServerCommunicationManager::shared()->savePersistentData();
      DefaultsStore::shared()->synchronize();
      drainMainQueue();
      SharedInstances::resetAll();
    }
    AppStartup startup(std::make_shared<AppServices>());
    startup.start();
    const auto& preview = startup.home();
    EXPECT_TRUE(waitUntil([&] { return preview->objectData() && preview->objectData()->objectId() == c.reopened; }))
        << (preview->objectData() ? preview->objectData()->objectId().toStdString() : "nothing shown");
    startup.window().close();
    drainMainQueue();
    SharedInstances::resetAll();
  }
}

namespace {

struct DemoObject {
  QString objectId;
  QString description;
  QString groupId;
  QStringList sightIds;
  QString code;
};

std::map<QString, DemoObject> demoObjects() {
  std::map<QString, DemoObject> objects;
  const QDir folder(demo.filePath("objects"));
  for (const QString& name : folder.entryList({"*.json"}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object()["object"].toObject();
    DemoObject entry{name.chopped(5), object["tags"]["Description"].toString(),
                     object["tags"]["UserGroupId"].toString(), {}, {}};
    const QJsonObject activators = object["activators"].toObject();
    for (auto activator = activators.begin(); activator != activators.end(); ++activator) {
      const QJsonObject tags = activator.value().toObject()["tags"].toObject();
      if (tags["ActivatorType"] == "sight") entry.sightIds.append(activator.key());
      if (tags["ActivatorType"] == "code") entry.code = tags["ForeignCode"].toString();
    }
    objects.emplace(entry.description, entry);
  }
  return objects;
}

// Latitude and longitude of the script's last location.
QPointF lastLocationOf(const QString& script) {
  QFile file(script);
  QPointF last;
  if (!file.open(QIODevice::ReadOnly)) return last;
  while (!file.atEnd()) {
    const QJsonObject location = QJsonDocument::fromJson(file.readLine()).object()["location"].toObject();
    if (!location.isEmpty()) last = QPointF(location["latitude"].toDouble(), location["longitude"].toDouble());
  }
  return last;
}

double wavSeconds(const QString& path) {
  return double(std::max<qint64>(0, QFileInfo(path).size() - 44)) / 2 / AudioOutput::channelCount /
         AudioOutput::sampleRate;
}

// The place of a demo object, as its "ObjectCoords" give it.
QPointF placeOf(const QString& objectId) {
  QFile file(demo.filePath("objects/" + objectId + ".json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject tags = QJsonDocument::fromJson(file.readAll()).object()["object"].toObject()["tags"].toObject();
  const QString coords = tags["ObjectCoords"].toString();
  QPointF place;
  for (const QString& part : coords.split(',')) {
    if (part.startsWith("lat:")) place.setX(part.mid(4).toDouble());
    if (part.startsWith("lon:")) place.setY(part.mid(4).toDouble());
  }
  return place;
}

}  // namespace

// The guide's main job on the demo content, started as main starts it, on an empty home against the stand-in:
// the home fills itself; walking the tour with the scan button, each picture on the way and the lantern's
// code bring their object onto the home, which speaks its text; the uses reach the server, and so does an
// own object published and then edited.
TEST(AppStartupTest, TheGuideWalksTheDemoTourOnAFreshHome) {
  TemporaryHome home;
  ContentServerProcess server({"--ping-interval-ms", "500"});
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  const QString spoken = home.filePath("spoken.wav");
  const ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                      {"GUIDE_CAMERA_SOURCE", demo.filePath("tour/frames")},
                                      {"GUIDE_SENSOR_SCRIPT", demo.filePath("tour/sensors.jsonl")},
                                      // The run command's pace: on a busy machine a faster pan can pass a
                                      // picture between two searched frames.
                                      {"GUIDE_CAMERA_FRAME_RATE", "4"},
                                      {"GUIDE_AUDIO_OUTPUT_FILE", spoken},
                                      {"LANGUAGE", "en"}};
  const auto objects = demoObjects();
  // By object id, the pieces the walk passes: three pictures and the lantern with its printed code.
  std::map<QString, DemoObject> onTheTour;
  for (const char* name : {"Harbour at Dusk", "Orchard in Spring", "Night Watchman's Lantern", "Roman Mosaic Floor"})
    onTheTour.emplace(objects.at(name).objectId, objects.at(name));
  // The pictures show each screen as it settles, not halfway through a transition.
  const Animations::Disabled noAnimations;
  const LogCapture log;
  AppStartup startup(std::make_shared<AppServices>());
  startup.start();
  const auto& preview = startup.home();

  FirstStartVisitor visitor([&](const QString& key) {
    Screenshots::saveAtPhoneSizes(startup.window(), "tour", QString("00-%1").arg(key == "ok" ? "terms" : "group"));
  });
  const auto answerAlerts = [&] { visitor.answer(); };


  // The home fills: every demo object arrives. Once the visitor's walk has ended in the entrance hall, the
  // recogniser holds the pictures of the tour and the lantern's code is known.
  const QPointF walkEnd = lastLocationOf(demo.filePath("tour/sensors.jsonl"));
  const auto notReady = [&] {
    QStringList missing;
    for (const auto& [description, object] : objects) {
      if (!WorldServerData::shared()->findObject(object.objectId)) missing.append(description);
    }
    const auto location = DevicePositionManager::shared()->lastCameraView()->location;
    if (!location || std::abs(location->latitude - walkEnd.x()) > 1e-6 ||
        std::abs(location->longitude - walkEnd.y()) > 1e-6)
      missing.append("the end of the walk");
    const auto physical = PhysicalObjectsManager::shared();
    for (const auto& [objectId, object] : onTheTour) {
      for (const QString& sightId : object.sightIds) {
        if (!physical->visualRecoActivatorIds().contains(sightId)) missing.append(object.description + " (picture)");
      }
      if (!object.code.isEmpty() && !physical->foreignCodeTarget(PhysicalObjectsManager::foldedCode(object.code)))
        missing.append(object.description + " (code)");
    }
    return missing;
  };
  ASSERT_TRUE(waitUntil([&] {
    answerAlerts();
    return notReady().isEmpty();
  }, 90s)) << notReady().join(", ").toStdString();

  // The walk: the scan screen goes on with the tour where it stopped, until the guide closes it for an object.
  std::vector<QString> presented;
  const auto newlyPresented = [&]() -> std::optional<QString> {
    const auto shown = preview->objectData();
    if (!shown || scanScreen(*preview) || !onTheTour.contains(shown->objectId())) return std::nullopt;
    if (std::find(presented.begin(), presented.end(), shown->objectId()) != presented.end()) return std::nullopt;
    return shown->objectId();
  };
  // The code stays in view for a while, and every press in front of it reads it again: enough presses to walk
  // past it and round the tour once more.
  for (int scan = 0; scan < 60 && presented.size() < onTheTour.size(); ++scan) {
    ASSERT_TRUE(waitUntil([&] { return preview->scanButton()->isEnabled(); }));
    const double spokenBefore = wavSeconds(spoken);
    preview->scanButton()->click();
    const auto screen = scanScreen(*preview);
    ASSERT_TRUE(screen);
    // The scan screen as the press opens it on the tour's frames. A circle lasts only from the search that finds
    // a piece to the screen's close, which follows at once: a picture waiting for it would rarely be taken.
    bool pictured = false;
    const auto pictureTheScan = [&] {
      if (pictured || !scanScreen(*preview) || screen->previewView()->frame().isNull()) return;
      pictured = true;
      // Numbered by the piece the walk comes to, so that the steps follow each other whatever the presses.
      Screenshots::saveAtPhoneSizes(startup.window(), "tour",
                                    QString("%1-scan").arg(presented.size() + 1, 2, 10, QChar('0')));
    };
    std::optional<QString> found;
    ASSERT_TRUE(waitUntil([&] {
      pictureTheScan();
      answerAlerts();
      return (found = newlyPresented()) || !scanScreen(*preview);
    }, 60s));
    // The scan screen closes as the object it found is activated; the home shows it right after.
    if (!found)
      waitUntil([&] { return (found = newlyPresented()) || !MainPreviewManager::shared()->focusedObjectInfo(); });
    if (!found && !(found = newlyPresented())) continue;
    const DemoObject& piece = onTheTour.at(*found);
    SCOPED_TRACE(piece.description.toStdString());
    presented.push_back(*found);

    // Its main text is spoken, into the WAV file. A picture plays it at once; a scanned code only shows its
    // object, and the visitor presses play.
    const auto player = preview->dataSource()->mainPlayerSectionData();
    ASSERT_TRUE(player);
    if (!piece.code.isEmpty()) {
      auto* cell = preview->view()->findChild<ObjectPlayerCell*>();
      ASSERT_TRUE(cell);
      cell->playPauseButton()->click();
    }
    EXPECT_TRUE(waitUntil([&] { return player->playedMainSpeakId().has_value(); }));
    if (player->playedMainSpeakId()) {
      EXPECT_TRUE(preview->objectData()->mediaContainer()->mediaEntry(*player->playedMainSpeakId()));
    }
    EXPECT_TRUE(waitUntil([&] { return audibleWavSeconds(spoken, spokenBefore) > 1.0; }, 30s));
    Screenshots::saveAtPhoneSizes(startup.window(), "tour",
                                  QString("%1-presented").arg(presented.size(), 2, 10, QChar('0')));
  }
  QStringList seen;
  for (const QString& objectId : presented) seen.append(onTheTour.at(objectId).description);
  ASSERT_EQ(presented.size(), onTheTour.size()) << seen.join(", ").toStdString();
  EXPECT_EQ(visitor.answered(), (std::map<QString, int>{{"groupEnabled", 1}, {"ok", 1}}));
  for (const auto& [objectId, object] : onTheTour) {
    const QString pointedAt = object.code.isEmpty() ? objectId : object.code;
    EXPECT_TRUE(log.contains("Start pointing at " + pointedAt)) << object.description.toStdString();
  }

  // Each use reaches the stand-in with the link's periodic report.
  const auto reportedUses = [&] {
    QStringList missing;
    for (const auto& [objectId, object] : onTheTour) {
      if (!server.errorOutput().contains(QString(R"("object:%1":{"counter":)").arg(objectId)))
        missing.append(object.description);
    }
    return missing;
  };
  EXPECT_TRUE(waitUntil([&] { return reportedUses().isEmpty(); }, 60s))
      << reportedUses().join(", ").toStdString() << "\nThe stand-in's log ends:\n"
      << server.errorOutput().right(3000).toStdString();

  // A curator's own object, published and then edited, arrives at the stand-in.
  const QString curatorId = QStringLiteral("fef29eef26c1dcfc91782b34023fa644");
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(curatorId);
  user->setGroupRights(
      {{objects.at("City Museum").groupId, UserData::RightData::initFromIdList("read;create;edit")}});
  const auto own = PhysicalObjectsManager::shared()->createOwnObject(ObjectData::ObjectClass::undefined, curatorId);
  ASSERT_TRUE(own);
  own->setTagValue("Description", "Visitors' bench");
  const auto link = ServerCommunicationManager::shared();
  ASSERT_EQ(link->commitChanges({own}, "New bench"), ServerCommunicationManager::CommitResult::sent);
  ASSERT_TRUE(waitUntil([&] { return link->committingMessages().empty(); }, 30s));
  own->setTagValue("Description", "Visitors' bench by the window");
  ASSERT_EQ(link->commitChanges({own}, "Moved"), ServerCommunicationManager::CommitResult::sent);
  ASSERT_TRUE(waitUntil([&] { return link->committingMessages().empty(); }, 30s));
  const QString output = server.errorOutput();
  EXPECT_TRUE(output.contains("Change addNew path= params=object:" + own->objectId() + ": Ok")) << output.toStdString();
  EXPECT_TRUE(output.contains("Change setTags path=object:" + own->objectId() + " params=: Ok")) << output.toStdString();
  EXPECT_FALSE(own->hasChangesToCommit(ChangeScope::all, false));
}

// A visitor's first scan on a fresh home, against the stand-in as the run command starts it (its own keep-alive, not
// a quick one): once the pictures of the pieces on the tour are on the device, the scan screen looks for them, with the
// tour's sensors and on a machine without any location source, which searches by sight alone. The tour's frames begin
// at the harbour, so a first scan that cannot see the pictures yet walks past them to the lantern's code.
// The tour's frames go by in real time from the first press on. The built-in visitor presses Scan only once the guide
// searches for every picture of the tour, however late a busy machine has learnt them, so that the first pieces are
// not passed unsearched.
TEST(AppStartupTest, TheBuiltInVisitorPressesScanOnceEveryPictureIsSearchedFor) {
  TemporaryHome home;
  ContentServerProcess server;
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  const ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                      {"GUIDE_CAMERA_SOURCE", demo.filePath("tour/frames")},
                                      {"GUIDE_SENSOR_SCRIPT", demo.filePath("tour/sensors.jsonl")},
                                      {"GUIDE_GEOCODER_URL", QString()},
                                      {"GUIDE_AUDIO_OUTPUT_FILE", home.filePath("spoken.wav")},
                                      {"LANGUAGE", "en"}};
  QStringList sightIds;
  for (const auto& [name, object] : demoObjects()) sightIds += object.sightIds;
  const Animations::Disabled noAnimations;
  AppStartup startup(std::make_shared<AppServices>());
  startup.start();
  // Looked at as the press is told, on the main thread; the lines of other threads are let pass untouched.
  std::optional<QStringList> unsearchedAtThePress;
  QStringList told;
  Log::setSink([&](const QString& line) {
    if (!line.startsWith("Demo walk: ") || !MainQueue::isMainThread()) return;
    told << line;
    if (line != "Demo walk: Scan pressed" || unsearchedAtThePress) return;
    const auto searched = PhysicalObjectsManager::shared()->visualRecoActivatorIds();
    unsearchedAtThePress = QStringList();
    for (const QString& sightId : sightIds) {
      if (!searched.contains(sightId)) unsearchedAtThePress->append(sightId);
    }
  });
  DemoTourWalk walk(startup.home());
  ASSERT_TRUE(waitUntil([&] { return unsearchedAtThePress.has_value(); }, 120s)) << told.join('\n').toStdString();
  EXPECT_TRUE(unsearchedAtThePress->isEmpty()) << "not searched for: " << unsearchedAtThePress->join(", ").toStdString();
  Log::setSink({});
  startup.window().close();
  drainMainQueue();
  SharedInstances::resetAll();
}

TEST(AppStartupTest, TheFirstScanRecognisesAPictureOnceItIsOnTheDeviceWithOrWithoutALocation) {
  struct Case {
    const char* name;
    QString sensorScript;
  };
  const std::vector<Case> cases{{"the tour's sensors", demo.filePath("tour/sensors.jsonl")},
                                {"no location source", QString()}};
  const auto objects = demoObjects();
  std::map<QString, QString> pictureHolders;
  for (const char* name : {"Harbour at Dusk", "Orchard in Spring", "Roman Mosaic Floor"}) {
    for (const QString& sightId : objects.at(name).sightIds) pictureHolders.emplace(sightId, objects.at(name).objectId);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryHome home;
    ContentServerProcess server;
    ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
    const ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                        {"GUIDE_CAMERA_SOURCE", demo.filePath("tour/frames")},
                                        {"GUIDE_SENSOR_SCRIPT", c.sensorScript},
                                        {"GUIDE_CAMERA_FRAME_RATE", "4"},
                                        {"GUIDE_GEOCODER_URL", QString()},
                                        {"GUIDE_AUDIO_OUTPUT_FILE", home.filePath("spoken.wav")},
                                        {"LANGUAGE", "en"}};
    const Animations::Disabled noAnimations;
    const LogCapture log;
    AppStartup startup(std::make_shared<AppServices>());
    startup.start();
    const auto& preview = startup.home();
    FirstStartVisitor visitor;
    const auto picturesOnTheDevice = [&] {
      return std::all_of(pictureHolders.begin(), pictureHolders.end(),
                         [](const auto& holder) { return QFile::exists(*ActivatorData::sightImageURL(holder.first)); });
    };
    // The tour's frames go on in real time: on a busy machine they would pass the pictures before their models are
    // built, so the scan starts once the builders have answered.
    const auto picturesSearchedFor = [&] {
      const auto manager = SharedInstance<PhysicalObjectsManager>::existing();
      return manager && std::all_of(pictureHolders.begin(), pictureHolders.end(), [&](const auto& holder) {
               return manager->visualRecoActivatorIds().contains(holder.first);
             });
    };
    ASSERT_TRUE(waitUntil([&] {
      visitor.answer();
      return picturesOnTheDevice() && picturesSearchedFor() && preview->scanButton()->isEnabled() &&
             !preview->presentedViewController();
    }, 90s));

    preview->scanButton()->click();
    ASSERT_TRUE(scanScreen(*preview));
    ASSERT_TRUE(waitUntil([&] { return !scanScreen(*preview); }, 60s));
    QStringList pointedAt;
    for (const QString& line : log.lines()) {
      if (line.startsWith("Start pointing at ")) pointedAt.append(line.mid(18));
    }
    ASSERT_FALSE(pointedAt.isEmpty());
    EXPECT_TRUE(std::any_of(pictureHolders.begin(), pictureHolders.end(),
                            [&](const auto& holder) { return holder.second == pointedAt.first(); }))
        << "first found: " << pointedAt.first().toStdString();
    if (c.sensorScript.isEmpty()) {
      EXPECT_FALSE(DevicePositionManager::shared()->lastCameraView()->location) << "a machine with a location source";
    }
    startup.window().close();
    drainMainQueue();
    SharedInstances::resetAll();
  }
}

namespace {

// A sensor script at the path that stands at the place, facing east; the path, or nothing when it cannot be written.
QString standingAt(const QString& script, QPointF place) {
  QFile file(script);
  if (place.isNull() || !file.open(QIODevice::WriteOnly)) return {};
  file.write(QString(R"({"t": 0.0, "location": {"latitude": %1, "longitude": %2, "altitude": 520.0, )"
                     R"("horizontalAccuracy": 5.0, "verticalAccuracy": 3.0}})"
                     "\n"
                     R"({"t": 0.0, "heading": {"trueHeading": 90.0, "headingAccuracy": 10.0}})"
                     "\n")
                 .arg(place.x(), 0, 'f', 6)
                 .arg(place.y(), 0, 'f', 6)
                 .toUtf8());
  return script;
}

// A first start on a fresh home against the stand-in with the demo content, standing in the museum's courtyard,
// without a camera, the guide's sound going into a file.
struct CourtyardVisit {
  TemporaryHome home;
  ContentServerProcess server{QStringList{"--ping-interval-ms", "500"}};
  std::map<QString, DemoObject> objects = demoObjects();
  DemoObject courtyard = objects.at("Courtyard Fountain");
  QString script = standingAt(home.filePath("courtyard.jsonl"), placeOf(courtyard.objectId));
  ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                {"GUIDE_CAMERA_SOURCE", "none"},
                                {"GUIDE_SENSOR_SCRIPT", script},
                                {"GUIDE_AUDIO_OUTPUT_FILE", home.filePath("spoken.wav")},
                                {"LANGUAGE", "en"}};

  ::testing::AssertionResult isReady() {
    if (!server.isListening()) return ::testing::AssertionFailure() << server.errorOutput().toStdString();
    if (script.isEmpty()) return ::testing::AssertionFailure() << "no sensor script";
    return ::testing::AssertionSuccess();
  }
};

}  // namespace

// Standing in the museum's courtyard on a first start, the visitor sees the museum fill the home, and the
// objects whose place holds the visitor in the sheet of objects near by.
TEST(AppStartupTest, TheHomeFillsWithTheMuseumAndShowsTheObjectsNearBy) {
  CourtyardVisit visit;
  ASSERT_TRUE(visit.isReady());
  const auto& objects = visit.objects;
  const DemoObject& courtyard = visit.courtyard;
  const Animations::Disabled noAnimations;
  AppStartup startup(std::make_shared<AppServices>());
  startup.start();
  const auto& preview = startup.home();
  FirstStartVisitor visitor;

  // The courtyard's tile is on screen in the sheet, under its name.
  const auto courtyardTileShown = [&] {
    const auto labels = preview->dragSheet()->view()->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
      return label->isVisible() && label->text() == courtyard.description;
    });
  };
  ASSERT_TRUE(waitUntil([&] {
    visitor.answer();
    // Answering the group's alert presents the museum on a later turn of the event loop.
    return visitor.answered().size() == 2 && courtyardTileShown() && preview->objectData();
  }, 90s)) << QStringList(preview->slideUpView()->shownObjectIds().values()).join(", ").toStdString();
  EXPECT_EQ(preview->objectData()->objectId(), objects.at("City Museum").objectId);
  // Until the museum's spoken text is in its chain, the player shows no place in the chain and no times.
  auto players = startup.window().findChildren<ObjectPlayerCell*>();
  players.removeIf([](const ObjectPlayerCell* player) { return !player->isVisible(); });
  ASSERT_EQ(players.size(), 1);
  const QLabel* position = players.front()->soundtrackIndicatorLabel();
  EXPECT_EQ(position->isVisible(), !position->text().endsWith("/0")) << position->text().toStdString();
  EXPECT_EQ(players.front()->maxTimeLabel()->isVisible(), position->isVisible());
  // The picture is taken once the pictures have arrived; a slow machine may take it with some still coming.
  waitUntil([&] {
    const auto spinners = startup.window().findChildren<ActivityIndicator*>();
    return std::none_of(spinners.begin(), spinners.end(), [](const QWidget* spinner) { return spinner->isVisible(); });
  }, 20s);
  Screenshots::saveAtPhoneSizes(startup.window(), "Home", "museum-near-by");
}

// What a switch to the sandbox and back, or clearing the objects, takes off the device is fetched again as soon as
// something wants it: the home's museum, its group and the objects near by after the switch, an object the home
// focuses after clearing.
TEST(AppStartupTest, WhatASwitchThereAndBackOrClearingTookAwayComesBackWhenWanted) {
  CourtyardVisit visit;
  ASSERT_TRUE(visit.isReady());
  ContentServerProcess sandbox({"--content", fixturePath("sandbox-content"), "--ping-interval-ms", "500"});
  ASSERT_TRUE(sandbox.isListening()) << sandbox.errorOutput().toStdString();
  const ScopedEnvironment sandboxEnvironment{{"GUIDE_SANDBOX_SOCKET_PORT", QString::number(sandbox.port())},
                                             {"GUIDE_SANDBOX_ACCESS_CODE", "SANDBOX"}};
  const Animations::Disabled noAnimations;
  AppStartup startup(std::make_shared<AppServices>());
  startup.start();
  const auto& preview = startup.home();
  const DemoObject& museum = visit.objects.at("City Museum");
  FirstStartVisitor visitor;
  const auto museumIsBack = [&] {
    visitor.answer();
    return preview->objectData() && preview->objectData()->objectId() == museum.objectId &&
           WorldServerData::shared()->findObject(museum.objectId) &&
           WorldServerData::shared()->groups()->data().count(museum.groupId) &&
           preview->slideUpView()->shownObjectIds().contains(visit.courtyard.objectId);
  };
  const auto state = [&] {
    return "shown: " + (preview->objectData() ? preview->objectData()->objectId().toStdString() : "nothing") +
           ", museum held: " + std::to_string(bool(WorldServerData::shared()->findObject(museum.objectId))) +
           ", its group: " + std::to_string(WorldServerData::shared()->groups()->data().count(museum.groupId)) +
           ", near by: " + QStringList(preview->slideUpView()->shownObjectIds().values()).join(", ").toStdString();
  };
  ASSERT_TRUE(waitUntil(museumIsBack, 90s)) << state();

  for (const bool toSandbox : {true, false}) {
    ASSERT_TRUE(GeneralSettingsViewController::applySandboxCode(!toSandbox, "SANDBOX"));
    ASSERT_TRUE(waitUntil([&] {
      return SettingsManager::shared()->isSandboxModeEnabled() == toSandbox &&
             ServerCommunicationManager::shared()->connectionApproved();
    }, 15s));
  }
  EXPECT_TRUE(waitUntil(museumIsBack)) << state();

  const DemoObject& orchard = visit.objects.at("Orchard in Spring");
  GeneralSettingsViewController::clearAllObjects();
  ASSERT_FALSE(WorldServerData::shared()->findObject(orchard.objectId));
  // As a tap on its tile does.
  MainPreviewManager::shared()->focus(
      {orchard.objectId, std::nullopt, true, false, true, QDateTime::currentDateTimeUtc()});
  EXPECT_TRUE(waitUntil([&] {
    visitor.answer();
    return WorldServerData::shared()->findObject(orchard.objectId) && preview->objectData() &&
           preview->objectData()->objectId() == orchard.objectId;
  }, 10s)) << "shown: " << (preview->objectData() ? preview->objectData()->objectId().toStdString() : "nothing");
}

}  // namespace app_startup_test
