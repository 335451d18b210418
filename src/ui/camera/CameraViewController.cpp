#include "ui/camera/CameraViewController.h"

#include "core/Localization.h"
#include "model/ApproxLocation.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/AudioDataManager.h"
#include "playback/AudioPlayingManagerDelegate.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/PreviewImageDelegate.h"
#include "sensing/VisibleObjectsDelegate.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraAimRings.h"
#include "ui/camera/CameraOverlayPaths.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraStatusDisplay.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

 private:
  const std::weak_ptr<CameraViewController> _screen;
};

void CameraViewController::EventHandler::onPreviewImage(const QImage& image,
                                                        const std::shared_ptr<const CameraViewInfo>& pose) {
  onScreen([image](CameraViewController& screen) {
    if (screen._previewView) screen._previewView->setFrame(image);
  });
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

  QObject::connect(_moreButton, &QPushButton::clicked, view, [this] { playMore(); });
  QObject::connect(_noCameraView, &QPushButton::clicked, view, [this] { startCamera(); });
  QObject::connect(_stopCameraButton, &QPushButton::clicked, view, [this] { stopCamera(); });
  QObject::connect(_stopButton, &QPushButton::clicked, view, [this] {
    setTryContinueSpeekId(std::nullopt);
    AudioDataManager::shared()->stop();
  });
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
  _camera->stop();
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
