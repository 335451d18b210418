#include "ui/objects/ObjectTileCell.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int badgeSize = 28;
constexpr int titleLines = 2;

ElidedLabel* textLabel(int pixelSize, bool bold) {
  auto* label = new ElidedLabel;
  label->setFont(TypeScale::font(pixelSize, bold));
  label->setForegroundRole(QPalette::WindowText);
  return label;
}

}  // namespace

ObjectTileCell::ObjectTileCell(QWidget* parent)
    : BaseGenericCollectionViewCell(parent),
      _textBox(new QWidget),
      _imageView(new QLabel),
      _lockOvelayView(new QLabel(_imageView)),
      _titleLabel(textLabel(15, true)),
      _minor1Label(textLabel(12, false)),
      _minor2Label(textLabel(12, false)),
      _activityIndicator(new ActivityIndicator(_imageView)) {
  auto* title = static_cast<ElidedLabel*>(_titleLabel);
  title->setMaximumLineCount(titleLines);
  title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _imageView->setAlignment(Qt::AlignCenter);
  _imageView->setMinimumSize(1, 1);
  _imageView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  _imageView->installEventFilter(this);
  _lockOvelayView->resize(badgeSize, badgeSize);
  _activityIndicator->hide();
  for (QLabel* label : {_titleLabel, _minor1Label, _minor2Label}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  QPalette minor = _minor1Label->palette();
  minor.setColor(QPalette::WindowText, GlobalColor::decentTextColor());
  _minor1Label->setPalette(minor);
  _minor2Label->setPalette(minor);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(4, 4, 4, 0);
  texts->setSpacing(1);
  texts->addWidget(_titleLabel);
  texts->addWidget(_minor1Label);
  texts->addWidget(_minor2Label);
  texts->addStretch();
  _textBox->setLayout(texts);
  // As high as every line in use, so that the pictures of a row line up whatever their texts.
  _textBox->setFixedHeight(texts->sizeHint().height());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_imageView, 1);
  layout->addWidget(_textBox);
}

void ObjectTileCell::configure(const ObjectTileViewModel& viewModel) {
  const bool locked = viewModel.lockMode == ObjectLockMode::isLocked;
  _imageOpacity = locked ? 0.5 : 1.0;
  _image = QImage();
  _picture = viewModel.picture;
  _requestedSize = QSize();
  _pictureRequest.reset();
  if (isVisible()) {
    showImage();
    requestPicture();
  }
  _titleLabel->setText(viewModel.title.value_or(QString()));
  QIcon badge;
  switch (viewModel.lockMode) {
    case ObjectLockMode::normal: break;
    case ObjectLockMode::isLocked: badge = GlobalIcon::objectLocked(); break;
    case ObjectLockMode::isUnlockable: badge = GlobalIcon::objectUnlockable(); break;
    case ObjectLockMode::isUnlocked: badge = GlobalIcon::objectUnlocked(); break;
  }
  _lockOvelayView->setPixmap(badge.isNull() ? QPixmap() : badge.pixmap(QSize(badgeSize, badgeSize), devicePixelRatioF()));
  _lockOvelayView->setVisible(!badge.isNull());
  QPalette titlePalette = palette();
  // Set apart from the open ones, yet readable (4.5:1 and more) on a tile's ground.
  if (locked) titlePalette.setColor(QPalette::WindowText, GlobalColor::decentTextColor());
  _titleLabel->setPalette(titlePalette);
  _minor1Label->setText(viewModel.contextTexts.value(0));
  _minor1Label->setVisible(!viewModel.contextTexts.isEmpty());
  _minor2Label->setText(viewModel.contextTexts.value(1));
  _minor2Label->setVisible(viewModel.contextTexts.size() >= 2);
  if (viewModel.isImageLoading) {
    _activityIndicator->show();
    _activityIndicator->startAnimating();
  } else {
    _activityIndicator->stopAnimating();
    _activityIndicator->hide();
  }
  placeOverlays();
}

void ObjectTileCell::prepareForReuse() {
  _image = QImage();
  _picture.reset();
  _requestedSize = QSize();
  _pictureRequest.reset();
  _titleLabel->clear();
  _minor1Label->clear();
  _minor2Label->clear();
  _activityIndicator->stopAnimating();
  _activityIndicator->hide();
}


// A cell is configured before its collection places and shows it: its picture is drawn, and asked for, once its place
// has the size it is shown at.
void ObjectTileCell::showEvent(QShowEvent* event) {
  BaseGenericCollectionViewCell::showEvent(event);
  showImage();
  requestPicture();
}

bool ObjectTileCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _imageView && event->type() == QEvent::Resize) {
    placeOverlays();
    if (isVisible()) {
      showImage();
      requestPicture();
    }
  }
  return BaseGenericCollectionViewCell::eventFilter(watched, event);
}

void ObjectTileCell::requestPicture() {
  const QSize area = _imageView->size() * _imageView->devicePixelRatioF();
  if (!_picture || !isVisible() || area.isEmpty() || area == _requestedSize) return;
  _requestedSize = area;
  // The cell holds the request, so the handler never outlives it, and reuse for another object drops it.
  _pictureRequest = ScaledPictureCache::shared()->request(*_picture, area, [this](const QImage& picture) {
    _image = picture;
    showImage();
  });
}

// The picture fills its area and is cropped, as a tile picture is on the phone. The opacity is painted into
// the picture: an opacity effect on a widget inside a scrolled list is drawn out of place.
void ObjectTileCell::showImage() {
  if (_imageView->width() <= 0 || _imageView->height() <= 0) {
    _imageView->setPixmap(QPixmap());
    return;
  }
  const QSize area = _imageView->size();
  QPixmap picture(area);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setOpacity(_imageOpacity);
  if (_image.isNull()) {
    // An object without a picture, or whose picture is still coming, still reads as a picture's place. Every tile of
    // a grid has the same place, drawn once.
    if (_placeholder.size() != area)
      _placeholder =
          TemplateImage::placeholder(AssetCatalog::shared()->image(QStringLiteral("picture_placeholder")), area);
    painter.drawPixmap(QPoint(0, 0), _placeholder);
  } else {
    const QImage scaled = _image.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((scaled.width() - area.width()) / 2, (scaled.height() - area.height()) / 2, area.width(),
                     area.height());
    painter.drawImage(QPoint(0, 0), scaled, crop);
  }
  painter.end();
  _imageView->setPixmap(picture);
}

void ObjectTileCell::placeOverlays() {
  _lockOvelayView->move(_imageView->width() - badgeSize - 6, 6);
  const QSize spinner = _activityIndicator->sizeHint();
  _activityIndicator->setGeometry(QRect(QPoint((_imageView->width() - spinner.width()) / 2,
                                               (_imageView->height() - spinner.height()) / 2),
                                        spinner));
}
