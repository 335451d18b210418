#pragma once

#include "platform/capture/FrameQueue.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FrameSource;

// The live picture of a capture session: every frame the session captures, in the form its video output
// gives them, for a view on the main thread. Frames are converted on a queue of the layer's own, so that
// a slow frame handler on the video output's queue never holds up the picture; of the frames that arrive
// while the main thread is busy, only the newest is shown.
class VideoPreviewLayer : public std::enable_shared_from_this<VideoPreviewLayer> {
 public:
  using FrameHandler = std::function<void(const QImage& frame)>;

  static std::shared_ptr<VideoPreviewLayer> create(const std::shared_ptr<FrameSource>& session);
  VideoPreviewLayer(const VideoPreviewLayer&) = delete;
  VideoPreviewLayer& operator=(const VideoPreviewLayer&) = delete;

  // Called on the main thread with each frame to show.
  void setFrameHandler(FrameHandler handler) { _frameHandler = std::move(handler); }
  // The session's part, from any thread: makeFrame gives the captured frame.
  void enqueue(std::function<QImage()> makeFrame);

 private:
  VideoPreviewLayer();
  void offer(const QImage& frame);
  void showNewest();

  const std::shared_ptr<FrameQueue> _queue;
  std::mutex _newestLock;
  std::optional<QImage> _newest;
  FrameHandler _frameHandler;
};
