#pragma once

#include "platform/capture/FrameSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QVideoSink>

#include <atomic>
#include <memory>

// The system's default camera through Qt Multimedia, set to the format nearest 1280 x 720. Linux cameras
// report no lens position, no field of view and no mounting; they film upright unless told otherwise, and all of
// their zoom is upscaling. An error of the camera leaves it failed. Made and run on the main
// thread; frames come from the camera's own thread and are converted on the frame queue.
class CameraFrameSource : public FrameSource {
 public:
  // None when the system lists no camera.
  static std::shared_ptr<CameraFrameSource> create(double fieldOfView = defaultFieldOfView,
                                                   int rotation = uprightRotation);

  double videoMaxZoomFactor() const override { return _maxZoomFactor; }
  double videoZoomFactor() const override { return _zoomFactor; }
  void setVideoZoomFactor(double factor) override;

 protected:
  void startProducing() override;
  void stopProducing() override;

 private:
  CameraFrameSource(const QCameraDevice& device, double fieldOfView, int rotation);
  void connectCamera();

  QCamera _camera;
  QMediaCaptureSession _session;
  QVideoSink _sink;
  // Kept apart from the camera object, which may be asked only on the main thread.
  std::atomic<double> _zoomFactor{1.0};
  std::atomic<double> _maxZoomFactor{1.0};
};
