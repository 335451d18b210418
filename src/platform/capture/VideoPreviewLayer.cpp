/*
 * Carries frames from the session to a view in two hops: the layer's own queue converts a frame,
 * then the main thread shows it. Between them lies one slot, guarded by a lock.
 */
#include "platform/capture/VideoPreviewLayer.h"

#include "platform/app/MainQueue.h"
#include "platform/capture/FrameSource.h"

std::shared_ptr<VideoPreviewLayer> VideoPreviewLayer::create(const std::shared_ptr<FrameSource>& session) {
  auto layer = std::shared_ptr<VideoPreviewLayer>(new VideoPreviewLayer());
  session->addPreviewLayer(layer);
  return layer;
}

VideoPreviewLayer::VideoPreviewLayer() : _queue(FrameQueue::create(QStringLiteral("Video Preview"))) {}

void VideoPreviewLayer::enqueue(std::function<QImage()> makeFrame) {
  // The weak reference keeps waiting frames from prolonging the layer's life; once it is gone,
  // they are not converted.
  _queue->submit([weakSelf = weak_from_this(), makeFrame = std::move(makeFrame)] {
    if (const auto self = weakSelf.lock()) self->offer(makeFrame());
  });
}

// One hand-over to the main thread at a time: a frame that comes before the last one was shown replaces it.
void VideoPreviewLayer::offer(const QImage& frame) {
  if (frame.isNull()) return;
  {
    std::lock_guard lock(_newestLock);
    const bool handedOver = _newest.has_value();
    _newest = frame;
    // A filled slot means a hand-over is pending: if A, B and C arrive before it runs, only A
    // posts one, and C is shown.
    if (handedOver) return;
  }
  MainQueue::async([weakSelf = weak_from_this()] {
    if (const auto self = weakSelf.lock()) self->showNewest();
  });
}

void VideoPreviewLayer::showNewest() {
  std::optional<QImage> frame;
  {
    std::lock_guard lock(_newestLock);
    // Emptying the slot lets the next frame post again.
    frame.swap(_newest);
  }
  if (frame && _frameHandler) _frameHandler(*frame);
}
