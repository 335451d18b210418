#pragma once

#include "ui/components/BaseViewController.h"

#include <QImage>

#include <functional>

class QPushButton;
class ZoomableImageView;

// The move-and-scale step before a picture is taken: the user frames the part to keep and chooses it, or
// cancels. Either way the screen dismisses itself.
class ImageEditViewController : public BaseViewController {
 public:
  using Handler = std::function<void(const QImage& edited)>;

  static std::shared_ptr<ImageEditViewController> create(QImage image, Handler handler) {
    return std::shared_ptr<ImageEditViewController>(new ImageEditViewController(std::move(image), std::move(handler)));
  }

  ZoomableImageView* imageView() const { return _imageView; }
  QPushButton* chooseButton() const { return _chooseButton; }
  QPushButton* cancelButton() const { return _cancelButton; }

 protected:
  ImageEditViewController(QImage image, Handler handler) : _image(std::move(image)), _handler(std::move(handler)) {}
  QWidget* loadView() override;

 private:
  QImage _image;
  Handler _handler;
  ZoomableImageView* _imageView = nullptr;
  QPushButton* _chooseButton = nullptr;
  QPushButton* _cancelButton = nullptr;
};
