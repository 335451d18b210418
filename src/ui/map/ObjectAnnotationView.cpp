/*
 * Keeps one ready-drawn image per marker and redraws it when the picture arrives or the selection
 * changes. configure takes an annotation, draws an empty frame and asks the picture cache, whose
 * answer comes back through showPicture. Selection changes come in through objectChanged, which
 * redraws only if the frame's colour differs. Both of these later paths pass the new image to the
 * image-changed handler; the first drawing in configure is read through image().
 */
#include "ui/map/ObjectAnnotationView.h"

#include "model/ObjectLocalData.h"
#include "ui/map/MapMarkerStyle.h"
#include "ui/settings/SelectionManager.h"

#include <QHash>
#include <QPainter>
#include <QUuid>

#include <cmath>

// Views must be made here, since setSelectionManager calls shared_from_this, which throws unless a
// shared_ptr already owns the view.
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
  // A 200 by 100 picture becomes 50 by 25. A 1000 by 4 one would round to a height of 0, so the
  // height is held at 1 or more.
  const int height = std::max(1, int(std::lround(pictureWidth / avatar->width() * avatar->height())));
  QImage picture = avatar->scaled(int(pictureWidth), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  picture.setDevicePixelRatio(1);
  return picture;
}

void ObjectAnnotationView::configure(const ObjectAnnotation& annotation) {
  const auto object = annotation.objectData();
  if (!object) return;
  _annotation = annotation;
  // Without this, a view configured a second time would show the previous object's picture until
  // the new one came.
  _picture.reset();
  _borderColor = _selectionManager && _selectionManager->isSelected(annotation.objectId())
                     ? MapMarkerStyle::selectedColor()
                     : MapMarkerStyle::backgroundColor();
  // Drawn before the early return below, so that an object without a picture source still gets its
  // frame.
  drawImage();
  // Letting go of the old request drops its handler, so a late picture of the previous object
  // cannot land in this view, even when the new object has no source.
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
  // Catches up with a selection made before the view began to observe.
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

void ObjectAnnotationView::drawImage() { _image = _picture ? framed(_picture, _borderColor) : emptyMarker(_borderColor); }

QImage ObjectAnnotationView::framed(const std::optional<QImage>& picture, const QColor& border) {
  const QSize size = picture ? picture->size() : QSize(int(emptyMarkerSide), int(emptyMarkerSide));
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (picture) painter.drawImage(QPoint(0, 0), *picture);
  // The frame lies inside the picture's edge, as a layer border does.
  const double inset = borderWidth / 2;
  // The pen reaches half its width to each side of the line. For a 50 by 25 picture the rectangle
  // runs from 1 to 49 across and 1 to 24 down, so the 2 wide stroke just meets the edges.
  painter.setPen(QPen(border, borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(inset, inset, size.width() - borderWidth, size.height() - borderWidth));
  return image;
}

// Every marker waiting for its picture looks alike: a map of thousands draws that frame once per colour and shares it,
// where drawing each would hold the main thread as the map opens. Markers live on the main thread only.
QImage ObjectAnnotationView::emptyMarker(const QColor& border) {
  static QHash<QRgb, QImage> drawn;
  QImage& image = drawn[border.rgba()];
  if (image.isNull()) image = framed(std::nullopt, border);
  return image;
}

void ObjectAnnotationView::objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) {
  updateBorderColor();
}
