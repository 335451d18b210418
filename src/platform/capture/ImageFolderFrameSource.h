#pragma once

#include "platform/capture/FrameSource.h"

#include <QStringList>
#include <QTimer>

// A camera stand-in that shows the images of a folder (PNG, JPEG, BMP) in the order of their names, at a
// fixed rate, once or over and over. Made and run on the main thread.
class ImageFolderFrameSource : public FrameSource {
 public:
  // None when the folder holds no image.
  static std::shared_ptr<ImageFolderFrameSource> create(const QString& folder, double framesPerSecond, bool loops,
                                                        double fieldOfView = defaultFieldOfView,
                                                        int rotation = uprightRotation);

  const QStringList& imagePaths() const { return _imagePaths; }

 protected:
  void startProducing() override;
  void stopProducing() override;

 private:
  ImageFolderFrameSource(QStringList imagePaths, double framesPerSecond, bool loops, double fieldOfView,
                         int rotation);
  void deliverNextFrame();

  QStringList _imagePaths;
  bool _loops;
  qsizetype _next = 0;
  QTimer _timer;
};
