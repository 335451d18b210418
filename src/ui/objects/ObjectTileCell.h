#pragma once

#include "ui/components/BaseGenericCollectionViewCell.h"
#include "ui/objects/ObjectChildrenCollectionViewCellDelegate.h"
#include "ui/objects/ObjectTileViewModel.h"

#include <QPixmap>

class ActivityIndicator;
class QLabel;

// An object tile: the picture with its lock badge and a spinner while it downloads, below it the title (up to
// two lines) and two context lines, so that a name belongs to the picture above it wherever tiles are shown.
// A locked object's picture is dimmed and its title grey. The picture is decoded at the size of its place off the main
// thread; the place shows a placeholder until it comes.
class ObjectTileCell : public BaseGenericCollectionViewCell<ObjectTileViewModel, ObjectChildrenCollectionViewCellDelegate> {
  Q_OBJECT

 public:
  explicit ObjectTileCell(QWidget* parent = nullptr);

  void configure(const ObjectTileViewModel& viewModel) override;
  // The badge, the dimming and what the picture's place shows stay: the next tile sets them.
  void prepareForReuse() override;

  QLabel* imageView() const { return _imageView; }
  QLabel* lockOvelayView() const { return _lockOvelayView; }
  QLabel* titleLabel() const { return _titleLabel; }
  QLabel* minor1Label() const { return _minor1Label; }
  QLabel* minor2Label() const { return _minor2Label; }
  ActivityIndicator* activityIndicator() const { return _activityIndicator; }
  double imageOpacity() const { return _imageOpacity; }
  bool hasImage() const { return !_image.isNull(); }
  // The picture as decoded for the tile, before it is cropped to its place.
  const QImage& image() const { return _image; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Asks for the picture at the size of its place, unless it was asked for at that size already.
  void requestPicture();
  void showImage();
  void placeOverlays();

  QWidget* _textBox;
  QLabel* _imageView;
  QLabel* _lockOvelayView;
  QLabel* _titleLabel;
  QLabel* _minor1Label;
  QLabel* _minor2Label;
  ActivityIndicator* _activityIndicator;
  QImage _image;
  QPixmap _placeholder;
  double _imageOpacity = 1.0;
  std::optional<ScaledPictureCache::Source> _picture;
  QSize _requestedSize;
  ScaledPictureCache::Request _pictureRequest;
};
