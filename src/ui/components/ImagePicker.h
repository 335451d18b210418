#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class SequencedAlert;
class StillCamera;
class ViewController;

// Lets the user take a picture with the camera or choose one from the files, frame it, and hands the
// framed picture to a handler. It adds its two choices to the caller's action sheet, before the caller's
// own; the screen keeps the picker for as long as the sheet or the picture step may call back.
class ImagePicker {
 public:
  enum class Source { camera, photoLibrary };
  using Handler = std::function<void(const QImage& picture)>;

  ImagePicker(std::weak_ptr<ViewController> presenter, SequencedAlert& alert, Handler handler);
  ~ImagePicker();

  static bool isSourceAvailable(Source source);
  // Without the source nothing happens.
  void startPicker(Source source);
  // Asks for the picture file (a file dialog); an empty answer is a cancellation. Tests answer themselves.
  std::function<QString()> chooseFile;

 private:
  void presentEditor(const QImage& image);

  std::weak_ptr<ViewController> _presenter;
  Handler _handler;
  std::unique_ptr<StillCamera> _camera;
};
