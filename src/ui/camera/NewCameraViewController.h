#pragma once

#include "platform/capture/VideoPreviewLayer.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/VideoPreviewView.h"
#include "ui/camera/CameraActivity.h"
#include "ui/camera/GuideOnScreenWatch.h"
#include "ui/camera/NextFrameRequests.h"
#include "ui/components/BaseViewController.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The scan screen the home preview opens: the camera picture with a breathing aim, circles around what
// recognition sees (white for the focused object, else the one the home shows; blue for the others), and the
// object in the aim focused for the home preview; a code in the aim is handled as scanned the first time it comes into
// the aim while the screen is open, and as sensed each time it comes back. Entitled users make an object of the
// picture (long press on the create button; a picture with too few features to be found again is refused with
// words, and the screen stays open), developers keep a frame (Ctrl+Shift+S).
// Each opening acts only on what it sees itself: what the camera saw before it opened is forgotten. The camera films
// only while the guide is on screen. Without a camera that works the screen says so where the picture would be.
// It closes on its button, on a downward swipe or after 20 s in which nothing visible changed.
//
// Frames arrive on the capture queue "Preview Images" and are searched there; whatever the search finds
// is handed to the main thread before it touches the model or a widget. The capture side only ever holds
// the screen's frame handler, never the screen, so the screen and its widgets always end on the main thread.
class ActivatorData;

class NewCameraViewController : public BaseViewController {
 public:
  static inline const QString accuracyRequestId = QStringLiteral("CameraPreview");
  // The aim breathes smoothly enough at this rate without keeping the main thread busy.
  static constexpr std::chrono::milliseconds aimFrameInterval{33};

  // The clock tells how long the camera has been idle.
  static std::shared_ptr<NewCameraViewController> create(CameraActivity::Clock clock = std::chrono::steady_clock::now) {
    return std::shared_ptr<NewCameraViewController>(new NewCameraViewController(std::move(clock)));
  }
  ~NewCameraViewController() override;

  // A long press on the create button asks for this: the next frame becomes a new own object, or, for a
  // screen opened to take a picture for an object, a new trained picture of that object.
  void requestObjectFromNextFrame();
  // Opened from an object's activators: the picture goes to that object, and once it is stored the screen
  // closes and hands the new activator on. The extend right is checked when the frame comes.
  using PictureTaken = std::function<void(const std::shared_ptr<ActivatorData>&)>;
  void setPictureTarget(const QString& objectId, PictureTaken taken);
  const std::optional<QString>& pictureTargetId() const { return _pictureTargetId; }
  // Opened to read a code for an object's activators: the next frame's code is handed on and the screen
  // closes; a frame without a code changes nothing.
  using CodeRead = std::function<void(const QString&)>;
  void setCodeTarget(CodeRead read);
  bool readsCode() const { return static_cast<bool>(_codeRead); }
  // The next frame is kept as a developer snapshot.
  void requestFrameSnapshot();

  VideoPreviewView* previewView() const { return _previewView; }
  QPushButton* createButton() const { return _createButton; }
  QPushButton* closeButton() const { return _closeButton; }
  // What the screen says in place of the picture without a camera that works; hidden while one does.
  EmptyStateView* noCameraView() const { return _noCameraView; }

 protected:
  explicit NewCameraViewController(CameraActivity::Clock clock);
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void startCamera();
  void stopCamera();
  void closeIdle();
  void showCameraState();
  void updateCreateButton();
  bool isCreateButtonShown() const;
  void drawAim();
  void drawObjectsOverlay();
  void markCameraActive();
  void pictureStored(const std::shared_ptr<ActivatorData>& activator);
  void pictureRefused();
  void codeRead(const QString& code);

  class FrameHandler;

  QPointer<VideoPreviewView> _previewView;
  std::shared_ptr<VideoPreviewLayer> _videoPreviewLayer;
  QPointer<QPushButton> _closeButton;
  QPointer<QPushButton> _createButton;
  QPointer<QLabel> _createHintLabel;
  QPointer<EmptyStateView> _noCameraView;
  GuideOnScreenWatch _onScreenWatch;
  QTimer _aimTimer;
  QElapsedTimer _aimClock;
  std::optional<double> _storedZoomFactor;
  // The view size the object circles were last laid out for.
  QSize _overlaySize;
  std::shared_ptr<FrameHandler> _frames;
  const std::shared_ptr<CameraActivity> _camera;
  const std::shared_ptr<NextFrameRequests> _requests = std::make_shared<NextFrameRequests>();
  std::optional<QString> _pictureTargetId;
  PictureTaken _pictureTaken;
  CodeRead _codeRead;
};
