#pragma once

#include "platform/capture/FrameSource.h"

#include <QTimer>

#include <memory>

// A camera stand-in that plays a video file at its own or a given rate, once or over and over. Frames the
// frame queue has no time for are skipped, so the picture keeps pace with the clock. Made and run on the
// main thread; the file is read on the frame queue.
class VideoFileFrameSource : public FrameSource {
 public:
  // None when the file cannot be opened as a video.
  static std::shared_ptr<VideoFileFrameSource> create(const QString& path, std::optional<double> framesPerSecond,
                                                      bool loops, double fieldOfView = defaultFieldOfView,
                                                      int rotation = uprightRotation);

 protected:
  void startProducing() override;
  void stopProducing() override;

 private:
  class Reader;

  VideoFileFrameSource(std::shared_ptr<Reader> reader, double framesPerSecond, double fieldOfView, int rotation);
  void deliverNextFrame();

  std::shared_ptr<Reader> _reader;
  qint64 _frameNumber = 0;
  QTimer _timer;
};
