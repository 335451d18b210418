#pragma once

#include "core/Observable.h"
#include "platform/media/ScaledPictureCache.h"
#include "ui/map/ObjectAnnotation.h"

#include <QColor>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

class SelectionManager;

// The marker of one object: its picture, framed red while the object is selected and in the background
// colour otherwise. It follows the selection by itself, so a selection made on another tab shows at once.
class ObjectAnnotationView : public Observer, public std::enable_shared_from_this<ObjectAnnotationView> {
 public:
  static inline const QString clusteringIdentifier = QStringLiteral("cluster");
  static constexpr double pictureWidth = 50;
  static constexpr double borderWidth = 2;
  // The frame of an object without a picture.
  static constexpr double emptyMarkerSide = 24;

  static std::shared_ptr<ObjectAnnotationView> create();
  ~ObjectAnnotationView() override;

  // The picture 50 wide at its own aspect; none for a missing or empty picture, which has no aspect.
  static std::optional<QImage> markerPicture(const std::optional<QImage>& avatar);

  // Takes the annotation when its object still exists; otherwise the view stays as it was. The object's picture is
  // decoded at marker size off the main thread: until it comes (at once when it is at hand) the marker is an empty
  // frame, and the image-changed handler hears of it when it comes.
  void configure(const ObjectAnnotation& annotation);
  const std::optional<ObjectAnnotation>& annotation() const { return _annotation; }

  const std::shared_ptr<SelectionManager>& selectionManager() const { return _selectionManager; }
  // Moves the observation from the previous manager to this one.
  void setSelectionManager(const std::shared_ptr<SelectionManager>& selectionManager);
  const QString& observerId() const { return _observerId; }

  QColor borderColor() const { return _borderColor; }
  // The framed picture the map draws.
  const QImage& image() const { return _image; }
  // Called with the new image when the frame changed colour or the picture came.
  void setImageChangedHandler(std::function<void(const QImage&)> handler) { _imageChanged = std::move(handler); }

  void updateBorderColor();

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

 private:
  ObjectAnnotationView();
  void showPicture(const QImage& picture);
  void drawImage();
  static QImage framed(const std::optional<QImage>& picture, const QColor& border);
  static QImage emptyMarker(const QColor& border);

  std::shared_ptr<SelectionManager> _selectionManager;
  const QString _observerId;
  std::optional<ObjectAnnotation> _annotation;
  std::optional<QImage> _picture;
  QColor _borderColor;
  QImage _image;
  std::function<void(const QImage&)> _imageChanged;
  ScaledPictureCache::Request _pictureRequest;
};
