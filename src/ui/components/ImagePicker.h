#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class SequencedAlert;
class ViewController;

// Lets the user take a picture with the camera or choose one from the files, frame it, and hands the
// framed picture to a handler. It adds its two choices to the caller's action sheet, before the caller's
// own; the screen keeps the picker for as long as the sheet may call back. The camera is the one the
// capture layer looks through (GUIDE_CAMERA_SOURCE); without one, taking a photo picks from the files.
// Pictures are taken at no more than 4096 pixels a side (a large photo is scaled while it is read); a file that
// cannot be read is refused with an alert that says so.
class ImagePicker {
 public:
  enum class Source { camera, photoLibrary };
  using Handler = std::function<void(const QImage& picture)>;

  ImagePicker(std::weak_ptr<ViewController> presenter, SequencedAlert& alert, Handler handler);
  ~ImagePicker();

  static bool isSourceAvailable(Source source);
  void startPicker(Source source);
  // Asks for the picture file (a file dialog); an empty answer is a cancellation. Tests answer themselves.
  std::function<QString()> chooseFile;

 private:
  // The camera's frame comes after the picker may be gone, so this stands on the presenter and handler alone.
  static void presentEditor(const std::weak_ptr<ViewController>& presenter, const Handler& handler,
                            const QImage& image);

  std::weak_ptr<ViewController> _presenter;
  Handler _handler;
};
