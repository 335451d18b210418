/*
 * Shows the camera's picture with an aim, focuses what recognition finds there, and makes a new
 * object, a picture for an existing one or a code reading when the button is held. Frames reach
 * FrameHandler, which serves a pending request or searches the frame; sightings return through
 * visibleObjectsChanged and are posted to the main thread, where focus and widgets are handled.
 * Screen and handler share the activity record and the next-frame requests, and the handler refers
 * to the screen only weakly. viewWillAppear creates and registers the handler before it starts the
 * camera.
 */
#include "ui/camera/NewCameraViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/capture/CodeReader.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/OverlayButton.h"
#include "platform/ui/SwipeDetector.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "sensing/CameraManager.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PreviewImageDelegate.h"
#include "sensing/VisibleObjectsDelegate.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/VisibleObjectData.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraOverlayPaths.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/PointedObjectFinder.h"

#include <QDateTime>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>
#include <mutex>

namespace {

// Builds the focus request for pictures found in the aim and for newly made objects. Both callers
// run on the main thread, so the focus time is when the request is handled there, not when the
// frame was taken.
MainPreviewManager::SelectedObjectInfo pointedFocus(const QString& objectId, std::optional<QString> activatorId,
                                                     bool isScan) {
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = objectId;
  info.activatorId = std::move(activatorId);
  info.isManualMode = false;
  info.allowAutoPlay = true;
  info.useForBack = true;
  info.focusTime = QDateTime::currentDateTimeUtc();
  info.isScan = isScan;
  return info;
}

// The recognised picture in the aim: its sighting may become the object's best picture, and the object is focused.
void focusPointedObject(const QString& objectId, const VisibleObjectData& pointed, const std::optional<QImage>& frame,
                        bool isScan) {
  // Only the best picture depends on having both the object and the frame; the focus below is
  // requested either way.
  if (const auto object = WorldLocalData::shared()->findOrCreateLocalObject(objectId); object && frame)
    object->updateBestRecognition(*frame, pointed.quality(), pointed.position.x(), pointed.position.y(), pointed.size);
  MainPreviewManager::shared()->focus(pointedFocus(objectId, pointed.activatorId, isScan));
}

// The focused object, else the one the home shows, while it exists.
std::optional<QString> focusedObjectId() {
  const auto preview = MainPreviewManager::shared();
  if (const auto& focused = preview->focusedObjectInfo()) return focused->objectId;
  if (const auto presented = preview->presentedObjectData()) return presented->objectId();
  return std::nullopt;
}

}  // namespace

// What the capture queue and the recognition call: the frames, the visible objects and the accuracy.
class NewCameraViewController::FrameHandler : public PreviewImageDelegate,
                                              public VisibleObjectsDelegate,
                                              public LocationAndCompassAccuracyDelegate {
 public:
  FrameHandler(std::weak_ptr<NewCameraViewController> screen, std::shared_ptr<CameraActivity> activity,
               std::shared_ptr<NextFrameRequests> requests)
      : camera(std::move(activity)), _requests(std::move(requests)), _screen(std::move(screen)) {}

  void onPreviewImage(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose) override;
  void visibleObjectsChanged(const std::map<QString, std::shared_ptr<VisibleObjectData>>& visibleObjects) override;
  void accuracyChanged() override;

  // Runs the task on the main thread while the screen lives.
  void onScreen(std::function<void(NewCameraViewController&)> task) const {
    // The weak pointer is locked inside the posted task, so a strong reference exists only on the
    // main thread. Locking it on the capture queue could leave the last reference there and
    // destroy the screen off the main thread.
    MainQueue::async([screen = _screen, task = std::move(task)] {
      if (const auto live = screen.lock()) task(*live);
    });
  }

  const std::shared_ptr<CameraActivity> camera;

 private:
  void createObject(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose);
  void searchFrame(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose);

  const std::shared_ptr<NextFrameRequests> _requests;
  const std::weak_ptr<NewCameraViewController> _screen;
  // Guards the last frame, the last sightings, the last pointed id and the scanned ids. It is not
  // recursive, and visibleObjectsChanged takes it too, so it must not be held while a frame is
  // searched.
  std::mutex _frameMutex;
  std::optional<QImage> _lastFrameImage;
  // What was visible at the last report: only a change of it is a sign of activity.
  VisibleObjectData::Map _lastVisibleObjects;
  // The id in the aim at the last report, empty when there was none. An object that stays in the
  // aim is therefore handed over once, not with each report.
  QString _lastVisibleId;
  // The codes and pictures found since the screen opened: only the first finding of each is the visitor's scan. The
  // home makes a new screen for each press of Scan.
  QSet<QString> _scannedIds;
};

NewCameraViewController::NewCameraViewController(CameraActivity::Clock clock)
    : _camera(std::make_shared<CameraActivity>(accuracyRequestId, std::move(clock))) {}

NewCameraViewController::~NewCameraViewController() { Log::print(QStringLiteral("*** New Camera VC deinit ***")); }

QWidget* NewCameraViewController::loadView() {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  _previewView = new VideoPreviewView;
  _previewView->setShapeLayers(CameraPreviewLayers::make());
  _videoPreviewLayer = CameraPreviewLayers::showLivePicture(*_previewView);
  layout->addWidget(_previewView);

  // The layout belongs to the preview itself, so the buttons and labels lie over the live picture
  // instead of below it.
  auto* controls = new QVBoxLayout(_previewView);
  controls->setContentsMargins(16, 16, 16, 24);
  _closeButton = new OverlayButton(QIcon::fromTheme(QStringLiteral("window-close-symbolic")));
  _closeButton->setAccessibleName(localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")));
  controls->addWidget(_closeButton, 0, Qt::AlignRight | Qt::AlignTop);
  // Over a black picture, where the camera's picture would be.
  _noCameraView = new EmptyStateView(QIcon::fromTheme(QStringLiteral("camera-off")),
                                     localizedString(QStringLiteral("noCameraTitle"), QStringLiteral("HomeView")),
                                     localizedString(QStringLiteral("noCameraMessage"), QStringLiteral("HomeView")));
  _noCameraView->setOverPicture();
  _noCameraView->hide();
  controls->addWidget(_noCameraView, 1);
  controls->addStretch();
  _createButton = new OverlayButton(QIcon::fromTheme(QStringLiteral("list-add")));
  _createButton->setAccessibleName(localizedString(QStringLiteral("createObjectAccText"), QStringLiteral("HomeView")));
  _createButton->hide();
  controls->addWidget(_createButton, 0, Qt::AlignHCenter | Qt::AlignBottom);
  // A tap on the button does nothing: only the hint under it tells that it wants to be held.
  _createHintLabel = new QLabel(localizedString(QStringLiteral("createObjectHint"), QStringLiteral("HomeView")));
  _createButton->setAccessibleDescription(_createHintLabel->text());
  GuideStyle::setOverPicture(*_createHintLabel, GuideStyle::OverPicture::chip);
  _createHintLabel->hide();
  controls->addWidget(_createHintLabel, 0, Qt::AlignHCenter | Qt::AlignBottom);

  // The view is the context of these connections: they end when it is destroyed, so the captured
  // screen is not called for a view that is gone.
  QObject::connect(_closeButton, &QPushButton::clicked, view, [this] { dismiss(true); });
  auto* swipe = new SwipeDetector(view);
  QObject::connect(swipe, &SwipeDetector::swipedDown, view, [this] { dismiss(true); });
  auto* press = new LongPressDetector(_createButton);
  QObject::connect(press, &LongPressDetector::longPressed, view, [this] { requestObjectFromNextFrame(); });
  auto* snapshot = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), view);
  // The shortcut works only while this view or one of its children has the keyboard focus.
  snapshot->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(snapshot, &QShortcut::activated, view, [this] { requestFrameSnapshot(); });
  QObject::connect(_previewView, &VideoPreviewView::zoomBegan, view,
                   [this] { _storedZoomFactor = CameraManager::shared()->zoomFactor(); });
  QObject::connect(_previewView, &VideoPreviewView::zoomScaled, view, [this](double scale) {
    if (!_storedZoomFactor) return;
    // The scale is applied to the zoom stored when the pinch began, not to the current one, so
    // successive reports do not multiply up. With 2 stored, scales of 1.2 and then 1.5 give 2.4
    // and then 3.
    CameraManager::shared()->setZoomFactor(*_storedZoomFactor * scale);
    drawAim();
  });
  _aimTimer.setInterval(aimFrameInterval);
  QObject::connect(&_aimTimer, &QTimer::timeout, view, [this] {
    drawAim();
    // A resized window moves the picture under the circles; they follow at once, not with the next sighting.
    if (_previewView && _previewView->size() != _overlaySize) drawObjectsOverlay();
    showCameraState();
    // Without frames no sampled frame finds the screen idle: the screen's own time does.
    if (!CameraManager::shared()->isCaptureDeviceUsable() && !_camera->isActiveRecently()) closeIdle();
  });
  return view;
}

// Only files the request: the work is done in onPreviewImage once a frame comes. What the frame is
// used for is decided in createObject, which reads the picture and code targets again at that
// moment.
void NewCameraViewController::requestObjectFromNextFrame() {
  if (_pictureTargetId || _codeRead) {
    _requests->requestPicture();
    return;
  }
  _requests->requestObject();
}

// Sets the object that the next held press takes a picture for, and the callback that receives the
// stored picture. The button is refreshed because a target lifts the conditions that a new object
// has to meet.
void NewCameraViewController::setPictureTarget(const QString& objectId, PictureTaken taken) {
  _pictureTargetId = objectId;
  _pictureTaken = std::move(taken);
  updateCreateButton();
}

void NewCameraViewController::setCodeTarget(CodeRead read) {
  _codeRead = std::move(read);
  updateCreateButton();
}

void NewCameraViewController::codeRead(const QString& code) {
  stopCamera();
  // The callback is copied into the completion, so it can still be called after the screen itself
  // has been released.
  dismiss(true, [read = _codeRead, code] {
    if (read) read(code);
  });
}

void NewCameraViewController::pictureStored(const std::shared_ptr<ActivatorData>& activator) {
  // A null activator means that no picture was stored: the screen stays open and the callback is
  // not called.
  if (!activator) return;
  stopCamera();
  dismiss(true, [taken = _pictureTaken, activator] {
    if (taken) taken(activator);
  });
}

// A picture the guide could never find again is no trigger: the author is told why and aims anew, the screen still
// open and its idle time starting again.
void NewCameraViewController::pictureRefused() {
  _camera->markActive();
  // The alert's builder captures nothing of this screen, so it stays valid even if the screen
  // closes while the alert is queued.
  enqueueSequencedAlert(QStringLiteral("PictureTooPlain"), [] {
    const QString table = QStringLiteral("HomeView");
    auto alert = SequencedAlert::alertControllerWithTitle(localizedString(QStringLiteral("pictureTooPlainTitle"), table),
                                                          localizedString(QStringLiteral("pictureTooPlainMessage"), table),
                                                          SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                    SequencedAlert::Action::Style::defaultStyle, nullptr));
    return alert;
  });
}

void NewCameraViewController::requestFrameSnapshot() { _requests->requestSnapshot(); }

void NewCameraViewController::viewWillAppear(bool /*animated*/) {
  // The clock starts before drawAim reads the elapsed time from it, and it starts anew with each
  // appearance.
  _aimClock.start();
  _aimTimer.start();
  drawAim();
  // The handler is made once and kept when the screen appears again, so the scanned ids and the
  // sightings survive a mere covering of the screen. It cannot be made in the constructor, because
  // shared_from_this needs an owning shared pointer.
  if (!_frames) {
    // A new opening: what the camera saw before, in an opening closed a moment ago, is not what this one sees.
    PhysicalObjectsManager::shared()->forgetSightings();
    _frames = std::make_shared<FrameHandler>(std::dynamic_pointer_cast<NewCameraViewController>(shared_from_this()),
                                             _camera, _requests);
  }
  CameraManager::shared()->setPreviewImageDelegate(_frames);
  PhysicalObjectsManager::shared()->setVisibleObjectsDelegate(_frames);
  PhysicalObjectsManager::shared()->setAccuracyDelegate(_frames);
  // When the guide is back on screen the aim is drawn at once and the camera restarted. If the
  // screen appears while the guide is in the background, this callback is what starts the camera,
  // as the check below skips it.
  _onScreenWatch.start(view(), [this] { stopCamera(); }, [this] {
    drawAim();
    startCamera();
  });
  if (GuideOnScreenWatch::isGuideOnScreen()) startCamera();
  showCameraState();
}

void NewCameraViewController::viewWillDisappear(bool /*animated*/) {
  PhysicalObjectsManager::shared()->setAccuracyDelegate(nullptr);
  PhysicalObjectsManager::shared()->setVisibleObjectsDelegate(nullptr);
  DevicePositionManager::shared()->setProximityDelegate(nullptr);
  _aimTimer.stop();
  // The watch ends before the camera stops, so that a later return of the guide to the foreground
  // cannot start the camera for a screen that is no longer shown.
  _onScreenWatch.stop();
  stopCamera();
}

void NewCameraViewController::startCamera() {
  // The camera starts first because the button's visibility is worked out from whether the camera
  // is active; the other order would work from the old state.
  _camera->start();
  updateCreateButton();
}

void NewCameraViewController::stopCamera() {
  // Pending requests are dropped only when the activity's stop returns true; otherwise they stay
  // for a later frame.
  if (_camera->stop()) _requests->clear();
  updateCreateButton();
}

void NewCameraViewController::closeIdle() {
  stopCamera();
  dismiss(true);
}

void NewCameraViewController::showCameraState() {
  if (!_previewView) return;
  const bool usable = CameraManager::shared()->isCaptureDeviceUsable();
  // The timer calls this again and again, so it acts only on a change: the notice is hidden
  // exactly while the camera is usable, and if that already holds nothing is touched.
  if (_noCameraView->isHidden() == usable) return;
  _noCameraView->setVisible(!usable);
  // An aim over nothing, or a button for the next frame, would promise what cannot happen.
  for (const auto layer : {CameraPreviewLayers::aimBlack, CameraPreviewLayers::aim})
    _previewView->setShapeLayerHidden(layer, !usable);
  updateCreateButton();
}

void NewCameraViewController::updateCreateButton() {
  // The targets may be set before the view is loaded, when there is no button yet. The hint is
  // made in the same loadView, so this one check covers both.
  if (!_createButton) return;
  const bool shown = isCreateButtonShown();
  _createButton->setVisible(shown);
  _createHintLabel->setVisible(shown);
}

// Without a running, usable camera there is no next frame, so the button is hidden in every mode.
// A new object also needs the permission in the settings and one source of a place: a preset
// activation object, an exclusive spot, or active or precise location accuracy. With an exclusive
// spot set, for instance, poor accuracy does not hide the button.
bool NewCameraViewController::isCreateButtonShown() const {
  const auto camera = CameraManager::shared();
  if (!camera->isCameraActive() || !camera->isCaptureDeviceUsable()) return false;
  // A picture or a code for an object needs no place of its own: the object has one.
  if (_pictureTargetId || _codeRead) return true;
  const auto settings = SettingsManager::shared();
  const bool allowed = settings->isObjectCreationAllowed();
  const auto accuracy = PhysicalObjectsManager::shared()->locationAccuracyClass();
  const bool placed = settings->recordingPresets()->tagValue(ActivatorData::activationObjectIdKey).has_value() ||
                      MainPreviewManager::shared()->exclusiveSpotInfo().has_value() ||
                      accuracy == PhysicalObjectsManager::AccuracyClass::active ||
                      accuracy == PhysicalObjectsManager::AccuracyClass::precise;
  return allowed && placed;
}

void NewCameraViewController::FrameHandler::accuracyChanged() {
  // Accuracy is one of the conditions for showing the button, so the button is refreshed whenever
  // it changes.
  onScreen([](NewCameraViewController& screen) { screen.updateCreateButton(); });
}

void NewCameraViewController::drawAim() {
  if (!_previewView) return;
  // The elapsed milliseconds are passed on as seconds: 1500 becomes 1.5.
  CameraPreviewLayers::drawAim(*_previewView, CameraManager::shared()->aimRelativeSize(),
                               static_cast<double>(_aimClock.elapsed()) / 1000.0);
}

void NewCameraViewController::drawObjectsOverlay() {
  if (!_previewView) return;
  const auto paths = CameraOverlayPaths::make(PhysicalObjectsManager::shared()->visibleObjects(),
                                              CameraManager::shared()->lastFrameSize(),
                                              _previewView->previewGeometry(), _previewView->width(),
                                              focusedObjectId(), std::nullopt);
  _previewView->setShapeLayerPath(CameraPreviewLayers::objects, paths.objects);
  _previewView->setShapeLayerPath(CameraPreviewLayers::recognized, paths.selected);
  // Remembers the size these paths were made for; the timer compares it with the preview's size to
  // notice a resize.
  _overlaySize = _previewView->size();
}

void NewCameraViewController::markCameraActive() {
  _camera->markActive();
  drawObjectsOverlay();
}

void NewCameraViewController::FrameHandler::onPreviewImage(const QImage& image,
                                                           const std::shared_ptr<const CameraViewInfo>& pose) {
  // A requested object comes before everything else and uses up the frame: it is neither searched
  // nor saved, and a snapshot asked for at the same time waits for the next frame.
  if (_requests->takeObject()) {
    createObject(image, pose);
    return;
  }
  // The snapshot is handled before the checks for recording and idleness, so it is saved even when
  // the frame is not searched.
  if (_requests->takeSnapshot()) MainQueue::async([image] { NextFrameRequests::saveSnapshot(image); });
  // A recording would be disturbed by the search, and it is no sign of the camera being idle either.
  if (AudioDataManager::isRecording()) return;
  if (camera->isActiveRecently()) {
    searchFrame(image, pose);
    return;
  }
  onScreen([](NewCameraViewController& screen) { screen.closeIdle(); });
}

void NewCameraViewController::FrameHandler::searchFrame(const QImage& image,
                                                        const std::shared_ptr<const CameraViewInfo>& pose) {
  {
    std::lock_guard lock(_frameMutex);
    // The stored image also marks a search in progress: a frame that arrives meanwhile is dropped,
    // not queued. The lock ends with this block, so that visibleObjectsChanged can take it and
    // read the frame while the search runs.
    if (_lastFrameImage) return;
    _lastFrameImage = image;
  }
  const auto manager = PhysicalObjectsManager::shared();
  // Another camera screen may be searching a frame of its own.
  if (!manager->lastFrameImage()) {
    // Claims the shared manager for this frame until the image is reset below; without that reset
    // no later frame would get past the check above.
    manager->setLastFrameImage(image);
    manager->modelDetectorMutex().read([&] {
      manager->setLastFrameViewInfo(pose);
      ModelImageDetector::detectFrame(image, manager.get());
    });
    manager->updateVisibleObjects();
    manager->setLastFrameImage(std::nullopt);
  }
  std::lock_guard lock(_frameMutex);
  _lastFrameImage.reset();
}

void NewCameraViewController::FrameHandler::createObject(const QImage& image,
                                                         const std::shared_ptr<const CameraViewInfo>& pose) {
  bool allowed = false;
  bool readsCode = false;
  std::optional<QString> pictureTargetId;
  // The targets belong to the main thread, so the capture queue waits here for the answer. If the
  // screen is gone there is no target, and mayCreateObject alone decides; it is not asked when a
  // code or a picture is wanted.
  MainQueue::sync([&] {
    if (const auto screen = _screen.lock()) {
      pictureTargetId = screen->pictureTargetId();
      readsCode = screen->readsCode();
    }
    allowed = readsCode || pictureTargetId || NextFrameRequests::mayCreateObject();
  });
  if (!allowed) return;
  // Reading a code comes before taking a picture if both targets are set. Only the first code
  // found is handed on, and a frame without one leaves the screen open.
  if (readsCode) {
    const auto codes = CodeReader().read(image);
    if (codes.empty()) {
      Log::print(QStringLiteral("No code in the frame"));
      return;
    }
    onScreen([code = codes.front().text](NewCameraViewController& screen) { screen.codeRead(code); });
    return;
  }
  bool tooFewFeatures = false;
  if (pictureTargetId) {
    const auto activator =
        PhysicalObjectsManager::shared()->addActivatorFromImage(*pictureTargetId, image, pose, &tooFewFeatures);
    onScreen([activator, tooFewFeatures](NewCameraViewController& screen) {
      // A refusal leaves the screen open with its alert, and pictureStored then does nothing for a
      // null activator.
      if (tooFewFeatures) screen.pictureRefused();
      screen.pictureStored(activator);
    });
    return;
  }
  const auto object = PhysicalObjectsManager::shared()->createObjectFromImage(image, pose, &tooFewFeatures);
  if (tooFewFeatures) onScreen([](NewCameraViewController& screen) { screen.pictureRefused(); });
  if (!object) return;
  // Posted without the screen, since neither the focus nor the editor needs it: the editor is
  // opened by the preview's delegate. The object is looked up again by its id on the main thread,
  // and a refused focus leaves playback running and opens no editor.
  MainQueue::async([objectId = object->objectId()] {
    const auto preview = MainPreviewManager::shared();
    // Made at the visitor's press, as a scan is.
    if (!preview->focus(pointedFocus(objectId, std::nullopt, true))) return;
    AudioDataManager::shared()->stop();
    const auto created = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
    if (const auto screen = preview->delegate(); screen && created) screen->openObjectEditor(created);
  });
}

void NewCameraViewController::FrameHandler::visibleObjectsChanged(
    const std::map<QString, std::shared_ptr<VisibleObjectData>>& visibleObjects) {
  const auto manager = CameraManager::shared();
  const QString pointedId = PointedObjectFinder::pointedObject(visibleObjects, manager->lastFrameSize(),
                                                               manager->lastFrameCenter(), manager->aimRelativeSize())
                                .value_or(QString());
  std::shared_ptr<VisibleObjectData> pointed;
  std::optional<QImage> frame;
  bool isScan = false;
  bool changed = false;
  {
    std::lock_guard lock(_frameMutex);
    // Every searched frame reports, whether or not anything moved: a report alone keeps nothing open.
    changed = !VisibleObjectData::sameItems(visibleObjects, _lastVisibleObjects);
    _lastVisibleObjects = visibleObjects;
    // An object is handed over only when it enters the aim. If reports point at A, A, nothing and
    // A, the first and the fourth hand it over; the empty third resets the last id. Only the first
    // counts as a scan, because A is in the scanned ids by the fourth.
    if (!pointedId.isEmpty() && pointedId != _lastVisibleId) pointed = visibleObjects.at(pointedId);
    _lastVisibleId = pointedId;
    frame = _lastFrameImage;
    if (pointed) {
      isScan = !_scannedIds.contains(pointedId);
      _scannedIds.insert(pointedId);
    }
  }
  // The model and the home preview live on the main thread: the pointed object is handed over in the order
  // it was seen, before the overlay is redrawn.
  MainQueue::async([screen = _screen, pointedId, pointed, frame, isScan, changed] {
    if (pointed) {
      if (pointed->type == VisibleObjectData::ObjectType::physicalObject) {
        focusPointedObject(pointedId, *pointed, frame, isScan);
      } else if (isScan) {
        PhysicalObjectsManager::shared()->handleScannedCode(pointedId);
      } else {
        // A code whose reading drops out (blur, distance) and comes back is still the scan it was.
        PhysicalObjectsManager::shared()->handleSensedCode(pointedId);
      }
      Log::print(QStringLiteral("Start pointing at ") + Log::outside(pointedId));
    }
    // The focus or code above is handled even if the screen has closed meanwhile; only the drawing
    // needs it alive.
    const auto live = screen.lock();
    if (!live) return;
    // Both branches redraw the circles, but only a change of the sightings also restarts the idle
    // time.
    if (changed)
      live->markCameraActive();
    else
      live->drawObjectsOverlay();
  });
}
