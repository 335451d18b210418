/*
 * Connects a capture device to the rest of the program and thins its frames to a rate that
 * recognition can follow. A frame passes captureOutput, is accepted or dropped by sampledImage
 * under _cameraMutext, and then goes out through deliverPreviewImage with that lock released.
 * Codes take a separate, shorter path straight to their handler. _cameraMutext guards the active
 * flag, _frameGeometryLock the data of the last frame, and _hooksLock the delegate and the two
 * callbacks, which are copied out before they are called. The device callbacks hold the manager
 * weakly, so they do not keep it alive.
 */
#include "sensing/CameraManager.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/PermissionRequests.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/MainThreadEnding.h"
#include "platform/app/SharedInstance.h"
#include "sensing/DevicePositionManager.h"

#include <algorithm>

std::shared_ptr<CameraManager> CameraManager::shared() {
  return SharedInstance<CameraManager>::get([] { return create(FrameSource::createDefault()); });
}

std::shared_ptr<CameraManager> CameraManager::create(std::shared_ptr<FrameSource> captureDevice, Clock clock) {
  // A frame being handled on the preview queue holds the manager, and with it the frame source's timers.
  auto manager = MainThreadEnding::share(new CameraManager(std::move(captureDevice), std::move(clock)));
  // weak_from_this works only once a shared_ptr owns the manager. Connected from the constructor,
  // the callbacks would hold an empty weak pointer and drop every frame.
  manager->setUpCaptureDevice();
  return manager;
}

CameraManager::CameraManager(std::shared_ptr<FrameSource> captureDevice, Clock clock)
    : _captureDevice(std::move(captureDevice)),
      _imagePreviewQueue(FrameQueue::create(QStringLiteral("Preview Images"))),
      _clock(std::move(clock)) {}

// The device is shared and may outlive the manager, so both outputs are unhooked here. A callback
// that still arrives finds its weak pointer expired and does nothing.
CameraManager::~CameraManager() {
  if (!_captureDevice) return;
  _captureDevice->setSampleBufferDelegate(nullptr, nullptr);
  _captureDevice->setMetadataObjectsDelegate(nullptr);
}

// The zoom limit is the device's maximum or twice its upscale threshold, whichever is smaller, but
// at least 1: a maximum of 16 with a threshold of 3 gives 6. The setters depend on that lower
// bound.
void CameraManager::setUpCaptureDevice() {
  if (!_captureDevice) return;
  // A device that reports nonsense must not leave an empty zoom range.
  _maxZoomFactor = std::max(1.0, std::min(_captureDevice->videoMaxZoomFactor(),
                                          2 * _captureDevice->videoZoomFactorUpscaleThreshold()));
  configureSession();
  // Without a video output the setup ends here, so the code output is not connected either.
  if (!_captureDevice->canAddVideoOutput()) {
    Log::print(QStringLiteral("Cannot set capture ov preview frames"));
    return;
  }
  _captureDevice->setSampleBufferDelegate(
      [weakSelf = weak_from_this()](const QImage& sampleBuffer) {
        if (const auto self = weakSelf.lock()) self->captureOutput(sampleBuffer);
      },
      _imagePreviewQueue);
  configureMetadataOutput();
}

std::shared_ptr<VideoPreviewLayer> CameraManager::makeVideoPreviewLayer() const {
  return _captureDevice ? VideoPreviewLayer::create(_captureDevice) : nullptr;
}

bool CameraManager::takePicture(std::function<void(const QImage& picture)> handler) {
  if (!_captureDevice) return false;
  // A second request before the first frame replaces the first; whether the session is the picture's to stop
  // was decided by the first.
  if (!_pictureLayer) _pictureStartedSession = !_captureDevice->isRunning();
  _pictureLayer = makeVideoPreviewLayer();
  _pictureLayer->setFrameHandler([weakSelf = weak_from_this(), handler = std::move(handler)](const QImage& frame) {
    const auto self = weakSelf.lock();
    // An empty _pictureLayer means that a frame was already handed over; a further one is ignored.
    if (!self || !self->_pictureLayer) return;
    // The layer ends after this call, which runs inside it.
    MainQueue::async([layer = std::exchange(self->_pictureLayer, nullptr)] {});
    // Recognition may have started the camera meanwhile; then the session stays on for it.
    if (self->_pictureStartedSession && !self->isCameraActive()) self->_captureDevice->stopRunning();
    // _pictureLayer is already empty at this point, so the handler may call takePicture again and
    // that request decides afresh who stops the session.
    handler(frame);
  });
  // This goes past start(), so _isCameraActive stays false and sampledImage drops the frames of a
  // session that runs for the picture alone.
  if (_pictureStartedSession) _captureDevice->startRunning();
  return true;
}

std::shared_ptr<PreviewImageDelegate> CameraManager::previewImageDelegate() const {
  std::lock_guard lock(_hooksLock);
  return _previewImageDelegate.lock();
}

void CameraManager::setPreviewImageDelegate(const std::weak_ptr<PreviewImageDelegate>& delegate) {
  std::lock_guard lock(_hooksLock);
  _previewImageDelegate = delegate;
}

QSizeF CameraManager::lastFrameSize() const {
  std::lock_guard lock(_frameGeometryLock);
  return _frameGeometry.size;
}

// Before the first delivered frame this is the centre of the default 1080 by 1920 frame, (540,
// 960).
QPointF CameraManager::lastFrameCenter() const {
  const QSizeF size = lastFrameSize();
  return QPointF(size.width() / 2, size.height() / 2);
}

std::optional<ApproxNumber> CameraManager::focusedDistance() const {
  std::lock_guard lock(_frameGeometryLock);
  return _frameGeometry.focusedDistance;
}

std::optional<double> CameraManager::videoFieldOfView() const {
  if (!_captureDevice) return std::nullopt;
  return _captureDevice->videoFieldOfView();
}

double CameraManager::videoZoomFactor() const { return _captureDevice ? _captureDevice->videoZoomFactor() : 1.0; }

double CameraManager::zoomFactor() const { return videoZoomFactor() / _aimRelativeSize; }

// Resetting the aim size to 1 makes zoomFactor() read back the device's own zoom. With a limit of
// 6, a request for 10 becomes 6 and one for 0.5 becomes 1.
void CameraManager::setZoomFactor(double factor) {
  setDeviceZoomFactor(std::clamp(factor, 1.0, _maxZoomFactor));
  _aimRelativeSize = 1.0;
}

void CameraManager::setDeviceZoomFactor(double factor) {
  if (!_captureDevice) return;
  // If the device cannot be locked, the zoom stays as it was and the error is only logged.
  if (const auto error = _captureDevice->lockForConfiguration()) {
    Log::print(*error);
    return;
  }
  _captureDevice->setVideoZoomFactor(std::clamp(factor, 1.0, _maxZoomFactor));
  _captureDevice->unlockForConfiguration();
}

// The pixel format is chosen again before each run. Without a device the active flag stays false,
// so isCameraActive does not report a camera that never ran.
void CameraManager::start() {
  _cameraMutext.write([this] {
    configureSession();
    if (!_captureDevice) return;
    _captureDevice->startRunning();
    _isCameraActive = true;
    Log::print(QStringLiteral("Camera started"));
  });
}

// A second stop finds the flag cleared and does nothing. A frame sampled just before may still be
// with the delegate, since delivery happens outside the lock; drainFrames waits for it.
void CameraManager::stop() {
  _cameraMutext.sync([this] {
    if (!_isCameraActive) return;
    _isCameraActive = false;
    if (_captureDevice) _captureDevice->stopRunning();
    Log::print(QStringLiteral("Camera stopped"));
  });
}

void CameraManager::drainFrames() { _imagePreviewQueue->drain(); }

bool CameraManager::isCameraActive() {
  return _cameraMutext.sync([this] { return _isCameraActive; });
}

void CameraManager::configureSession() {
  if (!_captureDevice) return;
  const QList<quint32> available = _captureDevice->availableVideoPixelFormats();
  // The order of _supportedPixelFormats decides, not the device's: a device offering 32RGBA and
  // 24BGR gets 24BGR. If none matches, the device keeps its format.
  const auto chosen = std::find_if(_supportedPixelFormats.begin(), _supportedPixelFormats.end(),
                                   [&available](quint32 format) { return available.contains(format); });
  if (chosen != _supportedPixelFormats.end()) _captureDevice->setVideoPixelFormat(*chosen);
}

void CameraManager::configureMetadataOutput() {
  if (!_captureDevice) return;
  _captureDevice->setMetadataObjectsDelegate(
      [weakSelf = weak_from_this()](const std::vector<MachineReadableCode>& metadataObjects) {
        if (const auto self = weakSelf.lock()) self->captureOutput(metadataObjects);
      });
  // Only code types the device lists are requested, so the list set below may hold one type or be
  // empty.
  const QList<MachineReadableCode::Type> available = _captureDevice->availableMetadataObjectTypes();
  QList<MachineReadableCode::Type> types;
  for (const auto type : {MachineReadableCode::Type::ean13, MachineReadableCode::Type::qr})
    if (available.contains(type)) types.append(type);
  _captureDevice->setMetadataObjectTypes(types);
}

// Frames of 32 bits per pixel pass on unchanged, and others, such as 24-bit ones, are converted to
// RGB32. A null frame gives none and is not delivered.
std::optional<QImage> CameraManager::imageFromSampleBuffer(const QImage& sampleBuffer) {
  if (sampleBuffer.isNull()) return std::nullopt;
  return sampleBuffer.depth() == 32 ? sampleBuffer : sampleBuffer.convertToFormat(QImage::Format_RGB32);
}

void CameraManager::captureOutput(const QImage& sampleBuffer) {
  std::optional<QImage> image;
  _cameraMutext.write([&] { image = sampledImage(sampleBuffer); });
  // Outside the lock, so that a slow delegate does not hold up start and stop.
  if (image) deliverPreviewImage(*image);
}

std::optional<QImage> CameraManager::sampledImage(const QImage& sampleBuffer) {
  if (!_isCameraActive || !_captureDevice) return std::nullopt;
  if (!_captureDevice->isPortrait()) {
    // The frame at hand was taken in the wrong orientation, so it is given up and sampling goes on
    // with a later one.
    _captureDevice->setPortrait();
    return std::nullopt;
  }
  if (!isFrameDue()) return std::nullopt;
  // The focus distance is refreshed only with a due frame. A device that reports no lens position
  // leaves the previous value in place.
  if (const auto lensPosition = _captureDevice->lensPosition()) {
    std::lock_guard lock(_frameGeometryLock);
    _frameGeometry.focusedDistance = focusedDistanceForLensPosition(*lensPosition);
  }
  return imageFromSampleBuffer(sampleBuffer);
}

bool CameraManager::isFrameDue() const {
  // The count is fetched before _frameGeometryLock is taken, because that mutex is not recursive
  // and a provider that reads the frame size would otherwise block itself. With a visible object
  // the next frame is due 400 ms after the last delivered one, without any after 1000 ms.
  const auto interval = visibleObjectsCount() > 0 ? busySamplingInterval : idleSamplingInterval;
  std::lock_guard lock(_frameGeometryLock);
  return !_frameGeometry.time || _clock() - *_frameGeometry.time >= interval;
}

int CameraManager::visibleObjectsCount() const {
  VisibleObjectsCountProvider provider;
  {
    std::lock_guard lock(_hooksLock);
    // The copy lets the provider run outside _hooksLock, though on the frame path it still runs
    // inside _cameraMutext.
    provider = _visibleObjectsCount;
  }
  return provider ? provider() : 0;
}

void CameraManager::deliverPreviewImage(const QImage& image) {
  {
    // Size and time are stored before the delegate runs, so lastFrameSize() already fits the image
    // it receives. They are stored without a delegate too, which keeps the sampling interval
    // going. Dropped frames do not get here and so do not use up the interval.
    std::lock_guard lock(_frameGeometryLock);
    _frameGeometry.size = image.size();
    _frameGeometry.time = _clock();
  }
  const auto delegate = previewImageDelegate();
  // Without a position manager the application is ending: no frame goes out without its pose.
  const auto positions = delegate ? DevicePositionManager::shared() : nullptr;
  if (positions) delegate->onPreviewImage(image, positions->lastCameraView());
}

void CameraManager::captureOutput(const std::vector<MachineReadableCode>& metadataObjects) {
  DetectedCodesHandler handler;
  {
    std::lock_guard lock(_hooksLock);
    // Copied so that the handler runs without _hooksLock and may itself replace the hooks.
    handler = _detectedCodesHandler;
  }
  if (handler) handler(metadataObjects);
}

void CameraManager::cameraAccessAnswered(bool granted) {
  if (granted) return;
  MainQueue::async([] {
    enqueueSequencedAlert(QStringLiteral("AllowCamera"), [] { return makeCameraAccessAlert(); });
    scheduleNextSequencedAlert();
  });
}

std::shared_ptr<SequencedAlert> CameraManager::makeCameraAccessAlert() {
  return makeAccessRefusedAlert(QStringLiteral("requestCameraAccessAlertMessage"));
}

void CameraManager::setVisibleObjectsCountProvider(VisibleObjectsCountProvider provider) {
  std::lock_guard lock(_hooksLock);
  _visibleObjectsCount = std::move(provider);
}

void CameraManager::setDetectedCodesHandler(DetectedCodesHandler handler) {
  std::lock_guard lock(_hooksLock);
  _detectedCodesHandler = std::move(handler);
}

ApproxNumber CameraManager::focusedDistanceForLensPosition(double lensPosition) {
  // Positions up to about 0.37 give t = 0 and those from 0.7 give t = 1; the distance grows in
  // between. Position 0.5 gives t = 0.4 and u = 0.6, hence about 0.29 with the range 0.06 to 0.83.
  const double t = std::max(0.0, std::min(3 * lensPosition - 1.1, 1.0));
  const double u = 1 - t;
  // The small addends keep the divisors above zero at u = 0, where the result is 2 with the range
  // 0.25 to 1000.
  return ApproxNumber(0.2 / (u + 0.1), 0.05 / (u + 0.2), 0.5 / (u + 0.0005));
}
