/*
 * Builds the camera screen and keeps its widgets in step with the selection, the playback, the
 * sensors and the downloads. Those sources call EventHandler, which posts changes to the main
 * thread; there updateControls, redrawOverlays and showMatchedText draw afresh from the shared
 * state. Frames take another path: on the capture queue they serve a pending object or snapshot
 * request or are searched for known objects. viewWillAppear registers the handler and starts the
 * aim timer, viewWillDisappear ends the playback and stops the camera. Menus are queued as builder
 * functions, and a chosen action row returns through performAction, which plays, opens a link,
 * leaves a spot or moves the focus.
 */
#include "ui/camera/CameraViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/IdleTimer.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/Animations.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OverlayButton.h"
#include "platform/ui/RoundedPanel.h"
#include "platform/ui/SwipeDetector.h"
#include "platform/ui/TemplateImage.h"
#include "platform/ui/TypeScale.h"
#include "platform/ui/VideoPreviewView.h"
#include "playback/AudioDataManager.h"
#include "playback/AudioPlayingManagerDelegate.h"
#include "playback/MainPreviewManager.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/DeviceProximityDelegate.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/PreviewImageDelegate.h"
#include "sensing/VisibleObjectsDelegate.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "server/DownloadsManager.h"
#include "server/DownloadsManagerDelegate.h"
#include "server/DownloadsProgressDelegate.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraOverlayPaths.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraStatusDisplay.h"
#include "ui/camera/NextFrameRequests.h"
#include "ui/components/UnavailableFileText.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/settings/PlayingFilterViewController.h"
#include "ui/settings/SettingsTabBarController.h"

#include <QDateTime>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Looks the key up in the HomeView table. Titles from other tables, such as those of the cancel
// rows, call localizedString with their own table instead.
QString homeText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("HomeView")); }

constexpr int avatarFadeMilliseconds = 500;
// Counted from the end of the fade-in, not from its start: a picture with no sound playing begins
// to go after 500 + 2000 = 2500 ms and is gone 500 ms later.
constexpr int avatarHoldMilliseconds = 2000;
constexpr int labelsFadeMilliseconds = 1000;
// The outer side of the ring. The picture inside takes two thirds of it in whole numbers, 176 * 2
// / 3 = 117, which fits within the circle because the largest square in a circle of 176 has a side
// of about 124.
constexpr int avatarSide = 176;
constexpr int badgeSide = 18;
constexpr int chipHeight = 20;
using OverPicture = GuideStyle::OverPicture;
// Both progress bars count in thousandths, because QProgressBar holds whole numbers: a share of
// 0.25 is the value 250.
constexpr int progressSteps = 1000;

// Replacing a widget's opacity effect ends the fade running on the old one, which then reports itself as
// not finished; the new one starts where the old one stood.
QGraphicsOpacityEffect* restartFade(QWidget* widget, std::optional<double> opacity = std::nullopt) {
  // The old opacity has to be read before setGraphicsEffect, which deletes the effect installed so
  // far. A given opacity wins over the old one, and a widget that had no effect yet counts as
  // fully opaque.
  const auto* old = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(opacity.value_or(old ? old->opacity() : 1.0));
  widget->setGraphicsEffect(effect);
  return effect;
}

// The label is written for a count of 0 as well, but the badge around it then stays hidden, so no
// zero is ever seen on it.
void showCount(RoundedPanel* badge, QLabel* label, int count) {
  label->setText(QString::number(count));
  badge->setHidden(count < 1);
}

}  // namespace

// What the capture queue, the recogniser, the sensors, the downloads and the audio manager call. It holds the
// screen weakly and hands every change of the screen's state to the main thread.
class CameraViewController::EventHandler : public PreviewImageDelegate,
                                           public VisibleObjectsDelegate,
                                           public LocationAndCompassAccuracyDelegate,
                                           public AudioPlayingManagerDelegate,
                                           public DownloadsManagerDelegate,
                                           public DownloadsProgressDelegate,
                                           public DeviceProximityDelegate {
 public:
  // The activity, the requests and the speak to continue are shared with the screen rather than
  // reached through it. A frame on the capture queue can therefore read them without locking the
  // screen, whose own state is left to the main thread.
  EventHandler(std::weak_ptr<CameraViewController> screen, std::shared_ptr<CameraActivity> activity,
               std::shared_ptr<NextFrameRequests> requests, std::shared_ptr<const ContinueSpeek> continueSpeek)
      : camera(std::move(activity)),
        _requests(std::move(requests)),
        _continueSpeek(std::move(continueSpeek)),
        _screen(std::move(screen)) {}

  void onPreviewImage(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose) override;
  // The map is not used: redrawOverlays asks the manager for the visible objects when the task
  // runs on the main thread, so a late task draws the newest sightings. A sighting also counts as
  // activity and puts off the idle stop in onPreviewImage.
  void visibleObjectsChanged(const std::map<QString, std::shared_ptr<VisibleObjectData>>& /*visibleObjects*/) override {
    onScreen([](CameraViewController& screen) { screen.markCameraActive(); });
  }
  void accuracyChanged() override {
    onScreen([](CameraViewController& screen) { screen.updateControls(); });
  }
  // The played object is the one selected when the task runs. It has to be set before
  // showPlaybackProgress, which redraws the overlays and marks the played object from that id.
  void didStartPlaying(const QString& /*fileName*/, bool isUtterance, double duration) override {
    onScreen([isUtterance, duration](CameraViewController& screen) {
      const auto& selected = screen.selectedObjectInfo();
      screen.setCurrentPlayedObjectId(selected ? std::optional(selected->objectId) : std::nullopt);
      screen.showPlaybackProgress(isUtterance, duration);
    });
  }
  void didMeasureDuration(const QString& /*fileName*/, double duration) override {
    onScreen([duration](CameraViewController& screen) { screen.showPlaybackLength(duration); });
  }
  void didPausePlaying(const QString& /*fileName*/, double /*position*/) override {}
  void didResumePlaying(const QString& /*fileName*/) override {}
  void playingProgress(const QString& /*fileName*/, double position) override {
    onScreen([position](CameraViewController& screen) { screen.updatePlaybackPosition(position); });
  }
  // The speak to continue after is the one in force when the speak ended: a speak chosen meanwhile has its own.
  void didFinishPlaying(const QString& /*fileName*/, bool /*successfully*/) override {
    // The capture reads the id on the reporting thread, before the task is queued. Reading it
    // inside the task would give the id of whatever was chosen while the task waited.
    onScreen([continueId = _continueSpeek->id()](CameraViewController& screen) { screen.finishPlayback(continueId); });
  }
  void playingError(const QString& message, bool /*isError*/) override {
    onScreen([message](CameraViewController& screen) {
      // Cleared ahead of the redraw below, which would otherwise still mark the object as being
      // played.
      screen.setCurrentPlayedObjectId(std::nullopt);
      screen.hideAvatar();
      screen.showMatchedText(message, true, QString(), 5.0, false);
      screen.redrawOverlays();
      screen.updateControls();
    });
  }

  // A pending focus may have waited for any of these.
  void objectDownloaded(const QString& /*objectId*/) override { applyFocus(); }
  void avatarFileDownloaded(const QString& /*objectId*/, const QString& /*mediaId*/, const QString& /*fileId*/) override {
    applyFocus();
  }
  void sightFileDownloaded(const QString& /*objectId*/, const QString& /*activatorId*/,
                           const QString& /*fileId*/) override {}
  void soundtrackFileDownloaded(const QString& /*objectId*/, const QString& /*mediaId*/,
                                const QString& /*fileId*/) override {
    applyFocus();
  }
  void textFileDownloaded(const QString& /*objectId*/, const QString& /*mediaId*/,
                          const QString& /*textFileId*/) override {
    applyFocus();
  }
  void userGroupDownloaded(const QString& /*groupId*/) override { applyFocus(); }
  void userDownloaded(const QString& /*userId*/) override {}
  // The pending focus is tried first, and fileFailed hears of the file only when
  // applyFocusedObject returns false. The type travels with the id, since the two together form
  // the key of an entry in the download queue.
  void fileDownloadFailed(DownloadEntryType type, const QString& fileId) override {
    onScreen([file = DownloadQueueKey{type, fileId}](CameraViewController& screen) {
      if (!screen.applyFocusedObject(false)) screen.fileFailed(file);
    });
  }

  void onProximityOn() override {
    onScreen([](CameraViewController& screen) { screen.handleProximityChange(true); });
  }
  void onProximityOff() override {
    onScreen([](CameraViewController& screen) { screen.handleProximityChange(false); });
  }

  // An empty factor stands for no download and hides the bar, whatever progress came with the
  // call. While downloading, a progress of 0.42 sets the bar to 420 of its 1000 steps.
  void downloadProgressChanged(bool isDownloading, double progress) override {
    const auto factor = isDownloading ? std::optional(static_cast<float>(progress)) : std::nullopt;
    onScreen([factor](CameraViewController& screen) {
      screen._downloadProgressFactor = factor;
      screen.updateDownloadView();
    });
  }

  // Only the weak pointer crosses the threads; it is locked inside the task. The screen then lives
  // until the task is done, and if that was its last owner it is destroyed on the main thread,
  // where its widgets belong. A screen already gone drops the task.
  void onScreen(std::function<void(CameraViewController&)> task) const {
    MainQueue::async([screen = _screen, task = std::move(task)] {
      if (const auto live = screen.lock()) task(*live);
    });
  }

  const std::shared_ptr<CameraActivity> camera;

 private:
  void createObject(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose);
  void applyFocus() const {
    onScreen([](CameraViewController& screen) { screen.applyFocusedObject(false); });
  }

  const std::shared_ptr<NextFrameRequests> _requests;
  const std::shared_ptr<const ContinueSpeek> _continueSpeek;
  const std::weak_ptr<CameraViewController> _screen;
};

void CameraViewController::EventHandler::onPreviewImage(const QImage& image,
                                                        const std::shared_ptr<const CameraViewInfo>& pose) {
  // An object request comes before the idle check, so it is served even by a frame that finds the
  // camera idle. It uses up the frame: there is no search and no snapshot from it, and a snapshot
  // requested as well waits for the next one.
  if (_requests->takeObject()) {
    createObject(image, pose);
    return;
  }
  if (_requests->takeSnapshot()) MainQueue::async([image] { NextFrameRequests::saveSnapshot(image); });
  // A recording would be disturbed by the search, and it is no sign of the camera being idle either.
  if (AudioDataManager::isRecording()) return;
  // A camera without recent activity is stopped from its own frame flow. The stop runs later on
  // the main thread, so further frames may come through here and queue it again; stopCamera clears
  // the requests only when the activity reports that it really stopped.
  if (!camera->isActiveRecently()) {
    onScreen([](CameraViewController& screen) { screen.stopCamera(); });
    return;
  }
  const auto manager = PhysicalObjectsManager::shared();
  // Another screen may be searching a frame of its own; this one is dropped then.
  if (manager->lastFrameImage()) return;
  // The stored frame doubles as the mark that a search is running: it is set here and taken away
  // on the last line. A return added in between would leave the mark standing, and every later
  // frame would be dropped by the check above.
  manager->setLastFrameImage(image);
  // The pose is stored under the same read lock as the search that uses this frame, so the two
  // belong together. The lock is given back before the visible objects are updated, while the
  // frame itself is still set.
  manager->modelDetectorMutex().read([&] {
    manager->setLastFrameViewInfo(pose);
    ModelImageDetector::detectFrame(image, manager.get());
  });
  manager->updateVisibleObjects();
  manager->setLastFrameImage(std::nullopt);
}

// Training the picture takes a while, so it stays on the capture queue; the rights, the playback and the
// selection belong to the main thread.
void CameraViewController::EventHandler::createObject(const QImage& image,
                                                      const std::shared_ptr<const CameraViewInfo>& pose) {
  // The capture queue waits here until the main thread has answered, which is why the result can
  // be captured by reference. The main thread must therefore not wait for the capture queue in its
  // turn, or both would hang. A screen that has gone leaves the answer at false and nothing is
  // created.
  bool allowed = false;
  MainQueue::sync([&] {
    if (const auto screen = _screen.lock()) allowed = screen->prepareObjectCreation();
  });
  if (!allowed) return;
  const auto object = PhysicalObjectsManager::shared()->createObjectFromImage(image, pose);
  if (!object) return;
  // Just the id goes to the main thread, and the selection is made there. If no object came out of
  // the picture, the selection stays as it was.
  onScreen([objectId = object->objectId()](CameraViewController& screen) { screen.selectCreatedObject(objectId); });
}

// The display stays on while the screen is shown and its window is on screen. A minimised or hidden window does
// not keep it on (Qt tells the screen's view by hiding it, and by showing it again on the way back), nor does a
// screen that goes without disappearing first.
class CameraViewController::DisplayHold : public QObject {
 public:
  // The reference stays valid because the screen owns this object and the two end together.
  explicit DisplayHold(const CameraViewController& screen) : _screen(screen) {}
  ~DisplayHold() override { setHeld(false); }
  DisplayHold(const DisplayHold&) = delete;
  DisplayHold& operator=(const DisplayHold&) = delete;

  // A repeated call with the same value is dropped, so the idle timer hears of real changes only
  // and each hold is followed by one release. The destructor uses this too, and does nothing if
  // the hold was already given back.
  void setHeld(bool held) {
    if (held == _isHeld) return;
    _isHeld = held;
    IdleTimer::shared()->setIdleTimerDisabled(held, displayAwakeReason);
  }

  // Hiding releases the display in any case, while showing takes it again only if the screen
  // counts as visible, so a view shown outside an appearance does not hold it. Returning false
  // lets the view handle the event as usual.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      setHeld(false);
    } else if (event->type() == QEvent::Show && _screen.isVisible()) {
      setHeld(true);
    }
    return false;
  }

 private:
  const CameraViewController& _screen;
  bool _isHeld = false;
};

// Only the parts that need no owner are made here. The widgets wait for loadView, and the event
// handler waits for viewWillAppear, because shared_from_this works only once a shared_ptr owns the
// screen.
CameraViewController::CameraViewController(CameraActivity::Clock clock)
    : _displayHold(std::make_unique<DisplayHold>(*this)),
      _camera(std::make_shared<CameraActivity>(accuracyRequestId, std::move(clock))) {}

CameraViewController::~CameraViewController() { Log::print(QStringLiteral("*** Camera VC deinit ***")); }

// Backdrop, picture, controls and avatar frame share the one cell of the grid, and those added
// later lie on top. The action bar has to be built before loadActionControls, which connects the
// buttons made there.
QWidget* CameraViewController::loadView() {
  auto* view = new QWidget;
  view->installEventFilter(_displayHold.get());
  // The backdrop or the picture below, the controls over either: they stay while the camera is off.
  auto* layout = new QGridLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* backdrop = new RoundedPanel;
  backdrop->setBackgroundColor(Qt::black);
  _backgroundView = backdrop;
  layout->addWidget(_backgroundView, 0, 0);
  _previewView = new VideoPreviewView;
  _previewView->setShapeLayers(CameraPreviewLayers::make());
  _videoPreviewLayer = CameraPreviewLayers::showLivePicture(*_previewView);
  layout->addWidget(_previewView, 0, 0);
  auto* controls = new QWidget;
  layout->addWidget(controls, 0, 0);
  auto* overlay = new QVBoxLayout(controls);
  overlay->setContentsMargins(16, 16, 16, 24);
  auto* top = new QHBoxLayout;
  _locationIndicatorView = new QLabel;
  _compassIndicatorView = new QLabel;
  _activeObjectsInfoLabel = new QLabel;
  // Readable over the backdrop and over a bright picture alike: white on a dark chip.
  for (QLabel* status : {_locationIndicatorView.data(), _compassIndicatorView.data(), _activeObjectsInfoLabel.data()})
    GuideStyle::setOverPicture(*status, OverPicture::chip);
  _activeObjectsInfoLabel->setWordWrap(true);
  _sandboxIndicatorLabel = new QLabel;
  _sandboxIndicatorLabel->setPixmap(GlobalIcon::sandboxWarning().pixmap(24, 24));
  _sandboxIndicatorLabel->setAccessibleName(homeText("sandboxIndicatorAccText"));
  _stopCameraButton = new OverlayButton(QIcon::fromTheme(QStringLiteral("camera-off")));
  _stopCameraButton->setAccessibleName(homeText("stopCameraAccText"));
  top->addWidget(_locationIndicatorView);
  top->addWidget(_compassIndicatorView);
  top->addWidget(_activeObjectsInfoLabel, 1);
  top->addWidget(_sandboxIndicatorLabel);
  top->addWidget(_stopCameraButton);
  overlay->addLayout(top);
  overlay->addWidget(makeDownloadView());
  // Under the status, not in the middle: the picture of what is spoken takes the middle.
  _noCameraView = new QPushButton(homeText("clickToStartCamera"));
  _noCameraView->setAccessibleName(homeText("startCameraAccText"));
  overlay->addWidget(_noCameraView, 0, Qt::AlignHCenter);
  overlay->addStretch();
  overlay->addWidget(makeProgressOverlayView());
  _matchedLabel = new QLabel;
  _extendedTextLabel = new QLabel;
  for (QLabel* label : {_matchedLabel.data(), _extendedTextLabel.data()}) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    overlay->addWidget(label);
  }
  overlay->addWidget(makeActionBar());
  layout->addWidget(makeAvatarFrame(), 0, 0, Qt::AlignCenter);
  loadActionControls(view, top);

  // The view is the context object of these connections, so they end with it and no slot runs for
  // widgets that have been destroyed.
  QObject::connect(_moreButton, &QPushButton::clicked, view, [this] { playMore(); });
  QObject::connect(_noCameraView, &QPushButton::clicked, view, [this] { startCamera(); });
  QObject::connect(_stopCameraButton, &QPushButton::clicked, view, [this] { stopCamera(); });
  QObject::connect(_stopButton, &QPushButton::clicked, view, [this] { stopPlaying(); });
  _aimTimer.setInterval(aimFrameInterval);
  QObject::connect(&_aimTimer, &QTimer::timeout, view, [this] { drawAim(); });
  // A resized window moves the picture under the aim and the circles; they follow at once, not with the next
  // tick or sighting.
  QObject::connect(_previewView, &VideoPreviewView::resized, view, [this] {
    drawAim();
    redrawOverlays();
  });
  // One timer serves all texts: starting it again replaces the wait of the text before, so at most
  // one fade is pending.
  _labelsFade.setSingleShot(true);
  QObject::connect(&_labelsFade, &QTimer::timeout, view, [this] { fadeMatchedText(); });
  return view;
}

// The icon takes two thirds of the button, rounded by QSize: 29 of 44 and 43 of 64. With a null
// key the button gets no accessible name here; updateControls sets it with each change of the
// selection.
QPushButton* CameraViewController::makeBarButton(const QIcon& icon, const char* accessibilityKey, int side) {
  auto* button = new QPushButton(icon, QString());
  // Buttons whose label follows the selection get theirs with the controls.
  if (accessibilityKey) button->setAccessibleName(homeText(accessibilityKey));
  button->setFixedSize(side, side);
  button->setIconSize(QSize(side, side) * 2 / 3);
  return button;
}

RoundedPanel* CameraViewController::makeBadge(QPushButton* button, const QColor& color, QPointer<QLabel>& label,
                                              Qt::Alignment corner) {
  // A child of the button, so it moves and hides with it. The new label is handed back through the
  // reference, because showCount needs the badge and its label separately.
  auto* badge = new RoundedPanel(button);
  badge->setBackgroundColor(color);
  badge->setCornerRadius(RoundedPanel::halfHeight);
  badge->setFixedSize(badgeSide, badgeSide);
  // Reads the button's size, so the button must have its fixed size already, as makeBarButton
  // gives it. On a button of 44 the badge of 18 starts at x = 26, flush with the right edge, and
  // at y = 0 for the top corner or 26 for the bottom one.
  const int x = button->width() - badgeSide;
  badge->move(x, corner & Qt::AlignBottom ? button->height() - badgeSide : 0);
  // The badge covers part of the button; without this a click on the number would not reach the
  // button below.
  badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  label = new QLabel(badge);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(TypeScale::font(TypeScale::caption, true));
  GuideStyle::setOverPicture(*label, OverPicture::text);
  label->setFixedSize(badgeSide, badgeSide);
  badge->hide();
  return badge;
}

// A count beside the list button, with a symbol and a word that say what it counts: texts to hear, places to go
// to. A bare number there would leave the visitor guessing.
RoundedPanel* CameraViewController::makeCountChip(const QIcon& symbol, const QColor& color, QPointer<QLabel>& label,
                                                  const QString& explanation, const QString& counted) {
  auto* chip = new RoundedPanel;
  chip->setBackgroundColor(color);
  chip->setCornerRadius(RoundedPanel::halfHeight);
  // Only the height is fixed; the width follows the number and its word, which differ in length
  // from language to language.
  chip->setFixedHeight(chipHeight);
  chip->setToolTip(explanation);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(6, 0, 8, 0);
  row->setSpacing(3);
  auto* glyph = new QLabel;
  glyph->setPixmap(TemplateImage::tinted(symbol, QSize(12, 12), Qt::white));
  label = new QLabel;
  label->setFont(TypeScale::font(TypeScale::caption, true));
  GuideStyle::setOverPicture(*label, OverPicture::text);
  auto* word = new QLabel(counted);
  word->setFont(TypeScale::font(TypeScale::caption));
  GuideStyle::setOverPicture(*word, OverPicture::text);
  row->addWidget(glyph);
  row->addWidget(label);
  row->addWidget(word);
  // Stays hidden until updateControls finds a count of at least 1.
  chip->hide();
  return chip;
}

// Two rows over the bottom of the picture: the speak in the middle (create, universal, stop), below it
// the lists on the left and the sub speaks and further actions on the right.
QWidget* CameraViewController::makeActionBar() {
  auto* bar = new QWidget;
  auto* rows = new QVBoxLayout(bar);
  rows->setContentsMargins(0, 0, 0, 0);
  _createButton = makeBarButton(QIcon::fromTheme(QStringLiteral("list-add")), "createObjectAccText", 44);
  _universalPlayButton = makeBarButton(QIcon(), nullptr, 64);
  // Has no icon yet, and an empty button is not to be seen; showUniversalIcon shows it with its
  // first icon.
  _universalPlayButton->hide();
  _stopButton = makeBarButton(QIcon::fromTheme(QStringLiteral("media-playback-stop")), "stopPlayingAccText", 44);
  auto* speak = new QHBoxLayout;
  speak->addStretch();
  speak->addWidget(_createButton);
  speak->addWidget(_universalPlayButton);
  speak->addWidget(_stopButton);
  speak->addStretch();
  rows->addLayout(speak);

  _mainSpeekControlView = new QWidget;
  auto* main = new QHBoxLayout(_mainSpeekControlView);
  main->setContentsMargins(0, 0, 0, 0);
  // No accessibility key, because what the list offers depends on the selected object;
  // updateControls gives the button its name. The universal and the special action button are
  // named the same way.
  _listSelectionButton = makeBarButton(AssetCatalog::shared()->image(QStringLiteral("list_icon")), nullptr, 44);
  _listSoundtrackBadgeView = makeCountChip(GlobalIcon::playIcon(), QColor(35, 100, 70), _listSoundtrackBadgeLabel,
                                           homeText("playMainSpeek"), homeText("speakCountWord"));
  _listLinkBadgeView = makeCountChip(AssetCatalog::shared()->image(QStringLiteral("link_icon")), QColor(35, 75, 110),
                                     _listLinkBadgeLabel, homeText("goToGeneral"), homeText("goToCountWord"));
  _mainSpeekCounterLabel = new QLabel;
  GuideStyle::setOverPicture(*_mainSpeekCounterLabel, OverPicture::chip);
  auto* counts = new QVBoxLayout;
  counts->setSpacing(2);
  counts->addWidget(_listSoundtrackBadgeView);
  counts->addWidget(_listLinkBadgeView);
  main->addWidget(_listSelectionButton);
  main->addLayout(counts);
  main->addWidget(_mainSpeekCounterLabel, 0, Qt::AlignVCenter);

  _subSpeekControlView = new QWidget;
  auto* sub = new QHBoxLayout(_subSpeekControlView);
  sub->setContentsMargins(0, 0, 0, 0);
  _subSpeekCounterLabel = new QLabel;
  GuideStyle::setOverPicture(*_subSpeekCounterLabel, OverPicture::chip);
  _moreButton = makeBarButton(QIcon::fromTheme(QStringLiteral("media-skip-forward")), "playMoreAccText", 44);
  sub->addWidget(_subSpeekCounterLabel, 0, Qt::AlignVCenter);
  sub->addWidget(_moreButton);
  _specialActionButton = makeBarButton(QIcon::fromTheme(QStringLiteral("overflow-menu")), nullptr, 44);
  // Needs the button finished, since the badge becomes its child and is placed by its size.
  _specialActionBadgeView =
      makeBadge(_specialActionButton, QColor(50, 90, 120), _specialActionBadgeLabel, Qt::AlignTop);

  auto* lists = new QHBoxLayout;
  lists->addWidget(_mainSpeekControlView);
  lists->addStretch();
  lists->addWidget(_subSpeekControlView);
  lists->addWidget(_specialActionButton);
  rows->addLayout(lists);
  return bar;
}

QWidget* CameraViewController::makeDownloadView() {
  _downloadView = new QWidget;
  auto* row = new QHBoxLayout(_downloadView);
  row->setContentsMargins(0, 0, 0, 0);
  _downloadLabel = new QLabel(homeText("downloadingText"));
  GuideStyle::setOverPicture(*_downloadLabel, OverPicture::chip);
  _downloadProgressBar = new QProgressBar;
  _downloadProgressBar->setRange(0, progressSteps);
  _downloadProgressBar->setTextVisible(false);
  _downloadProgressBar->setFixedHeight(4);
  GuideStyle::setOverPicture(*_downloadProgressBar, OverPicture::bar);
  row->addWidget(_downloadLabel);
  row->addWidget(_downloadProgressBar, 1);
  // Hidden until updateDownloadView finds a progress factor, so the screen does not open with an
  // empty bar.
  _downloadView->hide();
  return _downloadView;
}

// How far the speak that plays has come: the bar between the times played and in all.
QWidget* CameraViewController::makeProgressOverlayView() {
  _progressOverlayView = new QWidget;
  auto* row = new QHBoxLayout(_progressOverlayView);
  row->setContentsMargins(0, 0, 0, 0);
  _startTimeLabel = new QLabel;
  _endTimeLabel = new QLabel;
  for (QLabel* label : {_startTimeLabel.data(), _endTimeLabel.data()}) GuideStyle::setOverPicture(*label, OverPicture::text);
  _audioProgressBar = new QProgressBar;
  _audioProgressBar->setRange(0, progressSteps);
  _audioProgressBar->setTextVisible(false);
  _audioProgressBar->setFixedHeight(4);
  GuideStyle::setOverPicture(*_audioProgressBar, OverPicture::bar);
  // Highlight is the palette role that styles use for the filled part of a bar. The palette is
  // read after setOverPicture, so the tint changes that one colour and keeps whatever else the bar
  // was given.
  QPalette tint = _audioProgressBar->palette();
  tint.setColor(QPalette::Highlight, GlobalColor::greenColor());
  _audioProgressBar->setPalette(tint);
  row->addWidget(_startTimeLabel);
  row->addWidget(_audioProgressBar, 1);
  row->addWidget(_endTimeLabel);
  _progressOverlayView->hide();
  return _progressOverlayView;
}

// Over the aim: the warning that a headset is needed, above the picture of the speak in a white ring.
QWidget* CameraViewController::makeAvatarFrame() {
  _avatarFrame = new QWidget;
  // The frame lies over the middle of the screen and above the controls; clicks and pinches must
  // pass through it to what is below.
  _avatarFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(_avatarFrame);
  column->setAlignment(Qt::AlignCenter);
  auto* silentPanel = new RoundedPanel;
  silentPanel->setBackgroundColor(Qt::black);
  silentPanel->setCornerRadius(32);
  silentPanel->setBorder(Qt::white, 3);
  _silentModeView = silentPanel;
  auto* silent = new QVBoxLayout(_silentModeView);
  silent->setContentsMargins(24, 16, 24, 16);
  // As high as two corners, so that the rounded ends meet.
  _silentModeView->setMinimumHeight(64);
  _silentModeLabel = new QLabel(homeText("silenModeWarningText"));
  GuideStyle::setOverPicture(*_silentModeLabel, OverPicture::text);
  _silentModeLabel->setWordWrap(true);
  _silentModeLabel->setAlignment(Qt::AlignCenter);
  silent->addWidget(_silentModeLabel);
  auto* ring = new RoundedPanel;
  ring->setBackgroundColor(Qt::white);
  ring->setCornerRadius(RoundedPanel::halfHeight);
  ring->setBorder(Qt::black, 3);
  _avatarBackgroundView = ring;
  _avatarBackgroundView->setFixedSize(avatarSide, avatarSide);
  auto* inRing = new QVBoxLayout(_avatarBackgroundView);
  _avatarImageView = new QLabel;
  _avatarImageView->setAlignment(Qt::AlignCenter);
  inRing->addWidget(_avatarImageView);
  column->addWidget(_silentModeView, 0, Qt::AlignCenter);
  column->addWidget(_avatarBackgroundView, 0, Qt::AlignCenter);
  // Starts at zero because showAvatar fades in from the opacity the frame has at that moment.
  // Without this the first picture would appear at full strength instead of fading in.
  restartFade(_avatarFrame, 0.0);
  _avatarFrame->hide();
  return _avatarFrame;
}

void CameraViewController::viewWillAppear(bool /*animated*/) {
  // The user looks through the screen at the room: it must not dim between two objects, spoken or not.
  _displayHold->setHeld(true);
  // The picture takes the whole screen; the screens it leads to show the bar again for their way back.
  if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  // Made at the first appearance and used again for later ones, since the screen must already have
  // an owner for the weak pointer. It shares the activity, the requests and the speak to continue
  // with the screen.
  if (!_events)
    _events = std::make_shared<EventHandler>(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()),
                                             _camera, _requests, continueSpeek());
  _matchedLabel->clear();
  _extendedTextLabel->clear();
  // Leftovers of an earlier appearance go first: the texts, a picture caught in the middle of its
  // fade, the progress of a speak. The aim, which a shown picture hides, comes back.
  restartFade(_avatarFrame, 0.0);
  _avatarFrame->hide();
  _progressOverlayView->hide();
  setAimHidden(false);
  // A download may have begun before this screen listened, so its state is fetched once here. A
  // value below 1, say 0.4, shows the bar at 400; a value of 1 means that nothing is left to load
  // and keeps it hidden.
  const double progress = DownloadsManager::shared()->oldDownloadProgressValue();
  _downloadProgressFactor = progress < 1 ? std::optional(static_cast<float>(progress)) : std::nullopt;
  _aimStart = QDateTime::currentMSecsSinceEpoch();
  _aimTimer.start();
  drawAim();
  // The delegates are set before the pending focus is applied, so that whatever applying it sets
  // off can already report to this screen.
  CameraManager::shared()->setPreviewImageDelegate(_events);
  AudioDataManager::shared()->setPlayingDelegate(_events);
  PhysicalObjectsManager::shared()->setVisibleObjectsDelegate(_events);
  PhysicalObjectsManager::shared()->setAccuracyDelegate(_events);
  DownloadsManager::shared()->delegates().setDelegate(accuracyRequestId, _events);
  DownloadsManager::shared()->setProgressDelegate(_events);
  applyFocusedObject(false);
  DevicePositionManager::shared()->setProximityDelegate(_events);
  // When the view goes out of sight the camera's state is noted before stopCamera, after which it
  // would read as off. On return the camera starts only if it was running, and the exchange clears
  // the note, so one absence leads to one restart at most.
  _onScreenWatch.start(view(), [this] {
    _restartsCameraOnReturn = CameraManager::shared()->isCameraActive();
    stopCamera();
  }, [this] {
    if (std::exchange(_restartsCameraOnReturn, false)) startCamera();
  });
  // Appearing shows the state the camera is in and does not start it here; that is left to the
  // start button or to whatever the focus led to.
  showCameraState();
  updateDownloadView();
  updateActiveObjectsInfo();
  updateDownloadPriorities();
}

void CameraViewController::viewWillDisappear(bool /*animated*/) {
  DownloadsManager::shared()->setProgressDelegate({});
  DownloadsManager::shared()->delegates().setDelegate(accuracyRequestId, nullptr);
  PhysicalObjectsManager::shared()->setAccuracyDelegate(nullptr);
  PhysicalObjectsManager::shared()->setVisibleObjectsDelegate(nullptr);
  // The audio manager loses its delegate and the speak to continue is cleared before the sound is
  // stopped. In the other order the end of the sound could be taken for a finished speak, and the
  // next one would start on a screen that is leaving.
  AudioDataManager::shared()->setPlayingDelegate(nullptr);
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  DevicePositionManager::shared()->setProximityDelegate(nullptr);
  _aimTimer.stop();
  setCurrentPlayedObjectId(std::nullopt);
  // The watch ends and its note is cleared before the camera stops, so a window that comes back
  // later does not start the camera behind another screen.
  _onScreenWatch.stop();
  _restartsCameraOnReturn = false;
  stopCamera();
  _displayHold->setHeld(false);
  removeDownloadPriorities();
}

// The widgets follow what CameraManager reports and not the request itself: if the camera does not
// come on, the backdrop and the start button stay.
void CameraViewController::startCamera() {
  _camera->start();
  showCameraState();
  updateControls();
}

// Requests still open are dropped when the camera really stopped. A snapshot or object asked for
// earlier would otherwise be taken from the first frame after the next start, which may show
// something else entirely.
void CameraViewController::stopCamera() {
  if (_camera->stop()) _requests->clear();
  showCameraState();
  updateControls();
}

// Said as a playback error is, while the object stays selected and its picture in sight.
void CameraViewController::showUnavailableFile(bool refused) {
  // Cleared before the overlays are redrawn, so the object loses the mark of being played but
  // keeps the one of being selected.
  setCurrentPlayedObjectId(std::nullopt);
  showMatchedText(unavailableFileText(refused), true, QString(), 5.0, false);
  redrawOverlays();
}

// Near plays the last speak again, far stops it and clears the text. The sub speak goes before the
// main speak: with main speak m and sub speak s last played, s is played and m is set as the one
// to continue after. Without a shown object or a last speak, near does nothing.
void CameraViewController::handleProximityChange(bool isNear) {
  if (!isNear) {
    setTryContinueSpeekId(std::nullopt);
    AudioDataManager::shared()->stop();
    showMatchedText(QString(), false, QString(), 0, false);
    return;
  }
  const auto object = shownObject();
  const auto& entryId = lastPlayedSubSpeekId() ? lastPlayedSubSpeekId() : lastPlayedMainSpeekId();
  if (!object || !entryId) return;
  // Set before playing, because the end of a playback takes the id in force at that moment. The
  // controls are brought up to date in a later turn of the main queue, once playMedia has
  // returned.
  setTryContinueSpeekId(lastPlayedMainSpeekId());
  object->mediaContainer()->playMedia(*entryId, true, false, true, true);
  MainQueue::async([screen = weakScreen()] {
    if (const auto live = screen.lock()) live->updateControls();
  });
}

// The speak to continue is cleared before the stop, so that the end of the speak cut off does not
// start one of its own. It is set again after playNextSpeak, because that call may change which
// main speak was played last, and only where autoplay is on.
void CameraViewController::playMore() {
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  playNextSpeak(true, false);
  if (SettingsManager::shared()->isAutoplayEnabled()) setTryContinueSpeekId(lastPlayedMainSpeekId());
}

// Exactly one of backdrop and picture is shown, with the button that fits it. The settings button
// takes turns with the stop button at the top: it shows while the camera is off. Before the view
// is loaded there is nothing to switch.
void CameraViewController::showCameraState() {
  if (!_previewView) return;
  const bool active = CameraManager::shared()->isCameraActive();
  _backgroundView->setHidden(active);
  _noCameraView->setHidden(active);
  _previewView->setHidden(!active);
  _stopCameraButton->setHidden(!active);
  _settingsButton->setHidden(active);
}

// Marking activity moves the moment at which onPreviewImage would stop the camera, so it keeps
// running as long as sightings are reported.
void CameraViewController::markCameraActive() {
  _camera->markActive();
  redrawOverlays();
}

// Draws from the time since _aimStart and not from a count of ticks, so a late or extra call does
// not upset the movement: 2500 ms after the start it draws the state for 2.5 s. The size is asked
// anew each time because zooming may change it.
void CameraViewController::drawAim() {
  if (!_previewView) return;
  CameraPreviewLayers::drawAim(*_previewView, CameraManager::shared()->aimRelativeSize(),
                               static_cast<double>(QDateTime::currentMSecsSinceEpoch() - _aimStart) / 1000.0);
}

// Rebuilds all three paths from the current sightings, the selection and the played object, so the
// caller has to change that state first. The sightings refer to the camera's frame; its size and
// the geometry of the preview are what place them over the picture.
void CameraViewController::redrawOverlays() {
  if (!_previewView) return;
  const auto& selected = selectedObjectInfo();
  const auto paths = CameraOverlayPaths::make(
      PhysicalObjectsManager::shared()->visibleObjects(), CameraManager::shared()->lastFrameSize(),
      _previewView->previewGeometry(), _previewView->width(),
      selected ? std::optional(selected->objectId) : std::nullopt, currentPlayedObjectId());
  _previewView->setShapeLayerPath(CameraPreviewLayers::objects, paths.objects);
  // The layers do not carry the names of the paths: the selected object goes to the recognized
  // layer and the played one to the pointedObject layer.
  _previewView->setShapeLayerPath(CameraPreviewLayers::recognized, paths.selected);
  _previewView->setShapeLayerPath(CameraPreviewLayers::pointedObject, paths.played);
}

// Gathers the whole state, lets CameraStatusDisplay decide and writes every result to the widgets.
// Nothing is carried over from the last call, so it may be called after any change and as often as
// needed; a change made without calling it stays unseen.
void CameraViewController::updateControls() {
  if (!_previewView) return;
  const auto objects = PhysicalObjectsManager::shared();
  CameraStatusDisplay::Inputs inputs;
  inputs.actions = actionList();
  inputs.lastPlayedSubSpeekIndex = lastPlayedSubSpeekIndex();
  inputs.lastPlayedLanguageId = lastPlayedLanguageId();
  inputs.audioState = AudioDataManager::shared()->state();
  inputs.isCameraActive = CameraManager::shared()->isCameraActive();
  inputs.locationAccuracy = objects->locationAccuracyClass();
  inputs.compassAccuracy = objects->compassAccuracyClass();
  const auto controls = CameraStatusDisplay::controls(inputs);
  // Kept for the click: the universal button performs the action it was last labelled with, not
  // one worked out when it is pressed.
  _universalActionInfo = controls.universalAction;
  if (controls.universalParentAvatar && controls.universalAction) {
    const auto fallback = CameraActionList::universalImageName(controls.universalAction->role);
    // Asked for in device pixels, so that the avatar stays sharp: an icon size of 43 on a display
    // of ratio 2 requests 86.
    const QSize side = _universalPlayButton->iconSize() * _universalPlayButton->devicePixelRatioF();
    _universalPictureRequest = ScaledPictureCache::shared()->request(
        *controls.universalParentAvatar, side, [this, fallback](const QImage& picture) {
          // A null picture means that the avatar cannot be had. The role's asset then takes its
          // place, and a role without one gives an empty icon, which hides the button.
          if (!picture.isNull()) {
            // An icon never grows a small picture; the button should be filled.
            showUniversalIcon(QIcon(QPixmap::fromImage(picture.scaled(
                _universalPlayButton->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
          } else {
            showUniversalIcon(fallback ? AssetCatalog::shared()->image(*fallback) : QIcon());
          }
        });
    // Until the parent's picture comes the button waits out of sight.
    if (_universalPictureRequest) showUniversalIcon(QIcon());
  } else {
    // The request for an earlier parent's picture is let go before the role's asset is shown,
    // because its callback writes to the same button.
    _universalPictureRequest.reset();
    showUniversalIcon(controls.universalImageName ? AssetCatalog::shared()->image(*controls.universalImageName)
                                                  : QIcon());
  }
  _universalPlayButton->setAccessibleName(_universalActionInfo ? _universalActionInfo->accText : QString());
  _mainSpeekCounterLabel->setText(controls.mainSpeekCounterText);
  _subSpeekCounterLabel->setText(controls.subSpeekCounterText);
  // The counter has no flag of its own for being enabled; an empty accessible text says that there
  // is nothing to tell.
  _subSpeekCounterLabel->setEnabled(!controls.subSpeekCounterAccText.isEmpty());
  _subSpeekCounterLabel->setAccessibleName(controls.subSpeekCounterAccText);
  _listSelectionButton->setAccessibleName(controls.listSelectionAccText);
  showCount(_listSoundtrackBadgeView, _listSoundtrackBadgeLabel, controls.speakCount);
  showCount(_listLinkBadgeView, _listLinkBadgeLabel, controls.goToCount);
  _mainSpeekControlView->setHidden(controls.mainSpeekControlHidden);
  _specialActionButton->setHidden(controls.specialActionHidden);
  _specialActionButton->setAccessibleName(controls.specialActionAccText);
  showCount(_specialActionBadgeView, _specialActionBadgeLabel, controls.extendedCount);
  _createButton->setVisible(controls.createShown);
  _stopButton->setVisible(controls.stopShown);
  _subSpeekControlView->setVisible(controls.subSpeekControlShown);
  _moreButton->setVisible(controls.subSpeekControlShown);
  _sandboxIndicatorLabel->setVisible(controls.sandboxShown);
  _locationImageName = controls.locationImage;
  _compassImageName = controls.compassImage;
  _locationIndicatorView->setPixmap(TemplateImage::tinted(AssetCatalog::shared()->image(_locationImageName),
                                                          QSize(24, 24), Qt::white, _locationIndicatorView->devicePixelRatioF()));
  _compassIndicatorView->setPixmap(TemplateImage::tinted(AssetCatalog::shared()->image(_compassImageName),
                                                         QSize(24, 24), Qt::white, _compassIndicatorView->devicePixelRatioF()));
}

// The icon alone decides whether the button is seen: a null one hides it. Callers need no separate
// call to show or hide it, and a button without a picture does not appear.
void CameraViewController::showUniversalIcon(const QIcon& icon) {
  if (!_universalPlayButton) return;
  _universalPlayButton->setIcon(icon);
  _universalPlayButton->setHidden(icon.isNull());
}

void CameraViewController::updateDownloadView() {
  if (!_downloadView) return;
  // Without a factor the bar keeps its last value and is merely hidden. A factor of 0.4263 rounds
  // to 426 of the 1000 steps.
  if (_downloadProgressFactor)
    _downloadProgressBar->setValue(static_cast<int>(std::lround(*_downloadProgressFactor * progressSteps)));
  _downloadView->setVisible(_downloadProgressFactor.has_value());
}

void CameraViewController::updateActiveObjectsInfo() {
  const auto objects = PhysicalObjectsManager::shared();
  const auto view = DevicePositionManager::shared()->lastCameraView();
  // Stays empty when there is no camera view yet or the view has no location; activeObjectsText
  // gets the number of recognised objects in either case.
  std::optional<double> accuracy;
  if (view && view->location) accuracy = view->location->horizontalAccuracy;
  _activeObjectsInfoLabel->setText(CameraStatusDisplay::activeObjectsText(
      static_cast<int>(objects->visualRecoObjectIds().size()), accuracy, objects->locationAccuracyClass()));
}

// Fills in just the selection and the last speak; the audio state and the sensors stay at their
// defaults. The texts are worked out anew at each call, so it has to follow a change of the
// selection or of the last speak.
void CameraViewController::updateMatchedLabels(double delay, bool keepVisible) {
  CameraStatusDisplay::Inputs inputs;
  inputs.actions = actionList();
  inputs.lastPlayedSubSpeekIndex = lastPlayedSubSpeekIndex();
  inputs.lastPlayedLanguageId = lastPlayedLanguageId();
  const auto texts = CameraStatusDisplay::matchedTexts(inputs);
  showMatchedText(texts.title, false, texts.extended, delay, keepVisible);
}

void CameraViewController::showMatchedText(const QString& title, bool isWarning, const QString& extended,
                                           double delay, bool keepVisible) {
  if (!_matchedLabel) return;
  _labelsFade.stop();
  // Both labels get a new effect at full opacity. That ends a fade still running on the old text,
  // which would otherwise dim the new one as soon as it appears.
  restartFade(_matchedLabel, 1.0);
  restartFade(_extendedTextLabel, 1.0);
  _matchedLabel->setText(title);
  // An empty text leaves no empty chip behind.
  GuideStyle::setOverPicture(*_matchedLabel, title.isEmpty() ? OverPicture::text
                                             : isWarning     ? OverPicture::warningChip
                                                             : OverPicture::chip);
  _extendedTextLabel->setText(extended);
  GuideStyle::setOverPicture(*_extendedTextLabel, extended.isEmpty() ? OverPicture::text : OverPicture::chip);
  // A kept text has no end of its own: it stays until another text replaces it or something else,
  // such as hideAvatar, starts the fade.
  if (keepVisible) return;
  // A later text stops the wait, so that an old fade never takes the new text away.
  if (Animations::areEnabled() && delay > 0) {
    _labelsFade.start(static_cast<int>(delay * 1000));
  } else {
    fadeMatchedText();
  }
}

// Takes away the opacity but not the words, which finishPlayback relies on when it shows the same
// texts once more. The fade begins at the opacity each label has now, so a second call does not
// make a half-faded text flash up.
void CameraViewController::fadeMatchedText() {
  for (QLabel* label : {_matchedLabel.data(), _extendedTextLabel.data()}) {
    if (label) Animations::animate(restartFade(label), "opacity", 0.0, labelsFadeMilliseconds, QEasingCurve::OutCubic);
  }
}

// The picture is chosen now, from the speak and the language last played, and shown in a later
// turn of the main queue. Without a shown object there is no source, and showAvatar is left with
// the texts and the warning.
void CameraViewController::refreshAvatar(bool showSilentWarning) {
  const auto object = shownObject();
  const auto source = object ? CameraStatusDisplay::avatarPictureSource(
                                   *object, lastPlayedLanguageId(), lastPlayedMainSpeekId(), lastPlayedSubSpeekId())
                             : std::nullopt;
  MainQueue::async([screen = weakScreen(), showSilentWarning, source] {
    if (const auto live = screen.lock()) live->showAvatar(showSilentWarning, source);
  });
}

void CameraViewController::showAvatar(bool showSilentWarning, const std::optional<ScaledPictureCache::Source>& source) {
  if (!_avatarFrame) return;
  updateMatchedLabels(2.0, false);
  _silentModeView->setVisible(showSilentWarning);
  // The ring shows once the picture is there, and stays away when it cannot be had.
  showAvatarPicture(QImage());
  // The logical side is 117, and the request is made in device pixels: 234 on a display of ratio
  // 2.
  const int inner = avatarSide * 2 / 3;
  const QSize side = QSize(inner, inner) * _avatarImageView->devicePixelRatioF();
  // The new request takes the member's place even if there is no source, so the handle of an
  // earlier picture is not kept beside it. The answer goes through showAvatarPicture, which opens
  // the ring.
  _avatarPictureRequest = source ? ScaledPictureCache::shared()->request(*source, side, [this](const QImage& picture) {
    showAvatarPicture(picture);
  })
                                 : nullptr;
  _avatarFrame->show();
  setAimHidden(true);
  updateControls();
  // Fades in from the present opacity, so a panel that is just fading out turns back from where it
  // stands. The callback goes through the weak pointer, as the screen may be gone by the end of
  // the fade.
  Animations::animate(restartFade(_avatarFrame), "opacity", 1.0, avatarFadeMilliseconds, QEasingCurve::InOutQuad,
                      [screen = weakScreen()](bool finished) {
                        if (const auto live = screen.lock()) live->scheduleAvatarHide(finished);
                      });
}

// A null picture hides the ring alone; the frame stays, because it may be carrying the warning
// about the headset.
void CameraViewController::showAvatarPicture(const QImage& picture) {
  if (!_avatarImageView) return;
  _avatarBackgroundView->setHidden(picture.isNull());
  const int inner = avatarSide * 2 / 3;
  const qreal ratio = _avatarImageView->devicePixelRatioF();
  // Keeps the proportions: at ratio 1 a picture of 400 by 200 becomes 117 by 58. At ratio 2 it is
  // scaled to 234 by 117 pixels, and the ratio set below makes the label lay it out at half of
  // that, so it has the same size on both displays.
  QPixmap shown = picture.isNull() ? QPixmap()
                                   : QPixmap::fromImage(picture.scaled(QSize(inner, inner) * ratio, Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation));
  shown.setDevicePixelRatio(ratio);
  _avatarImageView->setPixmap(shown);
}

// Starts the hold once the fade-in is complete. The hold's end is no promise that the picture
// goes, since hideAvatar has a check of its own.
void CameraViewController::scheduleAvatarHide(bool finished) {
  // A fade-in cut short belongs to a panel shown again since; that one schedules its own hiding.
  if (!finished || !_avatarFrame) return;
  Animations::after(avatarHoldMilliseconds, _avatarFrame, [screen = weakScreen()] {
    if (const auto live = screen.lock()) live->hideAvatar();
  });
}

void CameraViewController::hideAvatar() {
  // A picture stays as long as its sound plays. With a speak of 30 seconds the call after the 2
  // second hold ends here, and finishPlayback calls again when the speak is over.
  if (!_avatarFrame || AudioDataManager::shared()->state() == AudioDataManager::State::playing) return;
  Animations::animate(restartFade(_avatarFrame), "opacity", 0.0, avatarFadeMilliseconds, QEasingCurve::InOutQuad,
                      [screen = weakScreen()](bool finished) {
                        const auto live = screen.lock();
                        // A fade-out cut short means that the panel has been shown again
                        // meanwhile, so it must not be hidden. The frame goes out of the layout's
                        // sight only after a complete fade.
                        if (!finished || !live || !live->_avatarFrame) return;
                        live->_avatarFrame->hide();
                        live->updateControls();
                      });
  // The aim comes back at once and not after the fade, so the visitor can point at the next object
  // while the picture is still going.
  setAimHidden(false);
  MainQueue::async([screen = weakScreen()] {
    if (const auto live = screen.lock()) live->fadeMatchedText();
  });
}

// The aim consists of two layers that have to be switched together: areAimLayersHidden reports
// true only if both are hidden.
void CameraViewController::setAimHidden(bool hidden) {
  if (!_previewView) return;
  _previewView->setShapeLayerHidden(CameraPreviewLayers::aim, hidden);
  _previewView->setShapeLayerHidden(CameraPreviewLayers::aimBlack, hidden);
}

// Needs a shared_ptr that owns the screen, so it cannot be used in the constructor or the
// destructor. Callbacks that run later take this pointer, so a waiting one does not keep a closed
// screen alive.
std::weak_ptr<CameraViewController> CameraViewController::weakScreen() {
  return std::static_pointer_cast<CameraViewController>(shared_from_this());
}

// Sets up the bar for a new playback; the duration kept here is what updatePlaybackPosition
// measures against. The texts are shown without a fade, because they are to stay as long as the
// speak lasts.
void CameraViewController::showPlaybackProgress(bool isUtterance, double duration) {
  _maxProgressBarValue = duration;
  updateMatchedLabels(0, true);
  _progressOverlayView->show();
  // Speech has no times to show; the bar takes their room.
  _startTimeLabel->setHidden(isUtterance);
  _endTimeLabel->setHidden(isUtterance);
  const auto audio = AudioDataManager::shared();
  _startTimeLabel->setText(audio->positionText(0));
  _endTimeLabel->setText(audio->positionText(duration));
  // The reset is needed: updatePlaybackPosition only raises the value, so a bar left full by the
  // last speak would stay full through this one.
  _audioProgressBar->setValue(0);
  redrawOverlays();
  updateControls();
}

// A recording whose length was being measured filled the bar at its first report; against its length the bar starts
// again from where the sound is.
void CameraViewController::showPlaybackLength(double duration) {
  _maxProgressBarValue = duration;
  _endTimeLabel->setText(AudioDataManager::shared()->positionText(duration));
  _audioProgressBar->setValue(0);
}

// The bar never goes back within one playback; a speak without duration fills it at its first report.
void CameraViewController::updatePlaybackPosition(double position) {
  _startTimeLabel->setText(AudioDataManager::shared()->positionText(position));
  // With 12 of 48 seconds played the share is 0.25 and the bar goes to 250. A position past the
  // end is held at 1.0, and a duration of 0 gives 1.0 as well, which also avoids the division.
  const double share = _maxProgressBarValue > 0 ? std::clamp(position / _maxProgressBarValue, 0.0, 1.0) : 1.0;
  const int value = static_cast<int>(std::lround(share * progressSteps));
  if (value > _audioProgressBar->value()) _audioProgressBar->setValue(value);
}

// Clears the played object before trying to continue, so that a speak started by
// continueAfterPlayback is not wiped out by the end of the one before.
void CameraViewController::finishPlayback(const std::optional<QString>& continueId) {
  _audioProgressBar->setValue(progressSteps);
  hideAvatar();
  setCurrentPlayedObjectId(std::nullopt);
  // When another speak follows, the progress view stays for it and the texts are left alone. The
  // steps below are for the case that nothing more is played.
  if (continueAfterPlayback(continueId)) return;
  _progressOverlayView->hide();
  redrawOverlays();
  updateControls();
  // Shows the present texts again with no delay: the text kept during the speak is put back to
  // full opacity and begins its fade now.
  showMatchedText(_matchedLabel ? _matchedLabel->text() : QString(), false,
                  _extendedTextLabel ? _extendedTextLabel->text() : QString(), 0, false);
}

std::weak_ptr<CameraSelectionModel> CameraViewController::weakModel() { return weakScreen(); }

bool CameraViewController::isHeadsetConnected() const { return AudioDataManager::shared()->isHeadsetConnected(); }

// Actions and menus

namespace {

using ActionRole = CameraActionList::ActionRole;
using ActionInfo = CameraActionList::ActionInfo;

QIcon assetImage(const QString& name) { return AssetCatalog::shared()->image(name); }

// A row without an image of its own shows the child arrow.
QIcon rowImage(ActionRole role) {
  return assetImage(CameraActionList::listImageName(role).value_or(QStringLiteral("goToChild")));
}

QString cancelTitle(const char* key) {
  return localizedString(QString::fromLatin1(key), QStringLiteral("Localizable"));
}

QString publicTitle(const ObjectData& object) {
  return object.displayText(TaggableData::DisplayType::publicDisplay, std::nullopt);
}

}  // namespace

// Adds its two buttons at the end of the row with the status, then connects the buttons made by
// makeActionBar, which must have run before. The segues are registered here too, so each of them
// is known before a button can ask for it.
void CameraViewController::loadActionControls(QWidget* view, QHBoxLayout* top) {
  _settingsButton = new QPushButton(assetImage(QStringLiteral("Settings")), QString());
  _settingsButton->setAccessibleName(homeText("settingsAccText"));
  top->addWidget(_settingsButton);
  _closeButton = new OverlayButton(QIcon::fromTheme(QStringLiteral("window-close-symbolic")));
  _closeButton->setAccessibleName(localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")));
  top->addWidget(_closeButton);

  QObject::connect(_settingsButton, &QPushButton::clicked, view,
                   [this] { queueMenu(settingsMenuId, &CameraViewController::makeSettingsMenu); });
  QObject::connect(_closeButton, &QPushButton::clicked, view, [this] { close(); });
  QObject::connect(_listSelectionButton, &QPushButton::clicked, view,
                   [this] { queueMenu(objectListMenuId, &CameraViewController::makeObjectListMenu); });
  QObject::connect(_specialActionButton, &QPushButton::clicked, view,
                   [this] { queueMenu(extendedListMenuId, &CameraViewController::makeExtendedListMenu); });
  QObject::connect(_universalPlayButton, &QPushButton::clicked, view, [this] {
    // Reads the action at the click, so one connection serves every selection. An empty one means
    // that the button has nothing to do.
    if (_universalActionInfo) performAction(*_universalActionInfo);
  });
  auto* press = new LongPressDetector(_createButton);
  // Creating an object takes a long press; a plain click on the button is not connected here,
  // which keeps a passing tap from making one.
  QObject::connect(press, &LongPressDetector::longPressed, view, [this] { requestObjectFromImage(); });
  auto* swipe = new SwipeDetector(view);
  QObject::connect(swipe, &SwipeDetector::swipedLeft, view, [this] { performSegue(objectsSegue); });
  auto* snapshot = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), view);
  // The shortcut works while the focus is in the view or in one of its children, and so not from
  // another screen.
  snapshot->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(snapshot, &QShortcut::activated, view, [this] { requestFrameSnapshot(); });
  QObject::connect(_previewView, &VideoPreviewView::zoomBegan, view, [this] { beginZoom(); });
  QObject::connect(_previewView, &VideoPreviewView::zoomScaled, view, [this](double scale) { applyPinchZoom(scale); });
  registerSegues();
}

// The screens the camera leads to go onto its stack: their back button returns here.
void CameraViewController::registerSegues() {
  registerSegue(settingsSegue, Segue::Kind::push, [] { return SettingsTabBarController::create(); });
  registerSegue(playingFilterSegue, Segue::Kind::push, [] { return PlayingFilterViewController::create(); });
  // The factory is looked at once, when the view is loaded, so setObjectsScreenFactory has to be
  // called before that. Without a factory the segue is left unregistered.
  if (const Factory& objects = objectsScreenFactory()) registerSegue(objectsSegue, Segue::Kind::push, objects);
  // The object is asked for when the editor is opened and not at registration, so the editor gets
  // the one that is current by then.
  registerSegue(objectEditorSegue, Segue::Kind::push, [this] { return ObjectTabBarController::create(localObject()); });
}

// One factory for all camera screens, held in a function's static variable: it exists from the
// first call on, whatever order other static objects are set up in.
ViewController::Factory& CameraViewController::objectsScreenFactory() {
  static Factory factory;
  return factory;
}

void CameraViewController::setObjectsScreenFactory(Factory factory) { objectsScreenFactory() = std::move(factory); }

// On a navigation stack the whole stack is dismissed, not just its top screen; a camera shown on
// its own dismisses itself.
void CameraViewController::close() {
  const std::shared_ptr<ViewController> navigation = navigationController();
  (navigation ? navigation : shared_from_this())->dismiss(true);
}

// Hands over a function and not a finished sheet. The menu is built when the queue calls it, and
// so from the selection at that time rather than at the click.
void CameraViewController::queueMenu(const QString& identifier,
                                     std::shared_ptr<SequencedAlert> (CameraViewController::*builder)()) {
  enqueueSequencedAlert(identifier, [this, builder] { return (this->*builder)(); });
}

void CameraViewController::setAimLayersHidden(bool hidden) {
  if (!_previewView) return;
  _previewView->setShapeLayerHidden(CameraPreviewLayers::aim, hidden);
  _previewView->setShapeLayerHidden(CameraPreviewLayers::aimBlack, hidden);
}

// True only if both layers are hidden. Before the view is loaded there are no layers, and the
// answer is false.
bool CameraViewController::areAimLayersHidden() const {
  if (!_previewView) return false;
  const auto& layers = _previewView->shapeLayers();
  return layers[CameraPreviewLayers::aim].hidden && layers[CameraPreviewLayers::aimBlack].hidden;
}

std::shared_ptr<SequencedAlert> CameraViewController::makeSettingsMenu() {
  // The aim is hidden while the sheet is open. Each row and the dismiss action have to bring it
  // back, so a row added here needs the same call.
  setAimLayersHidden(true);
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  struct Row {
    const char* title;
    const char* image;
    const QString& segue;
  };
  for (const Row& row :
       {Row{"gotoPlayingFilter", "filter_icon", playingFilterSegue}, Row{"gotoSettings", "Settings", settingsSegue},
        Row{"gotoObjectsHistory", "history_icon", objectsSegue}}) {
    auto action = SequencedAlert::Action::create(homeText(row.title), SequencedAlert::Action::Style::defaultStyle,
                                                 [weak, segue = row.segue] {
                                                   const auto screen = weak.lock();
                                                   if (!screen) return;
                                                   screen->setAimLayersHidden(false);
                                                   screen->performSegue(segue);
                                                 });
    action->setImage(assetImage(QString::fromLatin1(row.image)));
    sheet->addAction(action);
  }
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("dismiss"), SequencedAlert::Action::Style::cancel, [weak] {
        if (const auto screen = weak.lock()) screen->setAimLayersHidden(false);
      }));
  return sheet;
}

std::shared_ptr<SequencedAlert> CameraViewController::makeObjectListMenu() {
  setAimLayersHidden(true);
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  // The head with the title and the favourite switch needs an object; without one the sheet has
  // just its rows. The head's callback keeps the object itself, so the switch acts on the one
  // named in the title even if the selection changes.
  if (const auto object = shownObject()) {
    sheet->setContentViewController(
        std::make_shared<FavouriteSetHeaderController>(sheet, publicTitle(*object), object->isFavourite(),
                                                       [weak, object](FavouriteSetHeaderController::FeedbackType type) {
                                                         if (const auto screen = weak.lock())
                                                           screen->applyFavouriteFeedback(type, object);
                                                       }));
  }
  actionList().enumerateActions([&](const ActionInfo& action) { addObjectListRow(action, *sheet); });
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("dismiss"), SequencedAlert::Action::Style::cancel, [weak] {
        if (const auto screen = weak.lock()) screen->setAimLayersHidden(false);
      }));
  return sheet;
}

// Takes the places to go to and the main speaks, told apart by colour. Other roles get no row
// here; the external links and leaving the spot are picked up by addExtendedListRow.
void CameraViewController::addObjectListRow(const ActionInfo& action, SequencedAlert& sheet) {
  if (CameraActionList::isGoToRole(action.role)) {
    addActionRow(action, GlobalColor::gotoObjectColor(), true, sheet);
  } else if (action.role == ActionRole::playMainSpeek) {
    addActionRow(action, GlobalColor::textColor(), true, sheet);
  }
}

std::shared_ptr<SequencedAlert> CameraViewController::makeExtendedListMenu() {
  setAimLayersHidden(true);
  auto sheet = SequencedAlert::alertControllerWithTitle({}, {}, SequencedAlert::Style::actionSheet);
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  const auto& selection = selectedObjectInfo();
  const auto found = selection ? findObjectInWorlds(selection->objectId) : nullptr;
  // The head for likes and favourites needs an enabled object of local data. With no selection, no
  // match or another kind of object the cast gives null, and the sheet opens without a head.
  if (const auto object = std::dynamic_pointer_cast<ObjectLocalData>(found); object && object->isEnabled()) {
    const QString title = publicTitle(*object);
    sheet->setContentViewController(std::make_shared<UserFeedbackHeaderController>(
        sheet, title, object->isFavourite(),
        [weak, title, selection = *selection, object](UserFeedbackHeaderController::FeedbackType type) {
          if (const auto screen = weak.lock()) screen->handleUserFeedback(type, title, selection, object);
        }));
  }
  actionList().enumerateActions([&](const ActionInfo& action) { addExtendedListRow(action, *sheet); });
  if (const auto object = localObject(); object && SettingsManager::shared()->isEditingEnabled()) {
    const auto rights = object->currentUserRights();
    // Either right is enough for the edit row, so somebody who may only extend the object gets to
    // the editor too. An object without rights for the current user gets no row, and neither does
    // anyone while editing is switched off in the settings.
    if (rights && (rights->canEdit() || rights->canExtend())) {
      auto edit =
          SequencedAlert::Action::create(localizedString(QStringLiteral("editTitle"), QStringLiteral("ObjectDataView")),
                                         SequencedAlert::Action::Style::defaultStyle, [weak] {
                                           if (const auto screen = weak.lock()) screen->showObjectEditor();
                                         });
      edit->setImage(assetImage(QStringLiteral("edit_icon")));
      sheet->addAction(edit);
    }
  }
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("dismiss"), SequencedAlert::Action::Style::cancel, [weak] {
        if (const auto screen = weak.lock()) screen->setAimLayersHidden(false);
      }));
  return sheet;
}

void CameraViewController::addExtendedListRow(const ActionInfo& action, SequencedAlert& sheet) {
  if (CameraActionList::isExternalLinkRole(action.role)) {
    addActionRow(action, GlobalColor::gotoObjectColor(), false, sheet);
  } else if (action.role == ActionRole::leaveSpot) {
    addActionRow(action, GlobalColor::orangeColor(), false, sheet);
  }
}

// The row carries the action as it was when the menu was made.
void CameraViewController::addActionRow(const ActionInfo& action, const QColor& color, bool leftAligned,
                                        SequencedAlert& sheet) {
  const auto weak = std::weak_ptr(std::dynamic_pointer_cast<CameraViewController>(shared_from_this()));
  auto row =
      SequencedAlert::Action::create(action.description, SequencedAlert::Action::Style::defaultStyle, [weak, action] {
        const auto screen = weak.lock();
        if (!screen) return;
        screen->setAimLayersHidden(false);
        screen->performAction(action);
      });
  row->setImage(rowImage(action.role));
  row->setTitleTextColor(color);
  if (leftAligned) row->setTitleTextAlignment(Qt::AlignLeft);
  sheet.addAction(row);
}

void CameraViewController::showObjectEditor() {
  setAimLayersHidden(false);
  // The sheet that offered the editor finishes its own handling first.
  MainQueue::async([weak = std::weak_ptr(shared_from_this())] {
    if (const auto screen = weak.lock()) screen->performSegue(objectEditorSegue);
  });
}

void CameraViewController::applyFavouriteFeedback(FavouriteSetHeaderController::FeedbackType type,
                                                  const std::shared_ptr<ObjectLocalData>& object) {
  // Every answer other than favouriteOn counts as taking the favourite away, so a new feedback
  // type would end up there.
  const bool on = type == FavouriteSetHeaderController::FeedbackType::favouriteOn;
  object->setFavourite(on);
  showMatchedText(homeText(on ? "favouriteAdded" : "favouriteRemoved"), false, QString(), 0.5, false);
  setAimLayersHidden(false);
}

void CameraViewController::handleUserFeedback(UserFeedbackHeaderController::FeedbackType type, const QString& title,
                                              const CameraSelectedObjectInfo& selection,
                                              const std::shared_ptr<ObjectLocalData>& object) {
  const bool like = type == UserFeedbackHeaderController::FeedbackType::like;
  // Queued behind the extended list, which its head has just closed.
  enqueueSequencedAlert(like ? likeMenuId : dislikeMenuId, [this, like, title, selection, object] {
    return like ? makeLikeMenu(title, selection, object) : makeDislikeMenu(title, selection, object);
  });
  setAimLayersHidden(false);
}

std::shared_ptr<SequencedAlert> CameraViewController::makeLikeMenu(const QString& title,
                                                                   const CameraSelectedObjectInfo& selection,
                                                                   const std::shared_ptr<ObjectLocalData>& object) {
  return makeReasonMenu(title, selection, object, true);
}

std::shared_ptr<SequencedAlert> CameraViewController::makeDislikeMenu(const QString& title,
                                                                      const CameraSelectedObjectInfo& selection,
                                                                      const std::shared_ptr<ObjectLocalData>& object) {
  return makeReasonMenu(title, selection, object, false);
}

// Likes are kept under the paths of the local world, which are those of the server copy for a published
// object, so that an own object that was never published keeps them too.
std::shared_ptr<SequencedAlert> CameraViewController::makeReasonMenu(const QString& title,
                                                                     const CameraSelectedObjectInfo& selection,
                                                                     const std::shared_ptr<ObjectLocalData>& object,
                                                                     bool like) {
  // Offers up to three things to judge: how the object was recognised, its description and the
  // speak. The description is there in any case; the other two depend on an activator and on a
  // speak having been played.
  auto sheet = SequencedAlert::alertControllerWithTitle(
      title, homeText(like ? "likeReasonHeader" : "dislikeReasonHeader"), SequencedAlert::Style::actionSheet);
  sheet->setTintColor(like ? QColor(0, 128, 0) : QColor(128, 0, 0));
  const auto addReason = [&](const char* likeKey, const char* dislikeKey, std::shared_ptr<HierarchicalObject> item) {
    sheet->addAction(SequencedAlert::Action::create(
        homeText(like ? likeKey : dislikeKey), SequencedAlert::Action::Style::defaultStyle,
        [item, like] { ServerCommunicationManager::shared()->recordUserFeedback(*item, like); }));
  };
  if (selection.activatorId) {
    // The activator comes from the selection as it was when the feedback was given. If the object
    // no longer has it, its row is left out.
    if (auto activator = object->findActivator(*selection.activatorId))
      addReason("likeRecognition", "dislikeRecognition", std::move(activator));
  }
  addReason("likeDescription", "dislikeDescription", object);
  // The speak, unlike the activator, is the one last played at the time this menu is built.
  if (auto speak = currentSpeakEntry()) addReason("likeSpeek", "dislikeSpeek", std::move(speak));
  sheet->addAction(
      SequencedAlert::Action::create(cancelTitle("cancel"), SequencedAlert::Action::Style::cancel, nullptr));
  return sheet;
}

// The sub speak goes before the main speak, the same choice as in handleProximityChange. Null
// means that no object is shown, that nothing has been played or that the container has no such
// entry; makeReasonMenu then leaves the row out.
std::shared_ptr<MediaEntryData> CameraViewController::currentSpeakEntry() const {
  const auto object = shownObject();
  const auto& id = lastPlayedSubSpeekId() ? lastPlayedSubSpeekId() : lastPlayedMainSpeekId();
  if (!object || !id) return nullptr;
  return object->mediaContainer()->mediaEntry(*id);
}

// Playing, links and leaving a spot are dealt with in the switch and return. Every other role
// falls through to the end, where it moves the focus to another object, so a new role that should
// not do that needs a case of its own.
void CameraViewController::performAction(const ActionInfo& action) {
  switch (action.role) {
    case ActionRole::playMainSpeek:
      // The file is asked for before the speak is played. An action without an index plays as
      // index 0.
      askForSpeakFile(action.id);
      playMainSpeek(action.id, action.index.value_or(0), true);
      return;
    case ActionRole::linkWikipedia:
    case ActionRole::linkVideo:
    case ActionRole::linkHomepage:
    case ActionRole::linkSocialProfile:
    case ActionRole::linkImage: {
      const QUrl url = UrlOpener::linkUrl(action.id);
      // The link comes from the object's data, so a local file or an address that cannot be parsed
      // is not opened. Such a link, and one the system declines, leaves a line in the log and
      // nothing on the screen.
      if (!url.isValid() || url.isLocalFile() || !UrlOpener::shared()->openExternally(url))
        Log::print(QStringLiteral("Link not opened: ") + Log::link(action.id));
      return;
    }
    case ActionRole::leaveSpot: {
      const auto preview = MainPreviewManager::shared();
      // A row keeps the action from when its menu was made, so the spot may have been left by now;
      // then there is nothing to do. The controls are brought up to date either way, which takes
      // an outdated action off them.
      if (preview->exclusiveSpotInfo()) preview->performChanges(false, true, [&] { preview->leaveExclusiveSpot(); });
      updateControls();
      return;
    }
    default:
      break;
  }
  // The sound belongs to the object being left. It ends before the focus moves, and the speak to
  // continue is cleared first so that the stop does not start another one.
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  const auto& selection = selectedObjectInfo();
  // The manual mode of the present selection is carried over to the new object; without a
  // selection it is off.
  const bool isManualMode = selection && selection->isManualMode;
  if (focusObject(action.id, action.activatorId, isManualMode))
    applyFocusedObject(action.role == ActionRole::goToChild);
}

// Empty texts with no delay also take away the chip behind the old words. Clearing the speak to
// continue comes first, otherwise the stop could lead straight into the next speak.
void CameraViewController::stopPlaying() {
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  showMatchedText(QString(), false, QString(), 0, false);
}

// Only leaves a request; the next frame in onPreviewImage takes it and saves the picture. With the
// camera off no frame comes, and stopping the camera drops a request still waiting.
void CameraViewController::requestFrameSnapshot() { _requests->requestSnapshot(); }

// The object is made from the next frame, not from the one on screen at the press, so the camera
// should still be pointed at it.
void CameraViewController::requestObjectFromImage() { _requests->requestObject(); }

// Called on the main thread while the capture queue waits for the answer, so it has to stay short.
// A refusal comes before the stop and leaves a running speak alone; only an allowed creation ends
// it.
bool CameraViewController::prepareObjectCreation() {
  if (!NextFrameRequests::mayCreateObject()) return false;
  setTryContinueSpeekId(std::nullopt);
  AudioDataManager::shared()->stop();
  return true;
}

void CameraViewController::selectCreatedObject(const QString& objectId) {
  // The new object is selected without an activator, since it was not found by recognition. If the
  // selection is refused, the editor stays closed, as it would open for whatever localObject
  // gives.
  if (!selectObject(CameraSelectedObjectInfo{objectId, std::nullopt, false, QDateTime::currentDateTimeUtc()})) return;
  updateControls();
  performSegue(objectEditorSegue);
}

// Stores one number for the zoom and the aim together: the video zoom divided by the aim's
// relative size. A zoom of 2.0 with an aim of 0.5 gives 4.0 as the base of the gesture.
bool CameraViewController::beginZoom() {
  const auto camera = CameraManager::shared();
  _storedZoomFactor = camera->videoZoomFactor() / camera->aimRelativeSize();
  return true;
}

void CameraViewController::applyPinchZoom(double scale) {
  if (!_storedZoomFactor) return;
  // Each scale is applied to the base from the start of the gesture and not to the last result, so
  // the steps do not add up: from a base of 4.0, scales of 1.5 and then 2.0 give 6.0 and then 8.0.
  // A scale with no stored base is ignored.
  CameraManager::shared()->setZoomFactor(*_storedZoomFactor * scale);
  // The aim's size can change with the zoom, so it is drawn at once instead of with the next tick
  // of its timer.
  drawAim();
}
