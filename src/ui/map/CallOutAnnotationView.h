#pragma once

#include "platform/media/ScaledPictureCache.h"

#include <QImage>
#include <QWidget>

#include <optional>

class CallOutAnnotationViewDelegate;
class QLabel;

// The bubble above a selected object with its picture and text. A tap on it opens the object; a press
// that ends outside it is no tap.
class CallOutAnnotationView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int borderWidth = 5;
  static constexpr int cornerRadius = 10;
  static constexpr int pictureSide = 60;
  static constexpr int textWidth = 150;

  explicit CallOutAnnotationView(QWidget* parent = nullptr);

  // The call-out lives inside the map that is its delegate, so the delegate outlives it.
  void setDelegate(CallOutAnnotationViewDelegate* delegate) { _delegate = delegate; }
  CallOutAnnotationViewDelegate* delegate() const { return _delegate; }

  // The picture comes once decoded at the call-out's size; until then the place stays empty.
  void setPicture(const std::optional<ScaledPictureCache::Source>& source);
  void setText(const QString& text);
  QLabel* avatar() const { return _avatar; }
  QLabel* descriptionLabel() const { return _descriptionLabel; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showPicture(const QImage& picture);

  QLabel* _avatar;
  QLabel* _descriptionLabel;
  CallOutAnnotationViewDelegate* _delegate = nullptr;
  bool _pressed = false;
  ScaledPictureCache::Request _pictureRequest;
};
