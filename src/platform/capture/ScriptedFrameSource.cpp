/*
 * Passes the caller's images through the same delivery path as a camera's frames, one at a time.
 */
#include "platform/capture/ScriptedFrameSource.h"

std::shared_ptr<ScriptedFrameSource> ScriptedFrameSource::create() { return create(Settings()); }

std::shared_ptr<ScriptedFrameSource> ScriptedFrameSource::create(Settings settings) {
  return std::shared_ptr<ScriptedFrameSource>(new ScriptedFrameSource(std::move(settings)));
}

void ScriptedFrameSource::push(const QImage& frame) {
  deliverFrame([frame] { return frame; });
  // The queue is held weakly by the base; without one there is nothing to wait for.
  if (const auto queue = sampleBufferQueue()) queue->waitUntilIdle();
}
