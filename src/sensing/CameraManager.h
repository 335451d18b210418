#pragma once

#include "core/ApproxNumber.h"
#include "core/Mutex.h"
#include "core/SequencedAlert.h"
#include "platform/capture/FrameQueue.h"
#include "platform/capture/FrameSource.h"
#include "platform/capture/MachineReadableCode.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "sensing/PreviewImageDelegate.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Owns the back camera: samples its frames at a low rate and hands each sampled frame with the current pose
// to the preview-image delegate; passes the codes the camera reads on. Keeps the frame geometry, the focus
// distance and the zoom that projection, recognition and the camera screen read.
//
// Frames arrive on the queue "Preview Images", codes on the main queue; start and stop are called on the
// main queue. Frame size, frame centre and focus distance are written on the frame queue and may be read on
// any thread.
class CameraManager : public std::enable_shared_from_this<CameraManager> {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using VisibleObjectsCountProvider = std::function<int()>;
  using DetectedCodesHandler = std::function<void(const std::vector<MachineReadableCode>& codes)>;

  static constexpr std::chrono::milliseconds busySamplingInterval{400};
  static constexpr std::chrono::milliseconds idleSamplingInterval{1000};

  static std::shared_ptr<CameraManager> shared();
  // Without a capture device the manager keeps its defaults, never starts and never delivers anything.
  static std::shared_ptr<CameraManager> create(std::shared_ptr<FrameSource> captureDevice,
                                               Clock clock = std::chrono::steady_clock::now);
  virtual ~CameraManager();
  CameraManager(const CameraManager&) = delete;
  CameraManager& operator=(const CameraManager&) = delete;

  // The live picture of the capture session, every frame of it; none without a capture device.
  std::shared_ptr<VideoPreviewLayer> makeVideoPreviewLayer() const;
  bool hasCaptureDevice() const { return _captureDevice != nullptr; }
  // A capture device that has not failed: frames may come.
  bool isCaptureDeviceUsable() const { return _captureDevice && !_captureDevice->hasFailed(); }
  // Hands the next frame of the capture session to the handler on the main queue, running the session for it
  // when nothing else does; a still picture needs no other camera than the one recognition looks through.
  // False at once without a capture device.
  bool takePicture(std::function<void(const QImage& picture)> handler);

  std::shared_ptr<PreviewImageDelegate> previewImageDelegate() const;
  void setPreviewImageDelegate(const std::weak_ptr<PreviewImageDelegate>& delegate);

  double aimRelativeSize() const { return _aimRelativeSize; }
  double maxZoomFactor() const { return _maxZoomFactor; }
  QSizeF lastFrameSize() const;
  QPointF lastFrameCenter() const;
  std::optional<ApproxNumber> focusedDistance() const;
  // Degrees across the frame's long side; none without a capture device.
  std::optional<double> videoFieldOfView() const;
  // 1 without a capture device.
  double videoZoomFactor() const;

  double zoomFactor() const;
  void setZoomFactor(double factor);
  void setDeviceZoomFactor(double factor);

  void start();
  void stop();
  // Returns once no frame is being handled any more; for the end of the application, after stop, before the
  // managers that frame handlers use go. The main queue keeps running meanwhile.
  void drainFrames();
  // Between a start that reached the capture device and the next stop.
  bool isCameraActive();
  virtual void configureSession();
  virtual void configureMetadataOutput();
  virtual std::optional<QImage> imageFromSampleBuffer(const QImage& sampleBuffer);

  // The video output's delegate: the frame path, on the queue "Preview Images".
  void captureOutput(const QImage& sampleBuffer);
  // The code output's delegate, on the main queue.
  void captureOutput(const std::vector<MachineReadableCode>& metadataObjects);

  void cameraAccessAnswered(bool granted);
  static std::shared_ptr<SequencedAlert> makeCameraAccessAlert();

  // Set by the physical-objects manager. Without them no object counts as visible and codes are dropped.
  // The count is asked for on the frame queue.
  void setVisibleObjectsCountProvider(VisibleObjectsCountProvider provider);
  void setDetectedCodesHandler(DetectedCodesHandler handler);

  // Lens position 0 is the nearest focus, 1 the farthest.
  static ApproxNumber focusedDistanceForLensPosition(double lensPosition);

 protected:
  CameraManager(std::shared_ptr<FrameSource> captureDevice, Clock clock);
  // Connects the device; run once, right after construction.
  void setUpCaptureDevice();

 private:
  struct FrameGeometry {
    QSizeF size{1080, 1920};
    std::optional<std::chrono::steady_clock::time_point> time;
    std::optional<ApproxNumber> focusedDistance;
  };

  std::optional<QImage> sampledImage(const QImage& sampleBuffer);
  bool isFrameDue() const;
  int visibleObjectsCount() const;
  void deliverPreviewImage(const QImage& image);

  std::atomic<double> _aimRelativeSize{1.0};
  double _maxZoomFactor = 1.0;
  // The device and its session in one; none without a camera.
  std::shared_ptr<FrameSource> _captureDevice;
  std::shared_ptr<FrameQueue> _imagePreviewQueue;
  // The session hands frames to layers it holds weakly, so the picture's layer lives here until its frame came.
  std::shared_ptr<VideoPreviewLayer> _pictureLayer;
  bool _pictureStartedSession = false;
  QList<quint32> _supportedPixelFormats{FrameSource::pixelFormat32BGRA, FrameSource::pixelFormat24BGR,
                                        FrameSource::pixelFormat32RGBA};
  Mutex _cameraMutext;
  bool _isCameraActive = false;
  Clock _clock;

  mutable std::mutex _frameGeometryLock;
  FrameGeometry _frameGeometry;

  mutable std::mutex _hooksLock;
  std::weak_ptr<PreviewImageDelegate> _previewImageDelegate;
  VisibleObjectsCountProvider _visibleObjectsCount;
  DetectedCodesHandler _detectedCodesHandler;
};
