#include "ui/components/ImagePicker.h"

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

QString askForPictureFile() {
  return QFileDialog::getOpenFileName(nullptr, QString(),
                                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
}

QImage readPicture(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.width() > largestSide || size.height() > largestSide) return {};
  return reader.read();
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
  const QString path = chooseFile ? chooseFile() : QString();
  if (path.isEmpty()) return;
  const QImage picture = readPicture(path);
  if (picture.isNull()) {
    Log::print(QStringLiteral("Picture could not be read: ") + Log::outside(path));
    return;
  }
  presentEditor(_presenter, _handler, picture);
}

void ImagePicker::presentEditor(const std::weak_ptr<ViewController>& presenter, const Handler& handler,
                                const QImage& image) {
  const auto screen = presenter.lock();
  if (!screen) return;
  screen->present(ImageEditViewController::create(image, handler), ViewController::Presentation::fullScreen, true);
}
