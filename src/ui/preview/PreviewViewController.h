#pragma once

#include "playback/MainPreviewManagerDelegate.h"
#include "sensing/NearObjectsDelegate.h"
#include "server/DownloadsProgressDelegate.h"
#include "sensing/PhysicalObjectsManager.h"
#include "ui/components/BaseViewController.h"
#include "ui/components/DragSheetDelegate.h"
#include "ui/components/DragSheetState.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class BottomSheetViewController;
class EmptyStateView;
class ObjectLocalData;
class ObjectsNearByViewController;
class PreviewDataSource;
class QLabel;
class QProgressBar;
class QToolButton;
class TableView;

// The guide's home: the object in focus as the preview table, the bottom bar (scan, home, settings,
// history), the download progress, the exclusive-spot header and the drag sheet with the objects near by.
// Main thread only.
class PreviewViewController : public BaseViewController,
                              public MainPreviewManagerDelegate,
                              public NearObjectsDelegate,
                              public DragSheetDelegate,
                              public DownloadsProgressDelegate {
 public:
  using NearObjectsSource = std::function<PhysicalObjectsManager::NearObjects()>;

  static inline const QString accuracyRequestId = QStringLiteral("PreviewView");
  static inline const QString cameraSegue = QStringLiteral("ShowCameraView");
  static inline const QString settingsSegue = QStringLiteral("ToSettingsSegue");
  static inline const QString historySegue = QStringLiteral("ToHistorySegue");
  static inline const QString objectEditorSegue = QStringLiteral("ToObjectEditorSegue");
  static inline const QString browserSegue = QStringLiteral("ToBrowserSegue");
  static inline const QString requestOpeningAlertId = QStringLiteral("RequestOpening");
  static inline const QString notOpenedAlertKey = QStringLiteral("NavigationNotOpened");
  // Without a window the sheet's largest state is this share of the screen.
  static constexpr double expandedFallbackShare = 0.85;

  static std::shared_ptr<PreviewViewController> create();

  // Pages and links come from the content and the server: only ordinary web addresses are opened.
  static bool isWebAddress(const QUrl& url);

  // The sheet's states: hidden, collapsed (over the bottom bar), half and expanded (below the top).
  static DragSheetState hiddenState();
  DragSheetState collapsedState() const;
  static DragSheetState halfState();
  DragSheetState expandedState() const;

  void showObject(const std::shared_ptr<ObjectLocalData>& object, bool isManualMode, bool allowAutoPlay);
  // Opens an entry of the shown object as its kind asks: a page, a related object or a spoken text.
  void openMediaEntry(const QString& mediaId);

  // The preview manager may call from any thread: the screen acts on the main thread, and only while it
  // still exists.
  void presentObject(const std::shared_ptr<ObjectLocalData>& object, bool keepSheet, bool allowAutoPlay) override;
  void closeCameraView() override;
  void openObjectEditor(const std::shared_ptr<ObjectLocalData>& object) override;
  void openMediaEntry(const std::shared_ptr<ObjectLocalData>& object, const QString& mediaEntryId) override;
  void exclusiveModeChanged() override;
  void openBrowser(const QUrl& url, bool needConfirmation, BrowserFinalHandler finalHandler) override;
  void navigateTo(double latitude, double longitude) override;

  void nearObjectsChanged() override;
  void updateControls() override;
  void dragSheetDidChangeState(const DragSheetState& state) override;
  // May come from any thread; the bar follows on the main thread.
  void downloadProgressChanged(bool isDownloading, double progress) override;

  // Where the near objects come from; the sensing unless a test says.
  void setNearObjectsSource(NearObjectsSource source) { _nearObjectsSource = std::move(source); }

  const std::shared_ptr<ObjectLocalData>& objectData() const { return _objectData; }
  const std::shared_ptr<PreviewDataSource>& dataSource() const { return _datasource; }
  const std::shared_ptr<BottomSheetViewController>& dragSheet() const { return _dragSheet; }
  const std::shared_ptr<ObjectsNearByViewController>& slideUpView() const { return _slideUpView; }
  TableView* tableView() const { return _tableView; }
  QWidget* mainObjectView() const { return _mainObjectView; }
  EmptyStateView* emptyView() const { return _emptyView; }
  QWidget* bottomView() const { return _bottomView; }
  QToolButton* homeButton() const { return _homeButton; }
  QToolButton* scanButton() const { return _scanButton; }
  QToolButton* leaveExclusiveModeButton() const { return _leaveExclusiveModeButton; }

  // A long press on home: out of the spot, then to the root object with the back history cleared.
  void onGoRootHomeAction();
  void onLeaveExclusiveModeButton();
  const std::optional<QUrl>& toBrowserSegueUrl() const { return _toBrowserSegueUrl; }

 protected:
  PreviewViewController() = default;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void prepare(const Segue& segue) override;

 private:
  void setUpDragSheet();
  void registerSegues();
  // The link as its entry writes it.
  void openLink(const QString& link, const std::optional<QString>& openingMode);
  void openInBrowser(const QUrl& url);
  // Runs the body on the main thread while the screen exists.
  void onMainThread(std::function<void(PreviewViewController&)> body);
  void dismissCameraView();
  void askForOpeningMode(const QUrl& url);
  void onHomeClicked();
  void showDownloadProgress();
  void showServerReachability();
  static std::optional<QString> rootObjectId();
  PhysicalObjectsManager::NearObjects nearObjects() const;

  QWidget* _exclusiveHeaderView = nullptr;
  QLabel* _exclusiveModeHeaderLabel = nullptr;
  QToolButton* _leaveExclusiveModeButton = nullptr;
  QWidget* _mainObjectView = nullptr;
  EmptyStateView* _emptyView = nullptr;
  QWidget* _bottomView = nullptr;
  QToolButton* _scanButton = nullptr;
  QToolButton* _homeButton = nullptr;
  QProgressBar* _downloadProgressBar = nullptr;
  TableView* _tableView = nullptr;
  std::shared_ptr<BottomSheetViewController> _dragSheet;
  std::shared_ptr<ObjectsNearByViewController> _slideUpView;
  std::shared_ptr<PreviewDataSource> _datasource;
  std::shared_ptr<ObjectLocalData> _objectData;
  std::optional<QUrl> _toBrowserSegueUrl;
  bool _needLicenseConfirmation = false;
  BrowserFinalHandler _browserFinalHandler;
  std::weak_ptr<ViewController> _cameraViewController;
  NearObjectsSource _nearObjectsSource;
};
