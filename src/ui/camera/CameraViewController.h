#pragma once

#include "ui/camera/CameraActivity.h"
#include "ui/camera/CameraSelectionModel.h"
#include "ui/components/BaseViewController.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QLabel;
class QPushButton;
class VideoPreviewView;

// The camera screen: the live picture with circles around what recognition sees, the aim, the number of
// active objects and the accuracy of location and compass, and the selected object's title while its main
// speak plays. Recognition circles objects but picks none; an object comes into focus from a list or from
// the own-objects screen through focusObject, and is applied once nothing plays.
//
// Frames arrive on the capture queue "Preview Images"; the capture side and the audio and sensing
// callbacks only ever hold the screen's event handler, which hands everything to the main thread, so the
// selection, the download priorities and the widgets are touched there alone.
class CameraViewController : public BaseViewController, public CameraSelectionModel {
 public:
  static inline const QString accuracyRequestId = QStringLiteral("CameraView");
  static constexpr std::chrono::milliseconds aimFrameInterval{33};

  static std::shared_ptr<CameraViewController> create() {
    return std::shared_ptr<CameraViewController>(new CameraViewController());
  }
  ~CameraViewController() override;

  void startCamera();
  void stopCamera() override;
  void redrawOverlays() override;
  void updateControls() override;
  void updateActiveObjectsInfo();
  // The speak after the one heard last among the main speak's sub speaks, from the first again after the last.
  void playMore();

  VideoPreviewView* previewView() const { return _previewView; }
  QPushButton* startCameraButton() const { return _noCameraView; }
  QPushButton* stopCameraButton() const { return _stopCameraButton; }
  QPushButton* stopButton() const { return _stopButton; }
  QPushButton* moreButton() const { return _moreButton; }
  QLabel* matchedLabel() const { return _matchedLabel; }
  QLabel* extendedTextLabel() const { return _extendedTextLabel; }
  QLabel* activeObjectsInfoLabel() const { return _activeObjectsInfoLabel; }
  // The names of the accuracy icons shown.
  const QString& locationImageName() const { return _locationImageName; }
  const QString& compassImageName() const { return _compassImageName; }

 protected:
  CameraViewController();
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void updateMatchedLabels(double delay, bool keepVisible) override;
  bool isHeadsetConnected() const override;

 private:
  void showCameraState();
  void drawAim();
  void markCameraActive();
  void playbackFinished(const std::optional<QString>& continueId);
  void showMatchedText(const QString& title, bool isWarning, const QString& extended, double delay,
                       bool keepVisible);

  class EventHandler;

  QPointer<QWidget> _backgroundView;
  QPointer<VideoPreviewView> _previewView;
  QPointer<QPushButton> _noCameraView;
  QPointer<QPushButton> _stopCameraButton;
  QPointer<QPushButton> _stopButton;
  QPointer<QPushButton> _moreButton;
  QPointer<QLabel> _matchedLabel;
  QPointer<QLabel> _extendedTextLabel;
  QPointer<QLabel> _activeObjectsInfoLabel;
  QPointer<QLabel> _locationIndicatorView;
  QPointer<QLabel> _compassIndicatorView;
  QString _locationImageName;
  QString _compassImageName;
  QTimer _aimTimer;
  QTimer _labelsFade;
  qint64 _aimStart = 0;
  // The view size the object circles were last laid out for.
  QSize _overlaySize;
  std::shared_ptr<EventHandler> _events;
  const std::shared_ptr<CameraActivity> _camera = std::make_shared<CameraActivity>(accuracyRequestId);
};
