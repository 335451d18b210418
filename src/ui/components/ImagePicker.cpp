/*
 * Obtains a picture from the camera or a file, limits its size and passes it to an editor screen
 * along with the handler. The constructor adds two actions to the given alert, and both lead into
 * startPicker. From there the camera goes on in a callback, while a file goes through the dialog
 * and the reader, which may end in an alert instead. Both sources reach the editor through
 * presentEditor.
 */
#include "ui/components/ImagePicker.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "platform/app/Log.h"
#include "platform/ui/ViewController.h"
#include "sensing/CameraManager.h"
#include "ui/components/ImageEditViewController.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace {

// A picture larger than this on a side is a mistake or an attack on memory, not a photo to frame.
constexpr int largestSide = 16384;
// The largest side a picture is taken at: more than a screen shows, and a photo of 50 megapixels decoded whole
// would pass the image reader's allocation limit.
constexpr int largestTakenSide = 4096;

// Keeps the proportions and never enlarges: 8000 x 6000 becomes 4096 x 3072, while 1200 x 800
// stays as it is.
QSize takenSize(const QSize& size) {
  if (size.width() <= largestTakenSide && size.height() <= largestTakenSide) return size;
  return size.scaled(largestTakenSide, largestTakenSide, Qt::KeepAspectRatio);
}

QString askForPictureFile() {
  return QFileDialog::getOpenFileName(nullptr, QString(),
                                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
}

// Answers a null image on failure, with the reason in error; on success error is left untouched.
QImage readPicture(const QString& path, QString& error) {
  QImageReader reader(path);
  // Turns the picture as the orientation stored in the file asks. The size read next is the one
  // before turning, which does no harm since both sides have the same limit.
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // When the size cannot be told before decoding, it is QSize(-1, -1). Such a file passes here, is
  // read without scaling, and is brought within the limit by presentEditor.
  if (size.width() > largestSide || size.height() > largestSide) {
    error = QStringLiteral("larger than %1 pixels a side").arg(largestSide);
    return {};
  }
  // Scaled while it is decoded, so that the whole photo is never in memory.
  if (size.isValid()) reader.setScaledSize(takenSize(size));
  const QImage picture = reader.read();
  if (picture.isNull()) error = reader.errorString();
  return picture;
}

void tellPictureNotRead() {
  const QString id = QStringLiteral("PictureNotRead");
  enqueueSequencedAlert(id, [] {
    const QString localizable = QStringLiteral("Localizable");
    auto alert = SequencedAlert::alertControllerWithTitle(
        localizedString(QStringLiteral("attention"), localizable),
        localizedString(QStringLiteral("pictureNotRead"), QStringLiteral("Settings")), SequencedAlert::Style::alert);
    alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), localizable),
                                                    SequencedAlert::Action::Style::defaultStyle, {}));
    return alert;
  });
  scheduleNextSequencedAlert();
}

}  // namespace

ImagePicker::ImagePicker(std::weak_ptr<ViewController> presenter, SequencedAlert& alert, Handler handler)
    : chooseFile(askForPictureFile), _presenter(std::move(presenter)), _handler(std::move(handler)) {
  const QString table = QStringLiteral("Settings");
  using Style = SequencedAlert::Action::Style;
  alert.addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("addNewPhotoAlertcameraOption"), table),
                                                 Style::defaultStyle, [this] { startPicker(Source::camera); }));
  alert.addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("addNewPhotoAlertPhotoLibrary"), table),
                                                 Style::defaultStyle, [this] { startPicker(Source::photoLibrary); }));
}

ImagePicker::~ImagePicker() = default;

// The files always count as available; the camera does only while there is a capture device.
bool ImagePicker::isSourceAvailable(Source source) {
  return source == Source::photoLibrary || CameraManager::shared()->hasCaptureDevice();
}

void ImagePicker::startPicker(Source source) {
  if (source == Source::camera && isSourceAvailable(source)) {
    CameraManager::shared()->takePicture([presenter = _presenter, handler = _handler](const QImage& picture) {
      presentEditor(presenter, handler, picture);
    });
    return;
  }
  // Calling an empty std::function would throw, so a cleared chooseFile counts as a cancellation.
  const QString path = chooseFile ? chooseFile() : QString();
  if (path.isEmpty()) return;
  QString error;
  const QImage picture = readPicture(path, error);
  if (picture.isNull()) {
    Log::print(QStringLiteral("Picture could not be read: ") + Log::outside(path) + QStringLiteral(": ") +
               Log::outside(error));
    tellPictureNotRead();
    return;
  }
  presentEditor(_presenter, _handler, picture);
}

void ImagePicker::presentEditor(const std::weak_ptr<ViewController>& presenter, const Handler& handler,
                                const QImage& image) {
  // The presenter is held weakly and may be gone by the time a camera picture arrives. The picture
  // is then dropped and the handler is not called.
  const auto screen = presenter.lock();
  if (!screen) return;
  // A camera's still can be as large as a photo from the files.
  const QSize size = takenSize(image.size());
  // The target size already has the picture's proportions, so the ratio need not be kept a second
  // time. A file scaled while it was decoded already fits and goes on unchanged.
  const QImage taken = size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  screen->present(ImageEditViewController::create(taken, handler), ViewController::Presentation::fullScreen, true);
}
