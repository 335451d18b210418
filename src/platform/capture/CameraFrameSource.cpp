/*
 * Joins the default camera to a capture session and a video sink, and passes the sink's frames to
 * the base class unconverted. The camera's signals keep copies of the zoom values and mark a
 * failure. Construction comes in two steps, because the frame handler needs the shared pointer
 * that exists only after the constructor.
 */
#include "platform/capture/CameraFrameSource.h"

#include "platform/app/Log.h"
#include "platform/app/MainThreadEnding.h"

#include <QCameraFormat>
#include <QMediaDevices>
#include <QVideoFrame>

#include <cstdlib>

namespace {

std::optional<QCameraFormat> formatNearestHighDefinition(const QCameraDevice& device) {
  std::optional<QCameraFormat> nearest;
  qint64 nearestDifference = 0;
  for (const QCameraFormat& format : device.videoFormats()) {
    const QSize size = format.resolution();
    // Compares pixel counts, not shapes: against 921600 pixels, 640 x 480 differs by 614400 and
    // 1920 x 1080 by 1152000, so the smaller one is nearer. Of equally near formats the first
    // listed stays.
    const qint64 difference = std::llabs(qint64(size.width()) * size.height() - 1280LL * 720LL);
    if (!nearest || difference < nearestDifference) {
      nearest = format;
      nearestDifference = difference;
    }
  }
  return nearest;
}

}  // namespace

std::shared_ptr<CameraFrameSource> CameraFrameSource::create(double fieldOfView, int rotation) {
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) return nullptr;
  // The preview queue holds the source while it hands on a frame; the camera and its session belong to the main
  // thread.
  auto source = MainThreadEnding::share(new CameraFrameSource(device, fieldOfView, rotation));
  // Has to follow share: weak_from_this is empty until a shared pointer owns the source, and every
  // frame would then be dropped.
  source->connectCamera();
  return source;
}

CameraFrameSource::CameraFrameSource(const QCameraDevice& device, double fieldOfView, int rotation)
    : FrameSource(fieldOfView, rotation), _camera(device) {
  if (const auto format = formatNearestHighDefinition(device)) _camera.setCameraFormat(*format);
  _session.setCamera(&_camera);
  _session.setVideoSink(&_sink);
}

void CameraFrameSource::connectCamera() {
  // Read once here, since the signal tells only of later changes.
  _maxZoomFactor = _camera.maximumZoomFactor();
  QObject::connect(&_camera, &QCamera::errorOccurred, &_camera,
                   [this](QCamera::Error, const QString& errorString) {
                     Log::print(QStringLiteral("Camera error: %1").arg(errorString));
                     setFailed();
                   });
  QObject::connect(&_camera, &QCamera::zoomFactorChanged, &_camera, [this](float factor) { _zoomFactor = factor; });
  QObject::connect(&_camera, &QCamera::maximumZoomFactorChanged, &_camera,
                   [this](float factor) { _maxZoomFactor = factor; });
  // Frames are handed on from the camera's thread at once; converting them is left to the frame queue.
  QObject::connect(
      &_sink, &QVideoSink::videoFrameChanged, &_sink,
      [weakSelf = weak_from_this()](const QVideoFrame& frame) {
        // Locking keeps the source alive during the delivery, or skips the frame when its last
        // owner has gone. The inner function holds its own QVideoFrame, as it may run after this
        // handler has returned.
        if (const auto self = std::static_pointer_cast<CameraFrameSource>(weakSelf.lock()))
          self->deliverFrame([frame] { return frame.toImage(); });
      },
      Qt::DirectConnection);
}

void CameraFrameSource::setVideoZoomFactor(double factor) { _camera.setZoomFactor(float(factor)); }

void CameraFrameSource::startProducing() { _camera.start(); }

void CameraFrameSource::stopProducing() { _camera.stop(); }
