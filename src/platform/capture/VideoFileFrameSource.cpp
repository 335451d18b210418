#include "platform/capture/VideoFileFrameSource.h"

#include "platform/app/Log.h"
#include "platform/app/MainThreadEnding.h"

#include <opencv2/videoio.hpp>

#include <cmath>

namespace {

constexpr double fallbackFrameRate = 25.0;

QImage imageFromMat(const cv::Mat& mat) {
  switch (mat.type()) {
    case CV_8UC3:
      return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_BGR888).copy();
    case CV_8UC4:
      return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_ARGB32).copy();
    case CV_8UC1:
      return QImage(mat.data, mat.cols, mat.rows, int(mat.step), QImage::Format_Grayscale8).copy();
    default:
      return {};
  }
}

}  // namespace

// Used on the frame queue only, one frame at a time.
class VideoFileFrameSource::Reader {
 public:
  Reader(QString path, bool loops) : _path(std::move(path)), _loops(loops) {}

  // Only the decoders of files read it. Left to choose, OpenCV also hands a file it cannot decode to its camera
  // backends, and gPhoto2 then searches the USB bus for a camera named like the file. OpenCV's own MJPEG reader
  // comes last: it reads only Motion JPEG, but it is there where OpenCV was built without FFmpeg and GStreamer.
  bool open() {
    const std::string path = _path.toStdString();
    for (const int backend : {cv::CAP_FFMPEG, cv::CAP_GSTREAMER, cv::CAP_OPENCV_MJPEG}) {
      if (_capture.open(path, backend) && _capture.isOpened()) return true;
    }
    return false;
  }
  double framesPerSecond() const { return _capture.get(cv::CAP_PROP_FPS); }

  // The frame with that number, counted from the start of play across loops; none after the end.
  QImage frame(qint64 frameNumber) {
    while (_position <= frameNumber) {
      if (!grabNext()) return {};
      ++_position;
    }
    cv::Mat mat;
    if (!_capture.retrieve(mat)) return {};
    return imageFromMat(mat);
  }

 private:
  bool grabNext() {
    if (_capture.grab()) return true;
    if (!_loops || !_capture.set(cv::CAP_PROP_POS_FRAMES, 0)) return false;
    return _capture.grab();
  }

  QString _path;
  bool _loops;
  cv::VideoCapture _capture;
  qint64 _position = 0;
};

std::shared_ptr<VideoFileFrameSource> VideoFileFrameSource::create(const QString& path,
                                                                   std::optional<double> framesPerSecond, bool loops,
                                                                   double fieldOfView, int rotation) {
  auto reader = std::make_shared<Reader>(path, loops);
  if (!reader->open()) {
    Log::print(QStringLiteral("Cannot open camera video %1").arg(path));
    return nullptr;
  }
  double rate = framesPerSecond.value_or(reader->framesPerSecond());
  if (!(rate > 0)) rate = fallbackFrameRate;
  // The preview queue holds the source while it hands on a frame; its timer runs in the main thread's loop.
  return MainThreadEnding::share(new VideoFileFrameSource(std::move(reader), rate, fieldOfView, rotation));
}

VideoFileFrameSource::VideoFileFrameSource(std::shared_ptr<Reader> reader, double framesPerSecond,
                                           double fieldOfView, int rotation)
    : FrameSource(fieldOfView, rotation), _reader(std::move(reader)) {
  _timer.setInterval(std::max(1, int(std::lround(1000.0 / framesPerSecond))));
  QObject::connect(&_timer, &QTimer::timeout, [this] { deliverNextFrame(); });
}

void VideoFileFrameSource::startProducing() { _timer.start(); }

void VideoFileFrameSource::stopProducing() { _timer.stop(); }

void VideoFileFrameSource::deliverNextFrame() {
  deliverFrame([reader = _reader, frameNumber = _frameNumber++] { return reader->frame(frameNumber); });
}
