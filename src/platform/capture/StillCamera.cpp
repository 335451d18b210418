/*
 * Takes a single picture through Qt's signals: capture() wires session, camera and image capture
 * together and returns, and the handler is called later, from whichever of the picture or the
 * error comes first.
 */
#include "platform/capture/StillCamera.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>

bool StillCamera::isAvailable() { return !QMediaDevices::videoInputs().isEmpty(); }

StillCamera::StillCamera(QObject* parent) : QObject(parent) {}

StillCamera::~StillCamera() = default;

bool StillCamera::capture(Handler handler) {
  if (!isAvailable()) return false;
  _handler = std::move(handler);
  _session = std::make_unique<QMediaCaptureSession>();
  _camera = new QCamera(QMediaDevices::defaultVideoInput(), this);
  _capture = new QImageCapture(this);
  _session->setCamera(_camera);
  _session->setImageCapture(_capture);
  const auto finish = [this](const QImage& picture) {
    _camera->stop();
    // Emptying the member before the call lets the handler run only once, even if another signal
    // follows.
    if (auto done = std::exchange(_handler, {})) done(picture);
  };
  connect(_capture, &QImageCapture::imageCaptured, this, [finish](int, const QImage& picture) { finish(picture); });
  connect(_capture, &QImageCapture::errorOccurred, this,
          [finish](int, QImageCapture::Error, const QString&) { finish({}); });
  // The first picture is taken as soon as the camera can take one.
  connect(_capture, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
    // Readiness can be signalled again after the picture; the emptied handler then prevents
    // another capture.
    if (ready && _handler) _capture->capture();
  });
  _camera->start();
  return true;
}
