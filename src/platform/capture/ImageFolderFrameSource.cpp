/*
 * Plays a folder's images as camera frames. The factory lists the files once, so later changes to
 * the folder's contents add no names; from then on a timer drives everything. Each tick moves one
 * position along the list and hands the base class a closure that decodes that file later, on the
 * frame queue. Stopping halts only the timer, so a restart goes on from the position reached.
 */
#include "platform/capture/ImageFolderFrameSource.h"

#include "platform/app/Log.h"
#include "platform/app/MainThreadEnding.h"

#include <QDir>

#include <cmath>

std::shared_ptr<ImageFolderFrameSource> ImageFolderFrameSource::create(const QString& folder, double framesPerSecond,
                                                                       bool loops, double fieldOfView,
                                                                       int rotation) {
  const QDir dir(folder);
  const QStringList names = dir.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                           QStringLiteral("*.bmp")},
                                          QDir::Files | QDir::Readable, QDir::Name);
  // An empty list ends here, so the wrap to index 0 in deliverNextFrame has an image to find.
  if (names.isEmpty()) {
    Log::print(QStringLiteral("No camera images in %1").arg(folder));
    return nullptr;
  }
  QStringList paths;
  for (const QString& name : names) paths.append(dir.filePath(name));
  // The preview queue holds the source while it hands on a frame; its timer runs in the main thread's loop.
  return MainThreadEnding::share(new ImageFolderFrameSource(paths, framesPerSecond, loops, fieldOfView, rotation));
}

ImageFolderFrameSource::ImageFolderFrameSource(QStringList imagePaths, double framesPerSecond, bool loops,
                                               double fieldOfView, int rotation)
    : FrameSource(fieldOfView, rotation), _imagePaths(std::move(imagePaths)), _loops(loops) {
  // Whole milliseconds: 30 frames per second give 33.3, rounded to 33. Above 2000 the result would
  // round to 0, so 1 is the floor.
  _timer.setInterval(std::max(1, int(std::lround(1000.0 / framesPerSecond))));
  QObject::connect(&_timer, &QTimer::timeout, [this] { deliverNextFrame(); });
}

void ImageFolderFrameSource::startProducing() { _timer.start(); }

void ImageFolderFrameSource::stopProducing() { _timer.stop(); }

void ImageFolderFrameSource::deliverNextFrame() {
  if (_next == _imagePaths.size()) {
    if (!_loops) {
      _timer.stop();
      return;
    }
    _next = 0;
  }
  // The position advances even when the frame is dropped, so a busy queue skips images instead of
  // slowing the show. The path is copied because the closure runs on another thread.
  deliverFrame([path = _imagePaths[_next++]] {
    QImage image(path);
    if (image.isNull()) Log::print(QStringLiteral("Cannot read camera image %1").arg(path));
    return image;
  });
}
