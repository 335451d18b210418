#include "ui/map/ObjectAnnotationView.h"

#include "model/ObjectLocalData.h"
#include "ui/map/MapMarkerStyle.h"
#include "ui/settings/SelectionManager.h"

#include <QPainter>
#include <QUuid>

#include <cmath>

std::shared_ptr<ObjectAnnotationView> ObjectAnnotationView::create() {
  return std::shared_ptr<ObjectAnnotationView>(new ObjectAnnotationView());
}

ObjectAnnotationView::ObjectAnnotationView()
    : _observerId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      _borderColor(MapMarkerStyle::backgroundColor()) {}

ObjectAnnotationView::~ObjectAnnotationView() {
  if (_selectionManager) _selectionManager->removeObserver(_observerId);
}

std::optional<QImage> ObjectAnnotationView::markerPicture(const std::optional<QImage>& avatar) {
  if (!avatar || avatar->isNull() || avatar->width() <= 0 || avatar->height() <= 0) return std::nullopt;
  const int height = std::max(1, int(std::lround(pictureWidth / avatar->width() * avatar->height())));
  QImage picture = avatar->scaled(int(pictureWidth), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  picture.setDevicePixelRatio(1);
  return picture;
}

void ObjectAnnotationView::configure(const ObjectAnnotation& annotation) {
  const auto object = annotation.objectData();
  if (!object) return;
  _annotation = annotation;
  _picture.reset();
  _borderColor = _selectionManager && _selectionManager->isSelected(annotation.objectId())
                     ? MapMarkerStyle::selectedColor()
                     : MapMarkerStyle::backgroundColor();
  drawImage();
  _pictureRequest.reset();
  const auto source = object->avatarPictureSource();
  if (!source) return;
  // Only the request holds the handler, and the view holds the request: the handler never outlives the view.
  const QSize covered{int(pictureWidth), int(pictureWidth)};
  _pictureRequest = ScaledPictureCache::shared()->request(*source, covered, [this](const QImage& picture) {
    showPicture(picture);
  });
}

void ObjectAnnotationView::showPicture(const QImage& picture) {
  _picture = markerPicture(picture);
  drawImage();
  if (_imageChanged) _imageChanged(_image);
}

void ObjectAnnotationView::setSelectionManager(const std::shared_ptr<SelectionManager>& selectionManager) {
  if (_selectionManager) _selectionManager->removeObserver(_observerId);
  _selectionManager = selectionManager;
  if (_selectionManager) _selectionManager->addObserver(_observerId, shared_from_this());
  updateBorderColor();
}

void ObjectAnnotationView::updateBorderColor() {
  if (!_annotation) return;
  const QColor color = _selectionManager && _selectionManager->isSelected(_annotation->objectId())
                           ? MapMarkerStyle::selectedColor()
                           : MapMarkerStyle::backgroundColor();
  if (color == _borderColor) return;
  _borderColor = color;
  drawImage();
  if (_imageChanged) _imageChanged(_image);
}

void ObjectAnnotationView::drawImage() {
  const QSize size = _picture ? _picture->size() : QSize(int(emptyMarkerSide), int(emptyMarkerSide));
  _image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  _image.fill(Qt::transparent);
  QPainter painter(&_image);
  if (_picture) painter.drawImage(QPoint(0, 0), *_picture);
  // The frame lies inside the picture's edge, as a layer border does.
  const double inset = borderWidth / 2;
  painter.setPen(QPen(_borderColor, borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(inset, inset, size.width() - borderWidth, size.height() - borderWidth));
}

void ObjectAnnotationView::objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) {
  updateBorderColor();
}
