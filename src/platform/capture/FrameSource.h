#pragma once

#include "platform/capture/CodeReader.h"
#include "platform/capture/FrameQueue.h"
#include "platform/capture/MachineReadableCode.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class VideoPreviewLayer;

// The back camera as the capture manager sees it: the device (zoom, lens, field of view), its session
// (running or not), the video output (pixel format, orientation, frames handed to a serial queue with late
// frames dropped) and the code output (QR and EAN-13 codes handed to the main queue).
//
// Frames are made on the video delegate's queue. While the output is in portrait, every frame reaches the
// delegate as a 720 x 1280 portrait image: the frame is turned by the source's rotation, which brings the scene
// upright, then scaled to fill that size and cut at its edges. A desktop's camera films upright, so its landscape
// frame is cut to the middle of the scene, not turned; only a source declared turned (a phone's sensor lies a quarter
// turned in the hand, and so do its recordings) is turned back. Preview layers get every frame in the same form, on
// queues of their own; a frame is converted once for all of them. Codes are read from every frame that reaches the
// queue; only frames that hold at least one code are reported, so that codes which leave the picture fade out with
// their age instead of vanishing at once.
//
// The default source is chosen by the environment:
//   GUIDE_CAMERA_SOURCE          "camera" or unset: the system's default camera, when one is listed;
//                                "none": no camera; a folder: its images in name order; a file: a video file
//   GUIDE_CAMERA_FRAME_RATE      frames per second of a folder (default 10) or a video file (default: its own)
//   GUIDE_CAMERA_LOOP            "false" or "0" plays a folder or a video file once (default: over and over)
//   GUIDE_CAMERA_FIELD_OF_VIEW   the camera's field of view in degrees across the frame's long side
//                                (default 60; Linux cameras do not report it)
//   GUIDE_CAMERA_ROTATION        0, 90, 180 or 270: the degrees clockwise that bring the source's frames upright
//                                (default 0: they come upright; Linux cameras do not report it either)
// Without a camera no source exists.
class FrameSource : public std::enable_shared_from_this<FrameSource> {
 public:
  static constexpr quint32 pixelFormat32BGRA = 0x42475241;  // 'BGRA'
  static constexpr quint32 pixelFormat24BGR = 0x32344247;   // '24BG'
  static constexpr quint32 pixelFormat32RGBA = 0x52474241;  // 'RGBA'
  static constexpr double defaultFieldOfView = 60.0;
  // Frames that come upright.
  static constexpr int uprightRotation = 0;
  static inline const QSize portraitFrameSize{720, 1280};

  using SampleBufferHandler = std::function<void(const QImage& sampleBuffer)>;
  using MetadataObjectsHandler = std::function<void(const std::vector<MachineReadableCode>& metadataObjects)>;

  static std::shared_ptr<FrameSource> createDefault();
  virtual ~FrameSource() = default;
  FrameSource(const FrameSource&) = delete;
  FrameSource& operator=(const FrameSource&) = delete;

  // Device. The lens position runs from 0 (nearest) to 1 (farthest); none where the device does not tell.
  virtual std::optional<double> lensPosition() const { return std::nullopt; }
  virtual double videoMaxZoomFactor() const { return 1.0; }
  virtual double videoZoomFactorUpscaleThreshold() const { return 1.0; }
  virtual double videoZoomFactor() const { return _videoZoomFactor; }
  // Answers the error when the device refuses; the zoom may be set only while the device is locked.
  virtual std::optional<QString> lockForConfiguration() { return std::nullopt; }
  virtual void unlockForConfiguration() {}
  virtual void setVideoZoomFactor(double factor) { _videoZoomFactor = factor; }
  // Degrees across the long side of the frames as they reach the delegate: a frame cut from a wider one shows less
  // than the camera's whole field of view.
  double videoFieldOfView() const { return *_deliveredFieldOfView; }
  // Degrees clockwise that bring a frame of the device upright.
  virtual int rotation() const { return _rotation; }

  // Session.
  void startRunning();
  void stopRunning();
  bool isRunning() const { return _isRunning; }
  // A device that failed (another program holds it, it was unplugged) delivers nothing until it is started again.
  bool hasFailed() const { return _hasFailed; }

  // Video output.
  virtual bool canAddVideoOutput() const { return true; }
  virtual QList<quint32> availableVideoPixelFormats() const;
  void setVideoPixelFormat(quint32 pixelFormat);
  std::optional<quint32> videoPixelFormat() const;
  bool isPortrait() const { return _isPortrait; }
  void setPortrait() { _isPortrait = true; }
  void setSampleBufferDelegate(SampleBufferHandler handler, const std::shared_ptr<FrameQueue>& queue);
  // Held weakly: a layer gets frames for as long as its owner keeps it.
  void addPreviewLayer(const std::shared_ptr<VideoPreviewLayer>& layer);

  // Code output; its delegate is called on the main queue.
  QList<MachineReadableCode::Type> availableMetadataObjectTypes() const;
  void setMetadataObjectTypes(const QList<MachineReadableCode::Type>& types);
  QList<MachineReadableCode::Type> metadataObjectTypes() const;
  void setMetadataObjectsDelegate(MetadataObjectsHandler handler);

  // The 720 x 1280 portrait form of a frame that the rotation brings upright (see above).
  static QImage portraitFrame(const QImage& frame, int rotation);
  // The field of view across the portrait frame's long side, cut from a frame of that size once it is upright, for a
  // camera with that field of view across its frames' long side.
  static double portraitFieldOfView(QSize uprightSize, double fieldOfView);

 protected:
  FrameSource(double fieldOfView, int rotation);

  // Called from any thread. The image is made on the frame queue, and only for a frame that is not dropped.
  void deliverFrame(std::function<QImage()> makeImage);
  std::shared_ptr<FrameQueue> sampleBufferQueue() const;
  void setFailed() { _hasFailed = true; }
  virtual void startProducing() = 0;
  virtual void stopProducing() = 0;

 private:
  // The frame as every output sees it, made once by whichever output asks first.
  std::function<QImage()> convertedOnce(std::function<QImage()> makeImage) const;
  std::vector<std::shared_ptr<VideoPreviewLayer>> livePreviewLayers();
  void handleFrame(const std::function<QImage()>& convertedFrame);
  void reportCodes(const QImage& frame);
  QImage inVideoPixelFormat(const QImage& frame) const;

  const double _fieldOfView;
  const int _rotation;
  // Written wherever a frame is cut to portrait.
  const std::shared_ptr<std::atomic<double>> _deliveredFieldOfView;
  std::atomic<double> _videoZoomFactor{1.0};
  std::atomic<bool> _isRunning{false};
  std::atomic<bool> _hasFailed{false};
  std::atomic<bool> _isPortrait{false};

  mutable std::mutex _outputLock;
  std::optional<quint32> _videoPixelFormat;
  SampleBufferHandler _sampleBufferDelegate;
  std::weak_ptr<FrameQueue> _sampleBufferQueue;
  QList<MachineReadableCode::Type> _metadataObjectTypes;
  MetadataObjectsHandler _metadataObjectsDelegate;
  std::vector<std::weak_ptr<VideoPreviewLayer>> _previewLayers;

  CodeReader _codeReader;  // used on the frame queue only
};
