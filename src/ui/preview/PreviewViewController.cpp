/*
 * Runs the home screen: viewDidLoad builds the table, the bars and the drag sheet once, and the
 * appear and disappear methods take up and withdraw the delegates that feed them. Requests such as
 * presentObject and openObjectEditor are queued to the main thread with a weak hold on the screen,
 * and there showObject sets the shown object, the sheet and the table together. _objectData is
 * what media entries and the object editor go by, so it must be set before either is opened. A
 * page to open waits in fields until prepare hands it to the browser and clears them.
 */
#include "ui/preview/PreviewViewController.h"

#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/UrlOpener.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/BottomBar.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/LongPressDetector.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "playback/MainPreviewManager.h"
#include "model/WorldQueries.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "sensing/DevicePositionManager.h"
#include "server/DownloadsManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/settings/SettingsTabBarController.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/components/BottomSheetViewController.h"
#include "ui/components/BrowserViewController.h"
#include "ui/components/SheetContentNavigationController.h"
#include "ui/components/SheetContentSize.h"
#include "ui/camera/CameraViewController.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/objects/MapNavigationManager.h"
#include "ui/objects/ObjectsNearByViewController.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/PreviewDataSource.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr double bottomBarHeight = BottomBar::barHeight;
// The resting sheet shows its grip and its heading above the tab bar: enough to tell what it holds and to
// take hold of it, little enough to leave the page its room.
constexpr double collapsedOverBar = 60;
// Taken off the full height: a screen 800 high gives an expanded sheet of 1 × 800 - 40 = 760.
constexpr double expandedTopGap = 40;
// Used only while no window is shown: a height of 800 gives a resting sheet of 40.
constexpr double collapsedFallbackShare = 0.05;

using Size = DragSheetState::Size;

// The desktop has no safe-area insets; a shown main window plays the part of the phone's key window.
bool hasKeyWindow() {
  // One visible top-level widget is enough. collapsedState and expandedState ask again on each
  // call, so their sizes follow whether a window is shown at that moment.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isWindow() && widget->isVisible()) return true;
  return false;
}

}  // namespace

bool PreviewViewController::isWebAddress(const QUrl& url) {
  // QUrl keeps schemes in lower case, so the plain comparison also takes one written in capitals.
  // A mail or file address fails on its scheme, and a web address without a host fails on the last
  // test.
  return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// The constructor is protected, which rules out make_shared here. The screen must be owned by a
// shared_ptr, because its delegates and queued calls are made with shared_from_this and
// weak_from_this.
std::shared_ptr<PreviewViewController> PreviewViewController::create() {
  return std::shared_ptr<PreviewViewController>(new PreviewViewController());
}

DragSheetState PreviewViewController::hiddenState() { return DragSheetState::hidden(); }

DragSheetState PreviewViewController::collapsedState() const {
  // With a window the height is a fixed amount, not a share of the screen. The bar's height is
  // added because the bar lies in front of the sheet's foot: only the 60 above it can be seen.
  if (!hasKeyWindow()) return DragSheetState(Size::multiplier(collapsedFallbackShare));
  return DragSheetState(Size::constant(collapsedOverBar + bottomBarHeight));
}

DragSheetState PreviewViewController::halfState() { return DragSheetState::half(); }

DragSheetState PreviewViewController::expandedState() const {
  if (!hasKeyWindow()) return DragSheetState(Size::multiplier(expandedFallbackShare));
  return DragSheetState(Size::combined(1, -expandedTopGap));
}

// The order of the steps counts: the reachability text needs the empty view, the data source needs
// the table, and the drag sheet needs the bottom bar, which it raises at the end.
void PreviewViewController::viewDidLoad() {
  QWidget* root = view();
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _exclusiveHeaderView = new QWidget(root);
  auto* header = new QVBoxLayout(_exclusiveHeaderView);
  _exclusiveModeHeaderLabel = new QLabel(_exclusiveHeaderView);
  header->addWidget(_exclusiveModeHeaderLabel);
  header->addWidget(new QLabel(localizedString("exclusiveModeDescription", "HomeView"), _exclusiveHeaderView));
  _leaveExclusiveModeButton = new QToolButton(_exclusiveHeaderView);
  _leaveExclusiveModeButton->setText(localizedString("leaveSpot", "HomeView"));
  header->addWidget(_leaveExclusiveModeButton, 0, Qt::AlignRight);
  // Stays hidden until updateControls finds an exclusive spot.
  _exclusiveHeaderView->hide();

  _downloadProgressBar = new QProgressBar(root);
  // A thousand steps let the bar move by a tenth of a percent: a progress of 0.256 is shown as
  // 256.
  _downloadProgressBar->setRange(0, 1000);
  _downloadProgressBar->setTextVisible(false);
  _downloadProgressBar->setFixedHeight(3);

  _mainObjectView = new QWidget(root);
  // With nothing to show the preview is hidden, but keeps its room: the bars stay at the edges.
  QSizePolicy mainPolicy = _mainObjectView->sizePolicy();
  mainPolicy.setRetainSizeWhenHidden(true);
  _mainObjectView->setSizePolicy(mainPolicy);
  auto* main = new QVBoxLayout(_mainObjectView);
  main->setContentsMargins(0, 0, 0, 0);
  _tableView = new TableView(_mainObjectView);
  main->addWidget(_tableView);
  _emptyView = new EmptyStateView(AssetCatalog::shared()->image(QStringLiteral("scan_icon")), QString(), QString(),
                                  root);
  // The empty view was made with empty texts; this call fills them in for the first time.
  showServerReachability();
  // Until the first object comes, the home has nothing to show.
  _mainObjectView->hide();
  // Both views share one cell of the grid, so showObject can swap them by visibility alone and
  // nothing around them moves.
  auto* content = new QGridLayout;
  content->addWidget(_mainObjectView, 0, 0);
  content->addWidget(_emptyView, 0, 0);

  auto* bar = new BottomBar(root);
  _bottomView = bar;
  const auto catalog = AssetCatalog::shared();
  // Inside an exclusive spot the home button stands out in the bar's chosen look: home is the spot then.
  _homeButton =
      bar->addItem(catalog->image(QStringLiteral("home_icon")), localizedString("homeTab", "HomeView"), true);
  auto* history = bar->addItem(catalog->image(QStringLiteral("history_icon")), localizedString("historyTab", "HomeView"));
  auto* settings = bar->addItem(catalog->image(QStringLiteral("Settings")), localizedString("settingsTab", "HomeView"));
  // Scanning is what the guide is for: it stands apart, where the thumb rests.
  _scanButton = bar->addMainAction(catalog->image(QStringLiteral("scan_icon")), localizedString("scanTab", "HomeView"));

  layout->addWidget(_exclusiveHeaderView);
  layout->addWidget(_downloadProgressBar);
  // The only row with a stretch: it takes the height the header, the progress line and the bar
  // leave over.
  layout->addLayout(content, 1);
  layout->addWidget(_bottomView);

  _datasource = PreviewDataSource::create(*_tableView);
  registerSegues();
  setUpDragSheet();

  // The root widget is the context of these connections, so they end with it. That matters because
  // the lambdas hold the screen by a plain pointer.
  QObject::connect(_scanButton, &QToolButton::clicked, root, [this] { performSegue(cameraSegue); });
  QObject::connect(settings, &QToolButton::clicked, root, [this] { performSegue(settingsSegue); });
  QObject::connect(history, &QToolButton::clicked, root, [this] { performSegue(historySegue); });
  QObject::connect(_homeButton, &QToolButton::clicked, root, [this] {
    // A tap goes home; it never chooses or unchooses the button, whose look belongs to the spot.
    _homeButton->setChecked(MainPreviewManager::shared()->exclusiveSpotInfo().has_value());
    onHomeClicked();
  });
  QObject::connect(_leaveExclusiveModeButton, &QToolButton::clicked, root, [this] { onLeaveExclusiveModeButton(); });
  // The handler is set on the class, not on an object the screen owns, so it may be called after
  // the screen is gone. The weak pointer turns such a call into nothing.
  ServerCommunicationManager::setReachabilityHandler(
      [weak = std::weak_ptr(std::static_pointer_cast<PreviewViewController>(shared_from_this()))] {
        if (const auto self = weak.lock()) self->showServerReachability();
      });
  auto* longPress = new LongPressDetector(_homeButton);
  QObject::connect(longPress, &LongPressDetector::longPressed, root, [this] {
    // The press became a long press: letting go must not count as a tap as well.
    _homeButton->setDown(false);
    onGoRootHomeAction();
  });
}

// On a first start nothing can come while the server cannot be reached: an empty home that only bids the visitor scan
// would leave the visitor waiting for nothing.
void PreviewViewController::showServerReachability() {
  // Takes the server link only if there is one already. Without one the texts are those for
  // nothing shown, not those for an unreachable server.
  const auto server = SharedInstance<ServerCommunicationManager>::existing();
  const bool unreachable = server && server->isServerUnreachable();
  _emptyView->titleLabel()->setText(
      localizedString(unreachable ? "serverUnreachableTitle" : "nothingShownTitle", "HomeView"));
  _emptyView->messageLabel()->setText(
      localizedString(unreachable ? "serverUnreachableMessage" : "nothingShownMessage", "HomeView"));
}

// Pairs each segue identifier with the way it is shown and a factory for its screen. What a screen
// needs beyond its construction, such as the browser's address, is passed on later in prepare.
void PreviewViewController::registerSegues() {
  registerSegue(cameraSegue, Segue::Kind::presentFullScreen, [] { return NewCameraViewController::create(); });
  registerSegue(settingsSegue, Segue::Kind::push, [] { return SettingsTabBarController::create(); });
  registerSegue(historySegue, Segue::Kind::presentFullScreen, [] {
    // The own objects lie over the camera screen: an object opened from them is shown there, and back from them
    // leads there.
    const auto navigation = NavigationController::create(CameraViewController::create());
    // Pushed without animation, so the visitor does not see the camera screen slide away first.
    navigation->pushViewController(WorldDataViewController::create(), false);
    return navigation;
  });
  // Reads _objectData when the factory runs, not when it is registered. The object to edit must
  // therefore be shown before this segue is performed, as openObjectEditor does.
  registerSegue(objectEditorSegue, Segue::Kind::push, [this] { return ObjectTabBarController::create(_objectData); });
  registerSegue(browserSegue, Segue::Kind::presentFullScreen, [] { return BrowserViewController::create(); });
}

// Builds the sheet, fills it with the list of near objects and only then sets this screen as its
// delegate: dragSheetDidChangeState uses _slideUpView, which must exist by then.
void PreviewViewController::setUpDragSheet() {
  _dragSheet = BottomSheetViewController::create(
      DragSheetPresentationOptions(), {hiddenState(), collapsedState(), halfState(), expandedState()});
  _dragSheet->attach(*this);
  _slideUpView = ObjectsNearByViewController::create();
  // The list asks through the same function as the screen does, so tiles and sheet states rest on
  // one source even when setNearObjectsSource has replaced it.
  _slideUpView->setNearObjectsSource([this] { return nearObjects(); });
  const auto navigation = SheetContentNavigationController::create(_slideUpView);
  _slideUpView->setSheetNavigation(navigation);
  // The list is as tall as the sheet's largest state leaves room for below its handle.
  const auto largest = expandedState().size();
  // The handle takes its share of the sheet. With a handle of 20, say, and a view 800 high, the
  // list gets 800 - 40 - 20 = 740.
  const double handle = DragSheetPresentationOptions().handleOptions.fullHeight;
  _dragSheet->setContent(navigation, SheetContentSize::full(view(), largest.multiplierValue(), largest.constantValue() - handle));
  _dragSheet->setDelegate(std::dynamic_pointer_cast<DragSheetDelegate>(shared_from_this()));
  // The sheet was attached after the bar was built. Raising the bar keeps its buttons in front of
  // the sheet's foot.
  _bottomView->raise();
}

PhysicalObjectsManager::NearObjects PreviewViewController::nearObjects() const {
  return _nearObjectsSource ? _nearObjectsSource() : PhysicalObjectsManager::shared()->nearObjects();
}

// Takes up everything viewWillDisappear gives back: the delegates and the request for accurate
// positions. What changed while another screen was shown did not reach this one, so the state is
// also read afresh here.
void PreviewViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  const auto manager = MainPreviewManager::shared();
  // The delegate is set before the focused object is asked for, so that the manager's answer comes
  // to this screen. presentObject queues its work, so an object presented this way appears only
  // after this method has ended.
  manager->setDelegate(std::dynamic_pointer_cast<MainPreviewManagerDelegate>(shared_from_this()));
  manager->presentFocusedObject();
  PhysicalObjectsManager::shared()->setNearObjectsDelegate(std::dynamic_pointer_cast<NearObjectsDelegate>(shared_from_this()));
  // The objects near by are only as good as the location they are found from.
  DevicePositionManager::shared()->setAccuracyRequest(accuracyRequestId, true, false);
  // The screens shown over the home take the audio's reports for their own players: its player hears them again.
  if (const auto player = _datasource->mainPlayerSectionData()) AudioDataManager::shared()->setPlayingDelegate(player);
  _tableView->reloadData();
  // Called by hand because this screen was no delegate while hidden: objects may have come or gone
  // unnoticed. It also brings the home and scan buttons up to date.
  nearObjectsChanged();
  DownloadsManager::shared()->setProgressDelegate(std::dynamic_pointer_cast<DownloadsProgressDelegate>(shared_from_this()));
  showDownloadProgress();
}

void PreviewViewController::showDownloadProgress() {
  // Values above 1 are capped, so 1.2 fills the bar at 1000 and does not fall outside its range.
  // The cast cuts off the rest: 0.9996 shows as 999.
  const double progress = std::min(DownloadsManager::shared()->oldDownloadProgressValue(), 1.0);
  _downloadProgressBar->setValue(static_cast<int>(progress * _downloadProgressBar->maximum()));
}

// Ignores the values it is given and reads the progress again on the main thread. Calls that
// arrive late or in a burst thus show the latest progress, not an old one.
void PreviewViewController::downloadProgressChanged(bool, double) {
  MainQueue::async([weak = std::weak_ptr(std::static_pointer_cast<PreviewViewController>(shared_from_this()))] {
    if (const auto self = weak.lock()) self->showDownloadProgress();
  });
}

void PreviewViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Stops the audio whether or not the table has a player section.
  AudioDataManager::shared()->stop();
  if (const auto player = _datasource->mainPlayerSectionData()) {
    // Forgets which text was played, so the section does not go on treating it as the current one
    // while the screen is away.
    player->setPlayedMainSpeakId(std::nullopt);
    AudioDataManager::shared()->stop();
    // A file that comes while another screen is shown must not start the home's text over it.
    player->leaveText();
  }
  // Withdrawing needs no sensors started for it.
  if (const auto position = SharedInstance<DevicePositionManager>::existing())
    position->setAccuracyRequest(accuracyRequestId, false, false);
  // From here on, progress and near objects go unreported to this screen until viewWillAppear
  // signs it on again.
  DownloadsManager::shared()->setProgressDelegate({});
  PhysicalObjectsManager::shared()->setNearObjectsDelegate(nullptr);
}

// Shows the given object, or the empty home when it is null. isManualMode leaves the sheet where
// the visitor has it, unless no object is near; allowAutoPlay is passed on to the data source.
// Must run on the main thread, which presentObject and openObjectEditor see to.
void PreviewViewController::showObject(const std::shared_ptr<ObjectLocalData>& object, bool isManualMode,
                                       bool allowAutoPlay) {
  // Asking for the view makes sure viewDidLoad has run: the widgets, the sheet and the data source
  // used below are null before that.
  view();
  _objectData = object;
  _mainObjectView->setHidden(!object);
  // An empty home says what it is waiting for and what the visitor can do.
  _emptyView->setVisible(!object);
  // An empty list wins over manual mode, since a sheet without objects has nothing to hold on to.
  // With objects near, only a presentation that is not manual brings the sheet down to its resting
  // state.
  if (nearObjects().empty())
    _dragSheet->moveToState(hiddenState(), true);
  else if (!isManualMode)
    _dragSheet->moveToState(collapsedState(), true);
  // The controls come last because they compare the home object with _objectData when the manager
  // has no object in focus.
  _datasource->presentObject(object, allowAutoPlay);
  updateControls();
}

// Refreshes the tiles on every call, but moves the sheet only when the set of near objects is
// another one or empty. A mere change of order or distance leaves the sheet where the visitor
// dragged it.
void PreviewViewController::nearObjectsChanged() {
  // The list exists only once the view is loaded; viewWillAppear makes up for a call that came too
  // early.
  if (!_slideUpView) return;
  const auto near = nearObjects();
  QSet<QString> ids;
  for (const auto& [objectId, info] : near) ids.insert(objectId);
  // Must be compared before setShownObjectIds overwrites the old ids. Going from a and b to b and
  // c counts as a change; the same two in another order do not, because sets are compared.
  const bool changed = ids != _slideUpView->shownObjectIds();
  _slideUpView->updateTiles();
  _slideUpView->setShownObjectIds(ids);
  _slideUpView->observeShownObjects();
  // With no objects, hidden is the only state left, so the sheet cannot be dragged up. The next
  // object to come differs from the empty set, counts as a change and brings the three open states
  // back at half height.
  if (near.empty())
    _dragSheet->setAvailableStates({hiddenState()}, hiddenState(), true);
  else if (changed)
    _dragSheet->setAvailableStates({collapsedState(), halfState(), expandedState()}, halfState(), true);
  updateControls();
}

// Brings the spot header and the home and scan buttons in line with the preview manager. It only
// reads state, so it may be called as often as needed.
void PreviewViewController::updateControls() {
  // The buttons are made in viewDidLoad; a call before that has nothing to update.
  if (!_homeButton) return;
  const auto manager = MainPreviewManager::shared();
  const auto spot = manager->exclusiveSpotInfo();
  _exclusiveHeaderView->setVisible(spot.has_value());
  _homeButton->setChecked(spot.has_value());
  if (spot) {
    // The spot's object may not be in the loaded worlds; the header then shows a placeholder text
    // instead of a name.
    const auto object = findObjectInWorlds(spot->objectId);
    _exclusiveModeHeaderLabel->setText(
        object ? object->displayText(TaggableData::DisplayType::publicDisplay, SettingsManager::shared()->currentLanguageId()).toUpper()
               : localizedString("undefined", "Localizable"));
  }
  // The manager's focus counts first, then the object this screen shows, and with neither there is
  // no current id.
  const auto focused = manager->focusedObjectInfo();
  const std::optional<QString> currentId = focused ? std::optional(focused->objectId)
                                           : _objectData ? std::optional(_objectData->objectId())
                                                         : std::nullopt;
  const std::optional<QString> homeId = spot ? std::optional(spot->objectId) : rootObjectId();
  // Home is off when it would lead to where the visitor already is. With root A, an object A in
  // focus disables the button and an object B enables it. If both ids are missing they are equal,
  // so the button is off as well.
  _homeButton->setEnabled(homeId != currentId);
  // Scanning makes sense with the scanner enabled or, failing that, with at least one object that
  // can be recognised by sight.
  _scanButton->setEnabled(manager->isScannerEnabled() ||
                          !PhysicalObjectsManager::shared()->visualRecoObjectIds().isEmpty());
}

std::optional<QString> PreviewViewController::rootObjectId() {
  // Without a server link there is no root object to go home to.
  const auto server = SharedInstance<ServerCommunicationManager>::existing();
  return server ? server->persistentData().rootObjectId : std::nullopt;
}

// Fits the table and the list to the sheet's height. In a view 800 high with a bar of 50, a sheet
// of 300 gives the table a bottom margin of 300 - 50 = 250 and the list an inset of 800 - 300 - 50
// = 450.
void PreviewViewController::dragSheetDidChangeState(const DragSheetState& state) {
  // A hidden sheet is measured as a collapsed one, so the table's foot does not jump when the
  // sheet comes and goes.
  const DragSheetState shown = state == hiddenState() ? collapsedState() : state;
  // The sheet measures its states against the screen it covers, which on a desktop is this view.
  const double height = shown.height(view()->height());
  // The table's area already ends above the bar, so the bar's height is taken off; a sheet lower
  // than the bar needs no margin.
  const int bottom = std::max(0, static_cast<int>(height) - _bottomView->height());
  // The sheet lies over the foot of the table; the table keeps its last rows above it.
  _mainObjectView->layout()->setContentsMargins(0, 0, 0, bottom);
  // Under the expanded sheet the table takes no clicks; any other state gives them back.
  _mainObjectView->setAttribute(Qt::WA_TransparentForMouseEvents, state == expandedState());
  // The list inside is as tall as the expanded sheet: below a lower state its last tiles would lie off the
  // screen, out of reach.
  _slideUpView->setBottomInset(std::max(0, view()->height() - static_cast<int>(height) - _bottomView->height()));
}

// Unlike the long press, a tap passes false as the second argument and so keeps the back history.
// The body captures the local manager by reference and therefore has to run before performChanges
// returns.
void PreviewViewController::onHomeClicked() {
  const auto manager = MainPreviewManager::shared();
  manager->performChanges(false, true, [&] { manager->goToRootObject(false, false); });
}

// The spot is left first because inside one, home means the spot's object and not the root.
void PreviewViewController::onGoRootHomeAction() {
  onLeaveExclusiveModeButton();
  const auto manager = MainPreviewManager::shared();
  manager->performChanges(false, true, [&] { manager->goToRootObject(false, true); });
}

void PreviewViewController::onLeaveExclusiveModeButton() {
  const auto manager = MainPreviewManager::shared();
  // Makes the call harmless outside a spot, which lets onGoRootHomeAction make it without asking
  // first.
  if (!manager->exclusiveSpotInfo()) return;
  manager->performChanges(false, true, [&] { manager->leaveExclusiveSpot(); });
}

// On the main thread the body runs at once, before this method returns; from another thread it is
// queued. The caller must not count on either order.
void PreviewViewController::onMainThread(std::function<void(PreviewViewController&)> body) {
  // Held weakly, so a waiting call neither keeps a closed screen alive nor touches one that is
  // gone.
  const std::weak_ptr<ViewController> weak = weak_from_this();
  const auto run = [weak, body = std::move(body)] {
    if (const auto screen = std::static_pointer_cast<PreviewViewController>(weak.lock())) body(*screen);
  };
  if (MainQueue::isMainThread())
    run();
  else
    MainQueue::async(run);
}

void PreviewViewController::presentObject(const std::shared_ptr<ObjectLocalData>& object, bool keepSheet,
                                          bool allowAutoPlay) {
  // Always queued, even from the main thread: the manager gets control back before anything on the
  // screen changes.
  const std::weak_ptr<ViewController> weak = weak_from_this();
  MainQueue::async([weak, object, keepSheet, allowAutoPlay] {
    if (const auto screen = std::static_pointer_cast<PreviewViewController>(weak.lock()))
      screen->showObject(object, keepSheet, allowAutoPlay);
  });
}

void PreviewViewController::closeCameraView() {
  const std::weak_ptr<ViewController> weak = weak_from_this();
  MainQueue::async([weak] {
    if (const auto screen = std::static_pointer_cast<PreviewViewController>(weak.lock())) screen->dismissCameraView();
  });
}

void PreviewViewController::dismissCameraView() {
  // The camera may have been closed already, and then the weak pointer is empty and nothing
  // happens.
  if (const auto camera = _cameraViewController.lock()) camera->dismiss(true);
  _cameraViewController.reset();
}

void PreviewViewController::openObjectEditor(const std::shared_ptr<ObjectLocalData>& object) {
  const std::weak_ptr<ViewController> weak = weak_from_this();
  MainQueue::async([weak, object] {
    const auto screen = std::static_pointer_cast<PreviewViewController>(weak.lock());
    if (!screen) return;
    // The camera is closed first, since it lies over this screen. showObject must then come before
    // the segue, whose factory hands _objectData to the editor. The sheet stays as it is and
    // nothing starts to play.
    screen->dismissCameraView();
    screen->showObject(object, true, false);
    screen->performSegue(objectEditorSegue);
  });
}

// The id is looked up in the object shown when the queued call runs, so that object has to be
// presented beforehand. The object passed in is not used.
void PreviewViewController::openMediaEntry(const std::shared_ptr<ObjectLocalData>&, const QString& mediaEntryId) {
  const std::weak_ptr<ViewController> weak = weak_from_this();
  MainQueue::async([weak, mediaEntryId] {
    const auto screen = std::static_pointer_cast<PreviewViewController>(weak.lock());
    if (!screen) return;
    screen->dismissCameraView();
    screen->openMediaEntry(mediaEntryId);
  });
}

// The sections are rebuilt along with the controls, so the table also follows the entering or
// leaving of a spot.
void PreviewViewController::exclusiveModeChanged() {
  onMainThread([](PreviewViewController& screen) {
    screen.updateControls();
    screen._datasource->rebuildSections();
  });
}

void PreviewViewController::openBrowser(const QUrl& url, bool needConfirmation, BrowserFinalHandler finalHandler) {
  onMainThread([url, needConfirmation, finalHandler = std::move(finalHandler)](PreviewViewController& screen) {
    // Group pages come from the server: only ordinary web addresses are shown.
    if (!isWebAddress(url)) {
      Log::print(QStringLiteral("Preview: page not opened: %1").arg(Log::outside(url.toString())));
      return;
    }
    // Both fields are set only after the address has passed the check and before the segue starts:
    // prepare reads them from there, and a refused page leaves nothing behind for the next one.
    screen._needLicenseConfirmation = needConfirmation;
    screen._browserFinalHandler = finalHandler;
    screen.openInBrowser(url);
  });
}

// A desktop may have no application that takes the link: the visitor then learns so, with the place to copy.
void PreviewViewController::navigateTo(double latitude, double longitude) {
  const QGeoCoordinate destination(latitude, longitude);
  MapNavigationManager::navigate(
      std::nullopt, destination, std::nullopt, std::nullopt, std::nullopt,
      localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")), SequencedAlert::Style::actionSheet,
      [destination](Karte::App, std::optional<Karte::Error> error) {
        // An absent error also differs from notOpened, so a successful start ends here, as do the
        // other errors.
        if (error != Karte::Error::notOpened) return;
        enqueueSequencedAlert(notOpenedAlertKey,
                              [destination] { return Karte::createNotOpenedAlert(Karte::Location(destination)); });
      });
}

// Chooses by the entry's media type. Without a shown object, or with an id that object does not
// have, nothing happens.
void PreviewViewController::openMediaEntry(const QString& mediaId) {
  if (!_objectData) return;
  const auto entry = _objectData->mediaContainer()->mediaEntry(mediaId);
  if (!entry) return;
  // A missing type becomes an empty string, matches none of the names below and is handled like a
  // spoken text.
  const QString type = entry->tagValue(MediaEntryData::mediaTypeKey).value_or(QString());
  if (type == QLatin1String("webLink")) {
    const auto link = entry->tagValue(MediaEntryData::linkUrlKey);
    if (link) openLink(*link, entry->tagValue(MediaEntryData::openingModeKey));
  } else if (type == QLatin1String("relatedObj")) {
    // A related object is not shown from here: the manager takes the focus and presents it, so the
    // controls and the focus agree.
    if (const auto relatedId = entry->tagValue(MediaEntryData::relatedObjectIdKey))
      MainPreviewManager::shared()->focusChosen(
          {*relatedId, std::nullopt, false, true, true, QDateTime::currentDateTimeUtc()});
  } else if (type == QLatin1String("textDoc") || type == QLatin1String("avatar") || type == QLatin1String("plan") ||
             type == QLatin1String("icon")) {
    // These kinds have nothing to open and must not fall through to the spoken texts below.
    return;
  } else if (!entry->tagValue(MediaEntryData::parentSoundtrackKey)) {
    // Reached only by an entry without a parent soundtrack; one that belongs to a soundtrack is
    // not started by itself.
    _datasource->selectMainSpeak(mediaId, true);
  }
}

void PreviewViewController::openLink(const QString& link, const std::optional<QString>& openingMode) {
  const QUrl url = UrlOpener::linkUrl(link);
  // Pages come from the content: only ordinary web addresses are opened, in the guide or outside.
  if (!isWebAddress(url)) {
    Log::print(QStringLiteral("Preview: link not opened: %1").arg(Log::link(link)));
    return;
  }
  // An absent or unknown mode opens the page inside the guide; only the two names tested here lead
  // elsewhere.
  if (openingMode == QLatin1String("externally"))
    UrlOpener::shared()->openExternally(url);
  else if (openingMode == QLatin1String("requestUser"))
    askForOpeningMode(url);
  else
    openInBrowser(url);
}

void PreviewViewController::openInBrowser(const QUrl& url) {
  // The segue carries just an identifier, so the address waits in this field for prepare.
  _toBrowserSegueUrl = url;
  performSegue(browserSegue);
}

void PreviewViewController::askForOpeningMode(const QUrl& url) {
  // The alert's functions hold the screen strongly: it stays alive while the alert waits, and the
  // choice to open inside the guide still finds it.
  const auto self = std::static_pointer_cast<PreviewViewController>(shared_from_this());
  enqueueSequencedAlert(requestOpeningAlertId, [self, url]() -> std::shared_ptr<AlertQueue::Alert> {
    using Action = SequencedAlert::Action;
    auto alert = SequencedAlert::alertControllerWithTitle(localizedString("selectOpeningModeAlertTitle", "HomeView"),
                                                          localizedString("selectOpeningModeAlertMessage", "HomeView"),
                                                          SequencedAlert::Style::alert);
    alert->addAction(Action::create(localizedString("selectOpeningInternal", "HomeView"), Action::Style::defaultStyle,
                                    [self, url] { self->openInBrowser(url); }));
    alert->addAction(Action::create(localizedString("selectOpeningExternal", "HomeView"), Action::Style::defaultStyle,
                                    [url] { UrlOpener::shared()->openExternally(url); }));
    alert->addAction(Action::create(localizedString("cancel", "Localizable"), Action::Style::cancel, nullptr));
    return alert;
  });
  scheduleNextSequencedAlert();
}

// Completes a destination before it is shown: remembers the camera, signs up for choices among the
// own objects, and passes the waiting page to the browser.
void PreviewViewController::prepare(const Segue& segue) {
  // Kept so that dismissCameraView can close it when the manager asks; the weak pointer leaves the
  // ownership elsewhere.
  if (segue.identifier == cameraSegue) _cameraViewController = segue.destination;
  // The history segue wraps its screen in a navigation controller, so the screen is looked for on
  // top of that; other destinations are tested directly.
  const auto navigation = std::dynamic_pointer_cast<NavigationController>(segue.destination);
  if (const auto objects =
          std::dynamic_pointer_cast<WorldDataViewController>(navigation ? navigation->topViewController() : segue.destination))
    objects->selectObjectDelegate = weak_from_this();
  if (segue.identifier != browserSegue || !_toBrowserSegueUrl) return;
  if (const auto browser = std::dynamic_pointer_cast<BrowserViewController>(segue.destination)) {
    browser->currentUrl = _toBrowserSegueUrl;
    browser->showLicenseConfirmation = _needLicenseConfirmation;
    browser->finalHandler = std::move(_browserFinalHandler);
    // The fields serve one page only. Left set, the confirmation and the handler would pass to the
    // next page, as openLink sets neither. The handler is cleared explicitly because a moved-from
    // function has no guaranteed state.
    _toBrowserSegueUrl.reset();
    _needLicenseConfirmation = false;
    _browserFinalHandler = nullptr;
  }
}
