#include "ui/camera/CameraViewController.h"

#include "core/AlertQueue.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/SwipeDetector.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/AudioDataManager.h"
#include "playback/AudioPlayingManagerDelegate.h"
#include "playback/MainPreviewManager.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/PreviewImageDelegate.h"
#include "sensing/VisibleObjectsDelegate.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraAimRings.h"
#include "ui/camera/CameraOverlayPaths.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraStatusDisplay.h"
#include "ui/preview/PlaceholderViewController.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

#include <atomic>
#include <functional>

namespace {

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QString homeText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("HomeView")); }

}  // namespace

// What the capture queue, the recogniser, the sensors and the audio manager call. It holds the screen weakly
// and hands every change of the screen's state to the main thread.
class CameraViewController::EventHandler : public PreviewImageDelegate,
                                           public VisibleObjectsDelegate,
                                           public LocationAndCompassAccuracyDelegate,
                                           public AudioPlayingManagerDelegate {
 public:
  EventHandler(std::weak_ptr<CameraViewController> screen, std::shared_ptr<CameraActivity> activity)
      : camera(std::move(activity)), _screen(std::move(screen)) {}

  void onPreviewImage(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose) override;
  void visibleObjectsChanged(const std::map<QString, std::shared_ptr<VisibleObjectData>>& /*visibleObjects*/) override {
    onScreen([](CameraViewController& screen) { screen.markCameraActive(); });
  }
  void accuracyChanged() override {
    onScreen([](CameraViewController& screen) { screen.updateControls(); });
  }
  void didStartPlaying(const QString& /*fileName*/, bool /*isUtterance*/, double /*duration*/) override {
    onScreen([](CameraViewController& screen) {
      const auto& selected = screen.selectedObjectInfo();
      screen.setCurrentPlayedObjectId(selected ? std::optional(selected->objectId) : std::nullopt);
      screen.updateMatchedLabels(0, true);
      screen.redrawOverlays();
      screen.updateControls();
    });
  }
  void didPausePlaying(const QString& /*fileName*/, double /*position*/) override {}
  void didResumePlaying(const QString& /*fileName*/) override {}
  void playingProgress(const QString& /*fileName*/, double /*position*/) override {}
  void didFinishPlaying(const QString& /*fileName*/, bool /*successfully*/) override {
    onScreen([](CameraViewController& screen) { screen.playbackFinished(screen.tryContinueSpeekId()); });
  }
  void playingError(const QString& message, bool /*isError*/) override {
    onScreen([message](CameraViewController& screen) {
      screen.setCurrentPlayedObjectId(std::nullopt);
      screen.showMatchedText(message, true, QString(), 5.0, false);
      screen.redrawOverlays();
      screen.updateControls();
    });
  }

  void onScreen(std::function<void(CameraViewController&)> task) const {
    MainQueue::async([screen = _screen, task = std::move(task)] {
      if (const auto live = screen.lock()) task(*live);
    });
  }

  const std::shared_ptr<CameraActivity> camera;
  // One-shot requests of the visitor for the next frame; a new object goes before a snapshot.
  std::atomic<bool> createObjectOnNextFrame = false;
  std::atomic<bool> doSaveNextFrame = false;

 private:
  void createObject(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose);

  const std::weak_ptr<CameraViewController> _screen;
};

void CameraViewController::EventHandler::onPreviewImage(const QImage& image,
                                                        const std::shared_ptr<const CameraViewInfo>& pose) {
  onScreen([image](CameraViewController& screen) {
    if (screen._previewView) screen._previewView->setFrame(image);
  });
  if (createObjectOnNextFrame.exchange(false)) {
    createObject(image, pose);
    return;
  }
  if (doSaveNextFrame.exchange(false))
    onScreen([image](CameraViewController& screen) { screen.saveSnapshot(image); });
  // A recording would be disturbed by the search, and it is no sign of the camera being idle either.
  if (AudioDataManager::shared()->state() == AudioDataManager::State::recording) return;
  if (!camera->isActiveRecently()) {
    onScreen([](CameraViewController& screen) { screen.stopCamera(); });
    return;
  }
  const auto manager = PhysicalObjectsManager::shared();
  // Another screen may be searching a frame of its own; this one is dropped then.
  if (manager->lastFrameImage()) return;
  manager->setLastFrameImage(image);
  manager->modelDetectorMutex().read([&] {
    manager->setLastFrameViewInfo(pose);
    ModelImageDetector::detectFrame(image, manager.get());
  });
  manager->updateVisibleObjects();
  manager->setLastFrameImage(std::nullopt);
}

// Training the picture takes a while, so it stays on the capture queue; the rights, the playback and the
// selection belong to the main thread.
void CameraViewController::EventHandler::createObject(const QImage& image,
                                                      const std::shared_ptr<const CameraViewInfo>& pose) {
  bool allowed = false;
  MainQueue::sync([&] {
    if (const auto screen = _screen.lock()) allowed = screen->prepareObjectCreation();
  });
  if (!allowed) return;
  const auto object = PhysicalObjectsManager::shared()->createObjectFromImage(image, pose);
  if (!object) return;
  onScreen([objectId = object->objectId()](CameraViewController& screen) { screen.selectCreatedObject(objectId); });
}

CameraViewController::CameraViewController() = default;

CameraViewController::~CameraViewController() { Log::print(QStringLiteral("*** Camera VC deinit ***")); }

QWidget* CameraViewController::loadView() {
  auto* view = new QWidget;
  // The backdrop or the picture below, the controls over either: they stay while the camera is off.
  auto* layout = new QGridLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  _backgroundView = new QWidget;
  _backgroundView->setAttribute(Qt::WA_StyledBackground);
  _backgroundView->setStyleSheet(QStringLiteral("background: black;"));
  layout->addWidget(_backgroundView, 0, 0);
  _previewView = new VideoPreviewView;
  _previewView->setShapeLayers(CameraPreviewLayers::make());
  layout->addWidget(_previewView, 0, 0);
  auto* controls = new QWidget;
  layout->addWidget(controls, 0, 0);
  auto* overlay = new QVBoxLayout(controls);
  overlay->setContentsMargins(16, 16, 16, 24);
  auto* top = new QHBoxLayout;
  _locationIndicatorView = new QLabel;
  _compassIndicatorView = new QLabel;
  _activeObjectsInfoLabel = new QLabel;
  _activeObjectsInfoLabel->setWordWrap(true);
  _stopCameraButton = new QPushButton(QIcon::fromTheme(QStringLiteral("camera-off")), QString());
  _stopCameraButton->setAccessibleName(homeText("stopCameraAccText"));
  top->addWidget(_locationIndicatorView);
  top->addWidget(_compassIndicatorView);
  top->addWidget(_activeObjectsInfoLabel, 1);
  top->addWidget(_stopCameraButton);
  overlay->addLayout(top);
  overlay->addStretch();
  _noCameraView = new QPushButton(homeText("clickToStartCamera"));
  _noCameraView->setAccessibleName(homeText("startCameraAccText"));
  overlay->addWidget(_noCameraView, 0, Qt::AlignCenter);
  overlay->addStretch();
  _matchedLabel = new QLabel;
  _extendedTextLabel = new QLabel;
  for (QLabel* label : {_matchedLabel.data(), _extendedTextLabel.data()}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    overlay->addWidget(label);
  }
  _stopButton = new QPushButton(QIcon::fromTheme(QStringLiteral("media-playback-stop")), QString());
  _stopButton->setAccessibleName(homeText("stopPlayingAccText"));
  _moreButton = new QPushButton(QIcon::fromTheme(QStringLiteral("media-skip-forward")), QString());
  _moreButton->setAccessibleName(homeText("playMoreAccText"));
  auto* playback = new QHBoxLayout;
  playback->addStretch();
  playback->addWidget(_stopButton);
  playback->addWidget(_moreButton);
  playback->addStretch();
  overlay->addLayout(playback);
  loadActionControls(view, top, overlay);

  QObject::connect(_moreButton, &QPushButton::clicked, view, [this] { playMore(); });
  QObject::connect(_noCameraView, &QPushButton::clicked, view, [this] { startCamera(); });
  QObject::connect(_stopCameraButton, &QPushButton::clicked, view, [this] { stopCamera(); });
  QObject::connect(_stopButton, &QPushButton::clicked, view, [this] { stopPlaying(); });
  _aimTimer.setInterval(aimFrameInterval);
  QObject::connect(&_aimTimer, &QTimer::timeout, view, [this] {
    drawAim();
    // A resized window moves the picture under the circles; they follow at once, not with the next sighting.
    if (_previewView && _previewView->size() != _overlaySize) redrawOverlays();
  });
  _labelsFade.setSingleShot(true);
  QObject::connect(&_labelsFade, &QTimer::timeout, view, [this] {
    if (_matchedLabel) _matchedLabel->clear();
    if (_extendedTextLabel) _extendedTextLabel->clear();
  });
  return view;
}

void CameraViewController::viewWillAppear(bool /*animated*/) {
  if (!_events)
    _events = std::make_shared<EventHandler>(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()), _camera);
  _matchedLabel->clear();
  _extendedTextLabel->clear();
  _aimStart = now();
  _aimTimer.start();
  drawAim();
  CameraManager::shared()->setPreviewImageDelegate(_events);
  AudioDataManager::shared()->setPlayingDelegate(_events);
  PhysicalObjectsManager::shared()->setVisibleObjectsDelegate(_events);
  PhysicalObjectsManager::shared()->setAccuracyDelegate(_events);
  applyFocusedObject(false);
  showCameraState();
  updateActiveObjectsInfo();
  updateDownloadPriorities();
}

void CameraViewController::viewWillDisappear(bool /*animated*/) {
  PhysicalObjectsManager::shared()->setAccuracyDelegate(nullptr);
  PhysicalObjectsManager::shared()->setVisibleObjectsDelegate(nullptr);
  AudioDataManager::shared()->setPlayingDelegate(nullptr);
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  _aimTimer.stop();
  setCurrentPlayedObjectId(std::nullopt);
  stopCamera();
  removeDownloadPriorities();
}

void CameraViewController::startCamera() {
  _camera->start();
  showCameraState();
  updateControls();
}

void CameraViewController::stopCamera() {
  if (_camera->stop() && _events) {
    _events->createObjectOnNextFrame = false;
    _events->doSaveNextFrame = false;
  }
  showCameraState();
  updateControls();
}

void CameraViewController::playMore() {
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  playNextSpeak(true, false);
  if (SettingsManager::shared()->isAutoplayEnabled()) setTryContinueSpeekId(lastPlayedMainSpeekId());
}

void CameraViewController::showCameraState() {
  if (!_previewView) return;
  const bool active = CameraManager::shared()->isCameraActive();
  _backgroundView->setHidden(active);
  _noCameraView->setHidden(active);
  _previewView->setHidden(!active);
  _stopCameraButton->setHidden(!active);
  _settingsButton->setHidden(active);
}

void CameraViewController::markCameraActive() {
  _camera->markActive();
  redrawOverlays();
}

void CameraViewController::drawAim() {
  if (!_previewView) return;
  const QPointF centre = QRectF(_previewView->rect()).center();
  const double side = std::min(_previewView->width(), _previewView->height());
  const double aimSize = CameraManager::shared()->aimRelativeSize();
  const double seconds = static_cast<double>(now() - _aimStart) / 1000.0;
  const double lightBreath = CameraAimRings::breathAt(seconds + CameraAimRings::lightRingsTimeOffset);
  _previewView->setShapeLayerPath(CameraPreviewLayers::aim,
                                  CameraAimRings::path(centre, side, aimSize, 1, lightBreath));
  _previewView->setShapeLayerPath(CameraPreviewLayers::aimBlack,
                                  CameraAimRings::path(centre, side, aimSize, -1, CameraAimRings::breathAt(seconds)));
}

void CameraViewController::redrawOverlays() {
  if (!_previewView) return;
  const auto& selected = selectedObjectInfo();
  const auto paths = CameraOverlayPaths::make(
      PhysicalObjectsManager::shared()->visibleObjects(), CameraManager::shared()->lastFrameSize(),
      _previewView->previewGeometry(), _previewView->width(),
      selected ? std::optional(selected->objectId) : std::nullopt, currentPlayedObjectId());
  _previewView->setShapeLayerPath(CameraPreviewLayers::objects, paths.objects);
  _previewView->setShapeLayerPath(CameraPreviewLayers::recognized, paths.selected);
  _previewView->setShapeLayerPath(CameraPreviewLayers::pointedObject, paths.played);
  _overlaySize = _previewView->size();
}

void CameraViewController::updateControls() {
  if (!_previewView) return;
  const auto objects = PhysicalObjectsManager::shared();
  CameraStatusDisplay::Inputs inputs;
  inputs.actions = actionList();
  inputs.lastPlayedSubSpeekIndex = lastPlayedSubSpeekIndex();
  inputs.lastPlayedLanguageId = lastPlayedLanguageId();
  inputs.audioState = AudioDataManager::shared()->state();
  inputs.isCameraActive = CameraManager::shared()->isCameraActive();
  inputs.locationAccuracy = objects->locationAccuracyClass();
  inputs.compassAccuracy = objects->compassAccuracyClass();
  const auto controls = CameraStatusDisplay::controls(inputs);
  _universalActionInfo = controls.universalAction;
  _stopButton->setVisible(controls.stopShown);
  _moreButton->setVisible(controls.subSpeekControlShown);
  _locationImageName = controls.locationImage;
  _compassImageName = controls.compassImage;
  _locationIndicatorView->setPixmap(QIcon::fromTheme(_locationImageName).pixmap(24, 24));
  _compassIndicatorView->setPixmap(QIcon::fromTheme(_compassImageName).pixmap(24, 24));
}

void CameraViewController::updateActiveObjectsInfo() {
  const auto objects = PhysicalObjectsManager::shared();
  const auto view = DevicePositionManager::shared()->lastCameraView();
  std::optional<double> accuracy;
  if (view && view->location) accuracy = view->location->horizontalAccuracy;
  _activeObjectsInfoLabel->setText(CameraStatusDisplay::activeObjectsText(
      static_cast<int>(objects->visualRecoObjectIds().size()), accuracy, objects->locationAccuracyClass()));
}

void CameraViewController::updateMatchedLabels(double delay, bool keepVisible) {
  CameraStatusDisplay::Inputs inputs;
  inputs.actions = actionList();
  inputs.lastPlayedSubSpeekIndex = lastPlayedSubSpeekIndex();
  inputs.lastPlayedLanguageId = lastPlayedLanguageId();
  const auto texts = CameraStatusDisplay::matchedTexts(inputs);
  showMatchedText(texts.title, false, texts.extended, delay, keepVisible);
}

void CameraViewController::showMatchedText(const QString& title, bool isWarning, const QString& extended,
                                           double delay, bool keepVisible) {
  if (!_matchedLabel) return;
  _matchedLabel->setText(title);
  _matchedLabel->setStyleSheet(isWarning ? QStringLiteral("color: red;") : QStringLiteral("color: white;"));
  _extendedTextLabel->setText(extended);
  _labelsFade.stop();
  if (!keepVisible) _labelsFade.start(static_cast<int>((delay + 1.0) * 1000));
}

void CameraViewController::playbackFinished(const std::optional<QString>& continueId) {
  setCurrentPlayedObjectId(std::nullopt);
  if (!continueAfterPlayback(continueId)) {
    redrawOverlays();
    updateControls();
    showMatchedText(_matchedLabel ? _matchedLabel->text() : QString(), false,
                    _extendedTextLabel ? _extendedTextLabel->text() : QString(), 0, false);
  }
}

bool CameraViewController::isHeadsetConnected() const { return AudioDataManager::shared()->isHeadsetConnected(); }

// Actions and menus

namespace {

using ActionRole = CameraActionList::ActionRole;
using ActionInfo = CameraActionList::ActionInfo;

QIcon assetImage(const QString& name) { return AssetCatalog::shared()->image(name); }

// A row without an image of its own shows the child arrow.
QIcon rowImage(ActionRole role) {
  return assetImage(CameraActionList::listImageName(role).value_or(QStringLiteral("goToChild")));
}

QString cancelTitle(const char* key) {
  return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

QString publicTitle(const ObjectData& object) {
  return object.displayText(TaggableData::DisplayType::publicDisplay, std::nullopt);
}

}  // namespace

void CameraViewController::loadActionControls(QWidget* view, QHBoxLayout* top, QVBoxLayout* bottom) {
  _settingsButton = new QPushButton(assetImage(QStringLiteral("Settings")), QString());
  _settingsButton->setAccessibleName(homeText("settingsAccText"));
  top->addWidget(_settingsButton);
  _listSelectionButton = new QPushButton(assetImage(QStringLiteral("list_icon")), QString());
  _universalPlayButton = new QPushButton(assetImage(QStringLiteral("play_icon")), QString());
  _specialActionButton = new QPushButton(assetImage(QStringLiteral("link_icon")), QString());
  _createButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), QString());
  _createButton->setAccessibleName(homeText("createObjectAccText"));
  auto* bar = new QHBoxLayout;
  for (QPushButton* button :
       {_listSelectionButton.data(), _universalPlayButton.data(), _specialActionButton.data(), _createButton.data()}) {
    button->setIconSize({32, 32});
    bar->addWidget(button);
  }
  bottom->addLayout(bar);

  QObject::connect(_settingsButton, &QPushButton::clicked, view,
                   [this] { queueMenu(settingsMenuId, &CameraViewController::makeSettingsMenu); });
  QObject::connect(_listSelectionButton, &QPushButton::clicked, view,
                   [this] { queueMenu(objectListMenuId, &CameraViewController::makeObjectListMenu); });
  QObject::connect(_specialActionButton, &QPushButton::clicked, view,
                   [this] { queueMenu(extendedListMenuId, &CameraViewController::makeExtendedListMenu); });
  QObject::connect(_universalPlayButton, &QPushButton::clicked, view, [this] {
    if (_universalActionInfo) performAction(*_universalActionInfo);
  });
  auto* press = new LongPressDetector(_createButton);
  QObject::connect(press, &LongPressDetector::longPressed, view, [this] { requestObjectFromImage(); });
  auto* swipe = new SwipeDetector(view);
  QObject::connect(swipe, &SwipeDetector::swipedLeft, view, [this] { performSegue(objectsSegue); });
  auto* snapshot = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), view);
  snapshot->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(snapshot, &QShortcut::activated, view, [this] { requestFrameSnapshot(); });
  QObject::connect(_previewView, &VideoPreviewView::zoomBegan, view, [this] { beginZoom(); });
  QObject::connect(_previewView, &VideoPreviewView::zoomScaled, view, [this](double scale) { applyPinchZoom(scale); });
  registerSegues();
}

// The settings, the playing filter, the objects and the object editor are not built yet; their places say so.
void CameraViewController::registerSegues() {
  const auto placeholder = [](const char* name) {
    return [name] { return std::make_shared<PlaceholderViewController>(QString::fromLatin1(name)); };
  };
  registerSegue(settingsSegue, Segue::Kind::presentFullScreen, placeholder("settings"));
  registerSegue(playingFilterSegue, Segue::Kind::presentFullScreen, placeholder("playing filter"));
  registerSegue(objectsSegue, Segue::Kind::presentFullScreen, placeholder("objects"));
  registerSegue(objectEditorSegue, Segue::Kind::presentFullScreen, placeholder("object editor"));
}

void CameraViewController::queueMenu(const QString& identifier,
                                     std::shared_ptr<SequencedAlert> (CameraViewController::*builder)()) {
  enqueueSequencedAlert(identifier, [this, builder] { return (this->*builder)(); });
}

void CameraViewController::setAimLayersHidden(bool hidden) {
  if (!_previewView) return;
  _previewView->setShapeLayerHidden(CameraPreviewLayers::aim, hidden);
  _previewView->setShapeLayerHidden(CameraPreviewLayers::aimBlack, hidden);
}

bool CameraViewController::areAimLayersHidden() const {
  if (!_previewView) return false;
  const auto& layers = _previewView->shapeLayers();
  return layers[CameraPreviewLayers::aim].hidden && layers[CameraPreviewLayers::aimBlack].hidden;
}

std::shared_ptr<SequencedAlert> CameraViewController::makeSettingsMenu() {
  setAimLayersHidden(true);
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  struct Row {
    const char* title;
    const char* image;
    const QString& segue;
  };
  for (const Row& row :
       {Row{"gotoPlayingFilter", "filter_icon", playingFilterSegue}, Row{"gotoSettings", "Settings", settingsSegue},
        Row{"gotoObjectsHistory", "history_icon", objectsSegue}}) {
    auto action = SequencedAlert::Action::create(homeText(row.title), SequencedAlert::Action::Style::defaultStyle,
                                                 [weak, segue = row.segue] {
                                                   const auto screen = weak.lock();
                                                   if (!screen) return;
                                                   screen->setAimLayersHidden(false);
                                                   screen->performSegue(segue);
                                                 });
    action->setImage(assetImage(QString::fromLatin1(row.image)));
    sheet->addAction(action);
  }
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("dismiss"), SequencedAlert::Action::Style::cancel, [weak] {
        if (const auto screen = weak.lock()) screen->setAimLayersHidden(false);
      }));
  return sheet;
}

std::shared_ptr<SequencedAlert> CameraViewController::makeObjectListMenu() {
  setAimLayersHidden(true);
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  if (const auto object = localObject()) {
    sheet->setContentViewController(
        std::make_shared<FavouriteSetHeaderController>(sheet, publicTitle(*object), object->isFavourite(),
                                                       [weak, object](FavouriteSetHeaderController::FeedbackType type) {
                                                         if (const auto screen = weak.lock())
                                                           screen->applyFavouriteFeedback(type, object);
                                                       }));
  }
  actionList().enumerateActions([&](const ActionInfo& action) { addObjectListRow(action, *sheet); });
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("dismiss"), SequencedAlert::Action::Style::cancel, [weak] {
        if (const auto screen = weak.lock()) screen->setAimLayersHidden(false);
      }));
  return sheet;
}

void CameraViewController::addObjectListRow(const ActionInfo& action, SequencedAlert& sheet) {
  if (CameraActionList::isGoToRole(action.role)) {
    addActionRow(action, GlobalColor::gotoObjectColor(), true, sheet);
  } else if (action.role == ActionRole::playMainSpeek) {
    addActionRow(action, GlobalColor::textColor(), true, sheet);
  }
}

std::shared_ptr<SequencedAlert> CameraViewController::makeExtendedListMenu() {
  setAimLayersHidden(true);
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  const auto& selection = selectedObjectInfo();
  const auto found = selection ? findObjectInWorlds(selection->objectId) : nullptr;
  if (const auto object = std::dynamic_pointer_cast<ObjectLocalData>(found); object && object->isEnabled()) {
    const QString title = publicTitle(*object);
    sheet->setContentViewController(std::make_shared<UserFeedbackHeaderController>(
        sheet, title, object->isFavourite(),
        [weak, title, selection = *selection, object](UserFeedbackHeaderController::FeedbackType type) {
          if (const auto screen = weak.lock()) screen->handleUserFeedback(type, title, selection, object);
        }));
  }
  actionList().enumerateActions([&](const ActionInfo& action) { addExtendedListRow(action, *sheet); });
  if (const auto object = localObject(); object && SettingsManager::shared()->isEditingEnabled()) {
    const auto rights = object->currentUserRights();
    if (rights && (rights->canEdit() || rights->canExtend())) {
      auto edit =
          SequencedAlert::Action::create(localizedString(QStringLiteral("editTitle"), QStringLiteral("ObjectDataView")),
                                         SequencedAlert::Action::Style::destructive, [weak] {
                                           if (const auto screen = weak.lock()) screen->showObjectEditor();
                                         });
      edit->setImage(assetImage(QStringLiteral("edit_icon")));
      sheet->addAction(edit);
    }
  }
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("dismiss"), SequencedAlert::Action::Style::cancel, [weak] {
        if (const auto screen = weak.lock()) screen->setAimLayersHidden(false);
      }));
  return sheet;
}

void CameraViewController::addExtendedListRow(const ActionInfo& action, SequencedAlert& sheet) {
  if (CameraActionList::isExternalLinkRole(action.role)) {
    addActionRow(action, GlobalColor::gotoObjectColor(), false, sheet);
  } else if (action.role == ActionRole::leaveSpot) {
    addActionRow(action, GlobalColor::orangeColor(), false, sheet);
  }
}

// The row carries the action as it was when the menu was made.
void CameraViewController::addActionRow(const ActionInfo& action, const QColor& color, bool leftAligned,
                                        SequencedAlert& sheet) {
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  auto row =
      SequencedAlert::Action::create(action.description, SequencedAlert::Action::Style::defaultStyle, [weak, action] {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->setAimLayersHidden(false);
        screen->performAction(action);
      });
  row->setImage(rowImage(action.role));
  row->setTitleTextColor(color);
  if (leftAligned) row->setTitleTextAlignment(Qt::AlignLeft);
  sheet.addAction(row);
}

void CameraViewController::showObjectEditor() {
  setAimLayersHidden(false);
  // The sheet that offered the editor finishes its own handling first.
  MainQueue::async([weak = std::weak_ptr(shared_from_this())] {
    if (const auto screen = weak.lock()) screen->performSegue(objectEditorSegue);
  });
}

void CameraViewController::applyFavouriteFeedback(FavouriteSetHeaderController::FeedbackType type,
                                                  const std::shared_ptr<ObjectLocalData>& object) {
  const bool on = type == FavouriteSetHeaderController::FeedbackType::favouriteOn;
  object->setFavourite(on);
  showMatchedText(homeText(on ? "favouriteAdded" : "favouriteRemoved"), false, QString(), 0.5, false);
  setAimLayersHidden(false);
}

void CameraViewController::handleUserFeedback(UserFeedbackHeaderController::FeedbackType type, const QString& title,
                                              const CameraSelectedObjectInfo& selection,
                                              const std::shared_ptr<ObjectLocalData>& object) {
  const bool like = type == UserFeedbackHeaderController::FeedbackType::like;
  // Queued behind the extended list, which its head has just closed.
  enqueueSequencedAlert(like ? likeMenuId : dislikeMenuId, [&] {
    return like ? makeLikeMenu(title, selection, object) : makeDislikeMenu(title, selection, object);
  });
  setAimLayersHidden(false);
}

std::shared_ptr<SequencedAlert> CameraViewController::makeLikeMenu(const QString& title,
                                                                   const CameraSelectedObjectInfo& selection,
                                                                   const std::shared_ptr<ObjectLocalData>& object) {
  return makeReasonMenu(title, selection, object, true);
}

std::shared_ptr<SequencedAlert> CameraViewController::makeDislikeMenu(const QString& title,
                                                                      const CameraSelectedObjectInfo& selection,
                                                                      const std::shared_ptr<ObjectLocalData>& object) {
  return makeReasonMenu(title, selection, object, false);
}

// Likes are kept under the paths of the local world, which are those of the server copy for a published
// object, so that an own object that was never published keeps them too.
std::shared_ptr<SequencedAlert> CameraViewController::makeReasonMenu(const QString& title,
                                                                     const CameraSelectedObjectInfo& selection,
                                                                     const std::shared_ptr<ObjectLocalData>& object,
                                                                     bool like) {
  auto sheet = SequencedAlert::alertControllerWithTitle(
      title, homeText(like ? "likeReasonHeader" : "dislikeReasonHeader"), SequencedAlert::Style::actionSheet);
  sheet->setTintColor(like ? QColor(0, 128, 0) : QColor(128, 0, 0));
  const auto addReason = [&](const char* likeKey, const char* dislikeKey, std::shared_ptr<HierarchicalObject> item) {
    sheet->addAction(SequencedAlert::Action::create(
        homeText(like ? likeKey : dislikeKey), SequencedAlert::Action::Style::defaultStyle,
        [item, like] { recordUserFeedback(*item, *WorldLocalData::shared(), like); }));
  };
  if (selection.activatorId) {
    if (auto activator = object->findActivator(*selection.activatorId))
      addReason("likeRecognition", "dislikeRecognition", std::move(activator));
  }
  addReason("likeDescription", "dislikeDescription", object);
  if (auto speak = currentSpeakEntry()) addReason("likeSpeek", "dislikeSpeek", std::move(speak));
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("cancel"), SequencedAlert::Action::Style::cancel, nullptr));
  return sheet;
}

void CameraViewController::recordUserFeedback(const HierarchicalObject& item, const WorldData& world, bool like) {
  const auto path = item.path(world);
  if (!path) {
    Log::print(QStringLiteral("No feedback recorded: the item is not in the world"));
    return;
  }
  ServerCommunicationManager::shared()->setUserFeedback(like, *path);
}

std::shared_ptr<MediaEntryData> CameraViewController::currentSpeakEntry() const {
  const auto object = localObject();
  const auto& id = lastPlayedSubSpeekId() ? lastPlayedSubSpeekId() : lastPlayedMainSpeekId();
  if (!object || !id) return nullptr;
  return object->mediaContainer()->mediaEntry(*id);
}

void CameraViewController::performAction(const ActionInfo& action) {
  switch (action.role) {
    case ActionRole::playMainSpeek:
      playMainSpeek(action.id, action.index.value_or(0), true);
      return;
    case ActionRole::linkWikipedia:
    case ActionRole::linkVideo:
    case ActionRole::linkHomepage:
    case ActionRole::linkSocialProfile:
    case ActionRole::linkImage: {
      const QUrl url(action.id, QUrl::StrictMode);
      if (!url.isValid() || url.isLocalFile() || !UrlOpener::shared()->openExternally(url))
        Log::print(QStringLiteral("Link not opened: ") + Log::outside(action.id));
      return;
    }
    case ActionRole::leaveSpot: {
      const auto preview = MainPreviewManager::shared();
      if (preview->exclusiveSpotInfo()) preview->performChanges(false, true, [&] { preview->leaveExclusiveSpot(); });
      updateControls();
      return;
    }
    default:
      break;
  }
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  const auto& selection = selectedObjectInfo();
  const bool isManualMode = selection && selection->isManualMode;
  if (focusObject(action.id, action.activatorId, isManualMode))
    applyFocusedObject(action.role == ActionRole::goToChild);
}

void CameraViewController::stopPlaying() {
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  showMatchedText(QString(), false, QString(), 0, false);
}

void CameraViewController::requestFrameSnapshot() {
  if (!SettingsManager::shared()->isDeveloperModeInForce() || !_events || _events->createObjectOnNextFrame) return;
  _events->doSaveNextFrame = true;
}

// The button shows only to those who may create, but a hidden button is no check.
void CameraViewController::requestObjectFromImage() {
  if (!SettingsManager::shared()->isObjectCreationAllowed()) {
    Log::print(QStringLiteral("Object creation is not allowed"));
    return;
  }
  if (_events) _events->createObjectOnNextFrame = true;
}

bool CameraViewController::prepareObjectCreation() {
  // The user's rights may have changed since the press.
  if (!SettingsManager::shared()->isObjectCreationAllowed()) {
    Log::print(QStringLiteral("Object creation is not allowed"));
    return false;
  }
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  return true;
}

void CameraViewController::selectCreatedObject(const QString& objectId) {
  if (!selectObject(CameraSelectedObjectInfo{objectId, std::nullopt, false, QDateTime::currentDateTimeUtc()})) return;
  updateControls();
  performSegue(objectEditorSegue);
}

void CameraViewController::saveSnapshot(const QImage& frame) {
  // Developer mode may have ended while the frame was on its way.
  if (!SettingsManager::shared()->isDeveloperModeInForce()) return;
  const QByteArray data = FileStore::jpegData(frame);
  if (data.isEmpty()) return;
  const auto path = FileSystemManager::shared()->filePath(FileSystemManager::FileType::temp,
                                                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                                          QStringLiteral("test.jpg"));
  if (!path) return;
  QApplication::beep();
  FileStore::writeAtomically(*path, data);
}

bool CameraViewController::beginZoom() {
  const auto camera = CameraManager::shared();
  _storedZoomFactor = camera->videoZoomFactor() / camera->aimRelativeSize();
  return true;
}

void CameraViewController::applyPinchZoom(double scale) {
  if (!_storedZoomFactor) return;
  CameraManager::shared()->setZoomFactor(*_storedZoomFactor * scale);
  drawAim();
}
