/*
 * Shows the picture in a zoomable view above a cancel and a confirm button. Confirming hands the
 * cropped picture to the handler and dismisses the screen; cancelling only dismisses it.
 */
#include "ui/components/ImageEditViewController.h"

#include "core/Localization.h"
#include "platform/ui/ZoomableImageView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* ImageEditViewController::loadView() {
  auto* view = new QWidget;
  _imageView = new ZoomableImageView;
  _imageView->setImage(_image);
  const QString table = QStringLiteral("Localizable");
  _cancelButton = new QPushButton(localizedString(QStringLiteral("cancel"), table));
  _chooseButton = new QPushButton(localizedString(QStringLiteral("ok"), table));
  auto* bar = new QHBoxLayout;
  bar->addWidget(_cancelButton);
  bar->addStretch();
  bar->addWidget(_chooseButton);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(_imageView, 1);
  layout->addLayout(bar);
  // The button doubles as the connection's context, so the connection ends with it. The crop is
  // made at the click, and the handler has returned before the dismissal starts.
  QObject::connect(_chooseButton, &QPushButton::clicked, _chooseButton, [this] {
    const QImage edited = _imageView->croppedImage();
    if (_handler) _handler(edited);
    dismiss(true);
  });
  QObject::connect(_cancelButton, &QPushButton::clicked, _cancelButton, [this] { dismiss(true); });
  // Resized with the screen, the picture keeps covering its frame.
  _imageView->setMinimumSize(200, 200);
  return view;
}
