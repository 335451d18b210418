#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/VideoPreviewView.h"
#include "ui/camera/CameraActivity.h"
#include "ui/camera/CameraSelectionModel.h"
#include "ui/camera/GuideOnScreenWatch.h"
#include "ui/camera/NextFrameRequests.h"
#include "ui/components/BaseViewController.h"
#include "ui/preview/FavouriteSetHeaderController.h"
#include "ui/preview/UserFeedbackHeaderController.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class HierarchicalObject;
class MediaEntryData;
class QHBoxLayout;
class QVBoxLayout;
class RoundedPanel;
class SequencedAlert;
class VideoPreviewLayer;

// The camera screen: the live picture with circles around what recognition sees, the aim, the number of
// active objects and the accuracy of location and compass, and the selected object's title and progress
// while its main speak plays. Recognition circles objects but picks none; an object comes into focus from a
// list or from the own-objects screen through focusObject, and is applied once nothing plays and the
// downloads it waits for have come. Held to the ear, the phone replays the speak through the earpiece.
//
// Frames arrive on the capture queue "Preview Images"; the capture side and the audio, download and sensing
// callbacks only ever hold the screen's event handler, which hands everything to the main thread, so the
// selection, the download priorities and the widgets are touched there alone.
class CameraViewController : public BaseViewController, public CameraSelectionModel {
 public:
  static inline const QString accuracyRequestId = QStringLiteral("CameraView");
  static constexpr std::chrono::milliseconds aimFrameInterval{33};

  // The clock tells how long the camera has been idle.
  static std::shared_ptr<CameraViewController> create(CameraActivity::Clock clock = std::chrono::steady_clock::now) {
    return std::shared_ptr<CameraViewController>(new CameraViewController(std::move(clock)));
  }
  ~CameraViewController() override;

  // The own-objects screen lies above this folder and opens objects on this screen: the application hands
  // in how to make it before the first camera screen loads. Without it the objects button leads nowhere.
  static void setObjectsScreenFactory(Factory factory);

  void startCamera();
  void stopCamera() override;
  void showUnavailableFile(bool refused) override;
  void redrawOverlays() override;
  void updateControls() override;
  void updateActiveObjectsInfo();
  void updateDownloadView();
  // The phone held to the ear plays the speak heard last through the earpiece; taken away, it stops.
  void handleProximityChange(bool isNear);
  // The progress panel of the speak that starts, moves on or ends.
  void showPlaybackProgress(bool isUtterance, double duration);
  // The length of a recording that plays, once measured.
  void showPlaybackLength(double duration);
  void updatePlaybackPosition(double position);
  void finishPlayback(const std::optional<QString>& continueId);
  // The picture of the speak that starts, or the warning that it needs a headset, over the aim for a moment.
  void showAvatar(bool showSilentWarning, const std::optional<ScaledPictureCache::Source>& source);
  // Stays while a speak plays; the end of the speak asks again.
  void hideAvatar();
  // The speak after the one heard last among the main speak's sub speaks, from the first again after the last.
  void playMore();

  VideoPreviewView* previewView() const { return _previewView; }
  QPushButton* startCameraButton() const { return _noCameraView; }
  QPushButton* stopCameraButton() const { return _stopCameraButton; }
  QPushButton* stopButton() const { return _stopButton; }
  QPushButton* moreButton() const { return _moreButton; }
  QPushButton* universalPlayButton() const { return _universalPlayButton; }
  QPushButton* listSelectionButton() const { return _listSelectionButton; }
  QPushButton* specialActionButton() const { return _specialActionButton; }
  QPushButton* createButton() const { return _createButton; }
  QLabel* mainSpeekCounterLabel() const { return _mainSpeekCounterLabel; }
  QLabel* subSpeekCounterLabel() const { return _subSpeekCounterLabel; }
  QLabel* listSoundtrackBadgeLabel() const { return _listSoundtrackBadgeLabel; }
  QLabel* listLinkBadgeLabel() const { return _listLinkBadgeLabel; }
  QLabel* specialActionBadgeLabel() const { return _specialActionBadgeLabel; }
  QLabel* sandboxIndicatorLabel() const { return _sandboxIndicatorLabel; }
  QWidget* mainSpeekControlView() const { return _mainSpeekControlView; }
  QWidget* subSpeekControlView() const { return _subSpeekControlView; }
  QWidget* downloadView() const { return _downloadView; }
  QProgressBar* downloadProgressBar() const { return _downloadProgressBar; }
  QWidget* progressOverlayView() const { return _progressOverlayView; }
  QProgressBar* audioProgressBar() const { return _audioProgressBar; }
  QLabel* startTimeLabel() const { return _startTimeLabel; }
  QLabel* endTimeLabel() const { return _endTimeLabel; }
  QWidget* avatarFrame() const { return _avatarFrame; }
  QWidget* avatarBackgroundView() const { return _avatarBackgroundView; }
  QLabel* avatarImageView() const { return _avatarImageView; }
  QWidget* silentModeView() const { return _silentModeView; }
  // The action behind the universal button, as the last refresh of the controls found it.
  const std::optional<CameraActionList::ActionInfo>& universalActionInfo() const { return _universalActionInfo; }
  QLabel* matchedLabel() const { return _matchedLabel; }
  QLabel* extendedTextLabel() const { return _extendedTextLabel; }
  QLabel* activeObjectsInfoLabel() const { return _activeObjectsInfoLabel; }
  QLabel* locationIndicatorView() const { return _locationIndicatorView; }
  QLabel* compassIndicatorView() const { return _compassIndicatorView; }
  // The names of the accuracy icons shown.
  const QString& locationImageName() const { return _locationImageName; }
  const QString& compassImageName() const { return _compassImageName; }

  // Actions and menus: what the visitor does on the screen.

  static inline const QString settingsSegue = QStringLiteral("CameraToSettingsSegue");
  static inline const QString playingFilterSegue = QStringLiteral("CameraToPlayingFilterSegue");
  static inline const QString objectsSegue = QStringLiteral("CameraToObjectsSegue");
  static inline const QString objectEditorSegue = QStringLiteral("CameraToObjectEditorSegue");
  static inline const QString settingsMenuId = QStringLiteral("SettingsMenu");
  static inline const QString objectListMenuId = QStringLiteral("ObjectListMenu");
  static inline const QString extendedListMenuId = QStringLiteral("ExtendedListMenu");
  static inline const QString likeMenuId = QStringLiteral("LikeMenu");
  // Why the display stays on while the screen is shown, as the desktop's screen saver is told.
  static inline const QString displayAwakeReason = QStringLiteral("Showing the camera");
  static inline const QString dislikeMenuId = QStringLiteral("DislikeMenu");

  void performAction(const CameraActionList::ActionInfo& action);
  // Each sheet shows the screen as it was when its button was pressed.
  std::shared_ptr<SequencedAlert> makeSettingsMenu();
  std::shared_ptr<SequencedAlert> makeObjectListMenu();
  std::shared_ptr<SequencedAlert> makeExtendedListMenu();
  std::shared_ptr<SequencedAlert> makeLikeMenu(const QString& title, const CameraSelectedObjectInfo& selection,
                                               const std::shared_ptr<ObjectLocalData>& object);
  std::shared_ptr<SequencedAlert> makeDislikeMenu(const QString& title, const CameraSelectedObjectInfo& selection,
                                                  const std::shared_ptr<ObjectLocalData>& object);
  void applyFavouriteFeedback(FavouriteSetHeaderController::FeedbackType type,
                              const std::shared_ptr<ObjectLocalData>& object);
  void handleUserFeedback(UserFeedbackHeaderController::FeedbackType type, const QString& title,
                          const CameraSelectedObjectInfo& selection, const std::shared_ptr<ObjectLocalData>& object);
  // The speak heard last of the selected object: the sub speak, else the main speak.
  std::shared_ptr<MediaEntryData> currentSpeakEntry() const;
  // The next frame is kept as a developer snapshot.
  void requestFrameSnapshot();
  // The next frame becomes a new object of the user's.
  void requestObjectFromImage();
  bool beginZoom();
  void applyPinchZoom(double scale);
  bool areAimLayersHidden() const;

  QPushButton* settingsButton() const { return _settingsButton; }
  QPushButton* closeButton() const { return _closeButton; }

 protected:
  explicit CameraViewController(CameraActivity::Clock clock);
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void updateMatchedLabels(double delay, bool keepVisible) override;
  void refreshAvatar(bool showSilentWarning) override;
  bool isHeadsetConnected() const override;
  std::weak_ptr<CameraSelectionModel> weakModel() override;

 private:
  void showCameraState();
  void drawAim();
  void markCameraActive();
  void showMatchedText(const QString& title, bool isWarning, const QString& extended, double delay,
                       bool keepVisible);
  void fadeMatchedText();
  void scheduleAvatarHide(bool finished);
  void showAvatarPicture(const QImage& picture);
  void showUniversalIcon(const QIcon& icon);
  void setAimHidden(bool hidden);
  std::weak_ptr<CameraViewController> weakScreen();
  QWidget* makeActionBar();
  QWidget* makeDownloadView();
  QWidget* makeProgressOverlayView();
  QWidget* makeAvatarFrame();
  QPushButton* makeBarButton(const QIcon& icon, const char* accessibilityKey, int side);
  RoundedPanel* makeBadge(QPushButton* button, const QColor& color, QPointer<QLabel>& label, Qt::Alignment corner);
  static RoundedPanel* makeCountChip(const QIcon& symbol, const QColor& color, QPointer<QLabel>& label,
                                     const QString& explanation, const QString& counted);

  void loadActionControls(QWidget* view, QHBoxLayout* top);
  void registerSegues();
  static Factory& objectsScreenFactory();
  // Back to the home, with the stack the screen is the root of.
  void close();
  void queueMenu(const QString& identifier, std::shared_ptr<SequencedAlert> (CameraViewController::*builder)());
  void setAimLayersHidden(bool hidden);
  void addObjectListRow(const CameraActionList::ActionInfo& action, SequencedAlert& sheet);
  void addExtendedListRow(const CameraActionList::ActionInfo& action, SequencedAlert& sheet);
  void addActionRow(const CameraActionList::ActionInfo& action, const QColor& color, bool leftAligned,
                    SequencedAlert& sheet);
  std::shared_ptr<SequencedAlert> makeReasonMenu(const QString& title, const CameraSelectedObjectInfo& selection,
                                                 const std::shared_ptr<ObjectLocalData>& object, bool like);
  void showObjectEditor();
  void stopPlaying();
  // On the main thread, for the frame that makes a new object: whether it may, with playback stopped.
  bool prepareObjectCreation();
  void selectCreatedObject(const QString& objectId);

  class EventHandler;
  class DisplayHold;

  QPointer<QWidget> _backgroundView;
  QPointer<VideoPreviewView> _previewView;
  std::shared_ptr<VideoPreviewLayer> _videoPreviewLayer;
  QPointer<QPushButton> _noCameraView;
  QPointer<QPushButton> _stopCameraButton;
  QPointer<QPushButton> _stopButton;
  QPointer<QPushButton> _moreButton;
  QPointer<QLabel> _matchedLabel;
  QPointer<QLabel> _extendedTextLabel;
  QPointer<QLabel> _activeObjectsInfoLabel;
  QPointer<QLabel> _locationIndicatorView;
  QPointer<QLabel> _compassIndicatorView;
  QPointer<QLabel> _sandboxIndicatorLabel;
  QPointer<QPushButton> _universalPlayButton;
  QPointer<QWidget> _mainSpeekControlView;
  QPointer<QPushButton> _listSelectionButton;
  QPointer<QLabel> _mainSpeekCounterLabel;
  QPointer<RoundedPanel> _listSoundtrackBadgeView;
  QPointer<QLabel> _listSoundtrackBadgeLabel;
  QPointer<RoundedPanel> _listLinkBadgeView;
  QPointer<QLabel> _listLinkBadgeLabel;
  QPointer<QWidget> _subSpeekControlView;
  QPointer<QLabel> _subSpeekCounterLabel;
  QPointer<QPushButton> _specialActionButton;
  QPointer<RoundedPanel> _specialActionBadgeView;
  QPointer<QLabel> _specialActionBadgeLabel;
  QPointer<QPushButton> _createButton;
  QPointer<QWidget> _downloadView;
  QPointer<QLabel> _downloadLabel;
  QPointer<QProgressBar> _downloadProgressBar;
  QPointer<QWidget> _avatarFrame;
  QPointer<QWidget> _avatarBackgroundView;
  QPointer<QLabel> _avatarImageView;
  QPointer<QWidget> _silentModeView;
  QPointer<QLabel> _silentModeLabel;
  QPointer<QWidget> _progressOverlayView;
  QPointer<QProgressBar> _audioProgressBar;
  QPointer<QLabel> _startTimeLabel;
  QPointer<QLabel> _endTimeLabel;
  // The duration of the speak that plays.
  double _maxProgressBarValue = 1.0;
  std::optional<CameraActionList::ActionInfo> _universalActionInfo;
  // The pictures on their way to the avatar panel and to the universal button.
  ScaledPictureCache::Request _avatarPictureRequest;
  ScaledPictureCache::Request _universalPictureRequest;
  // Download progress 0 to 1; none while nothing downloads.
  std::optional<float> _downloadProgressFactor;
  QPointer<QPushButton> _settingsButton;
  QPointer<QPushButton> _closeButton;
  // The zoom when the pinch began, over the aim's share of it; none before the first pinch.
  std::optional<double> _storedZoomFactor;
  QString _locationImageName;
  QString _compassImageName;
  QTimer _aimTimer;
  QTimer _labelsFade;
  qint64 _aimStart = 0;
  std::shared_ptr<EventHandler> _events;
  const std::unique_ptr<DisplayHold> _displayHold;
  GuideOnScreenWatch _onScreenWatch;
  // The visitor's camera was running when the guide left the screen, and runs again when it is back.
  bool _restartsCameraOnReturn = false;
  const std::shared_ptr<CameraActivity> _camera;
  const std::shared_ptr<NextFrameRequests> _requests = std::make_shared<NextFrameRequests>();
};
