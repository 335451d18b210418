/*
 * Chooses a frame source from environment settings and carries frames from a producer to their
 * users. The producer gives deliverFrame a function that makes the image; it is wrapped to convert
 * at most once and handed to the frame queue and the preview layers, and whichever asks first does
 * the work. On the queue the frame gets its pixel format, is searched for codes and goes to the
 * delegate. One lock guards the handlers, formats, queue and layers, and it is released before a
 * handler is called.
 */
#include "platform/capture/FrameSource.h"

#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/capture/CameraFrameSource.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/capture/VideoFileFrameSource.h"
#include "platform/capture/VideoPreviewLayer.h"

#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double defaultFolderFrameRate = 10.0;

// Absent for an unset option and, with a log line, for an unusable one, so that callers need only
// supply their default.
std::optional<double> positiveNumberOption(const char* name) {
  const QString text = qEnvironmentVariable(name).trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (ok && value > 0) return value;
  Log::print(QStringLiteral("Ignoring %1: \"%2\" is not a positive number").arg(QLatin1String(name), text));
  return std::nullopt;
}

int configuredRotation() {
  const QString text = qEnvironmentVariable("GUIDE_CAMERA_ROTATION").trimmed();
  if (text.isEmpty()) return FrameSource::uprightRotation;
  bool ok = false;
  const int degrees = text.toInt(&ok);
  // Only the four quarter turns pass; 360 and -90 are refused rather than wrapped.
  if (ok && degrees >= 0 && degrees < 360 && degrees % 90 == 0) return degrees;
  Log::print(QStringLiteral("Ignoring GUIDE_CAMERA_ROTATION: \"%1\" is not 0, 90, 180 or 270").arg(text));
  return FrameSource::uprightRotation;
}

double configuredFieldOfView() {
  const auto degrees = positiveNumberOption("GUIDE_CAMERA_FIELD_OF_VIEW");
  // Half the angle must stay below 90 degrees, because portraitFieldOfView takes its tangent.
  if (degrees && *degrees < 180) return *degrees;
  if (degrees) Log::print(QStringLiteral("Ignoring GUIDE_CAMERA_FIELD_OF_VIEW: not below 180 degrees"));
  return FrameSource::defaultFieldOfView;
}

// Looping is the default: only "false" and "0" turn it off, and any other text leaves it on.
bool configuredLoop() {
  const QString text = qEnvironmentVariable("GUIDE_CAMERA_LOOP").trimmed().toLower();
  return text != QLatin1String("false") && text != QLatin1String("0");
}

std::optional<QImage::Format> imageFormat(quint32 pixelFormat) {
  switch (pixelFormat) {
    case FrameSource::pixelFormat32BGRA:
      return QImage::Format_ARGB32;  // B, G, R, A in memory on little-endian machines
    case FrameSource::pixelFormat24BGR:
      return QImage::Format_BGR888;
    case FrameSource::pixelFormat32RGBA:
      return QImage::Format_RGBA8888;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<FrameSource> FrameSource::createDefault() {
  const QString source = qEnvironmentVariable("GUIDE_CAMERA_SOURCE").trimmed();
  const double fieldOfView = configuredFieldOfView();
  const int rotation = configuredRotation();
  // The two keywords are matched before any path, so a folder named camera has to be given as
  // ./camera.
  if (source.isEmpty() || source == QLatin1String("camera")) return CameraFrameSource::create(fieldOfView, rotation);
  if (source == QLatin1String("none")) return nullptr;
  const QFileInfo info(source);
  const auto frameRate = positiveNumberOption("GUIDE_CAMERA_FRAME_RATE");
  if (info.isDir())
    return ImageFolderFrameSource::create(source, frameRate.value_or(defaultFolderFrameRate), configuredLoop(),
                                          fieldOfView, rotation);
  if (info.isFile()) return VideoFileFrameSource::create(source, frameRate, configuredLoop(), fieldOfView, rotation);
  Log::print(QStringLiteral("Camera source not found: %1").arg(source));
  return nullptr;
}

FrameSource::FrameSource(double fieldOfView, int rotation)
    : _fieldOfView(fieldOfView),
      _rotation(rotation),
      _deliveredFieldOfView(std::make_shared<std::atomic<double>>(fieldOfView)) {}

void FrameSource::startRunning() {
  // Only the call that changes the flag goes on, so a repeated start does not start the producer
  // again.
  if (_isRunning.exchange(true)) return;
  _hasFailed = false;
  startProducing();
}

void FrameSource::stopRunning() {
  // The flag falls before the producer stops, so that deliverFrame turns away frames arriving
  // meanwhile.
  if (!_isRunning.exchange(false)) return;
  stopProducing();
}

QList<quint32> FrameSource::availableVideoPixelFormats() const {
  return {pixelFormat32BGRA, pixelFormat24BGR, pixelFormat32RGBA};
}

void FrameSource::setVideoPixelFormat(quint32 pixelFormat) {
  std::lock_guard lock(_outputLock);
  _videoPixelFormat = pixelFormat;
}

std::optional<quint32> FrameSource::videoPixelFormat() const {
  std::lock_guard lock(_outputLock);
  return _videoPixelFormat;
}

void FrameSource::setSampleBufferDelegate(SampleBufferHandler handler, const std::shared_ptr<FrameQueue>& queue) {
  std::lock_guard lock(_outputLock);
  _sampleBufferDelegate = std::move(handler);
  // Held weakly: the caller keeps the queue alive, and once it is gone frames go to the previews
  // alone.
  _sampleBufferQueue = queue;
}

void FrameSource::addPreviewLayer(const std::shared_ptr<VideoPreviewLayer>& layer) {
  std::lock_guard lock(_outputLock);
  _previewLayers.push_back(layer);
}

std::vector<std::shared_ptr<VideoPreviewLayer>> FrameSource::livePreviewLayers() {
  std::lock_guard lock(_outputLock);
  std::erase_if(_previewLayers, [](const auto& layer) { return layer.expired(); });
  std::vector<std::shared_ptr<VideoPreviewLayer>> live;
  // A layer can still expire after the sweep above, as its owners do not take this lock, so each
  // one is checked again. The strong pointers then keep the layers alive while the caller uses
  // them without the lock.
  for (const auto& layer : _previewLayers)
    if (auto alive = layer.lock()) live.push_back(std::move(alive));
  return live;
}

std::shared_ptr<FrameQueue> FrameSource::sampleBufferQueue() const {
  std::lock_guard lock(_outputLock);
  return _sampleBufferQueue.lock();
}

QList<MachineReadableCode::Type> FrameSource::availableMetadataObjectTypes() const {
  return {MachineReadableCode::Type::ean13, MachineReadableCode::Type::qr};
}

void FrameSource::setMetadataObjectTypes(const QList<MachineReadableCode::Type>& types) {
  std::lock_guard lock(_outputLock);
  _metadataObjectTypes = types;
}

QList<MachineReadableCode::Type> FrameSource::metadataObjectTypes() const {
  std::lock_guard lock(_outputLock);
  return _metadataObjectTypes;
}

void FrameSource::setMetadataObjectsDelegate(MetadataObjectsHandler handler) {
  std::lock_guard lock(_outputLock);
  _metadataObjectsDelegate = std::move(handler);
}

// Turns the frame upright, scales it until it covers the portrait size and cuts the excess evenly:
// a scaled frame 100 pixels too wide loses 50 on either side.
QImage FrameSource::portraitFrame(const QImage& frame, int rotation) {
  const QImage upright = rotation % 360 == 0 ? frame : frame.transformed(QTransform().rotate(rotation));
  if (upright.size() == portraitFrameSize) return upright;
  const QImage filled = upright.scaled(portraitFrameSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QSize margin = (filled.size() - portraitFrameSize) / 2;
  return filled.copy(QRect(QPoint(margin.width(), margin.height()), portraitFrameSize));
}

double FrameSource::portraitFieldOfView(QSize uprightSize, double fieldOfView) {
  if (uprightSize.isEmpty()) return fieldOfView;
  // The larger ratio is the scale that KeepAspectRatioByExpanding uses in portraitFrame; the two
  // must change together.
  const double scale = std::max(double(portraitFrameSize.width()) / uprightSize.width(),
                                double(portraitFrameSize.height()) / uprightSize.height());
  // The share of the upright frame's long side that the portrait frame's height still shows.
  const double shown = portraitFrameSize.height() / scale / std::max(uprightSize.width(), uprightSize.height());
  // The visible length grows with the tangent of half the angle, not with the angle. If 60 degrees
  // span the long side and half of it is shown, atan(tan 30° x 0.5) is about 16.1°, which makes
  // 32.2 degrees and not 30.
  const double halfAngle = fieldOfView * std::numbers::pi / 360.0;
  return std::atan(std::tan(halfAngle) * shown) * 360.0 / std::numbers::pi;
}

void FrameSource::deliverFrame(std::function<QImage()> makeImage) {
  if (!_isRunning) return;
  const auto converted = convertedOnce(std::move(makeImage));
  if (const auto queue = sampleBufferQueue()) {
    // The task holds the source weakly, so a waiting frame does not keep it alive. A newer frame
    // may replace this task, and then the image is converted only if a preview asks for it.
    queue->submit([weakSelf = weak_from_this(), converted] {
      if (const auto self = weakSelf.lock()) self->handleFrame(converted);
    });
  }
  for (const auto& layer : livePreviewLayers()) layer->enqueue(converted);
}

std::function<QImage()> FrameSource::convertedOnce(std::function<QImage()> makeImage) const {
  struct Conversion {
    std::once_flag done;
    QImage frame;
  };
  // Captures values and shared pointers instead of this, so that the function still works after
  // the source is gone. The portrait setting is read now; a later change affects later frames
  // only.
  return [conversion = std::make_shared<Conversion>(), makeImage = std::move(makeImage), portrait = bool(_isPortrait),
          rotation = rotation(), fieldOfView = _fieldOfView, delivered = _deliveredFieldOfView] {
    // The queue and the previews may ask from different threads; a second caller waits for the
    // first and gets the same image.
    std::call_once(conversion->done, [&] {
      conversion->frame = makeImage();
      if (!portrait || conversion->frame.isNull()) return;
      // Measured before the crop replaces the frame. A quarter turn swaps the sides: 1280 x 720
      // turned by 90 degrees counts as 720 x 1280.
      const QSize size = conversion->frame.size();
      *delivered = portraitFieldOfView(rotation % 180 == 0 ? size : size.transposed(), fieldOfView);
      conversion->frame = portraitFrame(conversion->frame, rotation);
    });
    return conversion->frame;
  };
}

void FrameSource::handleFrame(const std::function<QImage()>& convertedFrame) {
  QImage frame = convertedFrame();
  if (frame.isNull()) return;
  frame = inVideoPixelFormat(frame);
  // Searched in the very image the delegate gets, so that the corners of a code and the frame
  // share one pixel grid.
  reportCodes(frame);
  SampleBufferHandler delegate;
  {
    std::lock_guard lock(_outputLock);
    // Copied so that the handler runs without the lock and may itself call the setters, which take
    // it.
    delegate = _sampleBufferDelegate;
  }
  if (delegate) delegate(frame);
}

QImage FrameSource::inVideoPixelFormat(const QImage& frame) const {
  const auto pixelFormat = videoPixelFormat();
  const auto format = pixelFormat ? imageFormat(*pixelFormat) : std::nullopt;
  return format ? frame.convertToFormat(*format) : frame;
}

void FrameSource::reportCodes(const QImage& frame) {
  MetadataObjectsHandler delegate;
  QList<MachineReadableCode::Type> types;
  {
    std::lock_guard lock(_outputLock);
    delegate = _metadataObjectsDelegate;
    types = _metadataObjectTypes;
  }
  if (!delegate || types.isEmpty()) return;
  auto codes = _codeReader.read(frame);
  std::erase_if(codes, [&types](const MachineReadableCode& code) { return !types.contains(code.type); });
  if (codes.empty()) return;
  // Handed over without waiting, so the codes may arrive on the main thread after the frame has
  // gone to its own delegate.
  MainQueue::async([delegate, codes = std::move(codes)] { delegate(codes); });
}
