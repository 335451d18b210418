#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;

// Takes one picture with the device's default camera, where one exists.
class StillCamera : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const QImage& picture)>;

  static bool isAvailable();

  explicit StillCamera(QObject* parent = nullptr);
  ~StillCamera() override;

  // The handler gets the picture, or a null image when none could be taken. Answers false at once when
  // there is no camera.
  bool capture(Handler handler);

 private:
  std::unique_ptr<QMediaCaptureSession> _session;
  QCamera* _camera = nullptr;
  QImageCapture* _capture = nullptr;
  Handler _handler;
};
