#pragma once

#include "core/Observable.h"
#include "playback/MainPreviewManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "ui/components/BaseViewController.h"
#include "ui/components/SheetNavigatableContent.h"
#include "ui/objects/ObjectTileViewModel.h"
#include "ui/objects/ObjectsNearByViewControllerDelegate.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CollectionView;
class DownloadsListener;
class ObjectsInTilesDataSource;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TileFlowLayout;

// The drag sheet of the home preview: a heading over the tiles of the objects near the visitor, nearest
// first. A tap brings the object into the preview. The tiles follow the near objects (the preview screen
// reports them), the shown objects, their avatar downloads and the settings.
class ObjectsNearByViewController : public BaseViewController, public SheetNavigatableContent, public Observer {
 public:
  using NearObjectsSource = std::function<PhysicalObjectsManager::NearObjects()>;
  using FocusHandler = std::function<bool(const MainPreviewManager::SelectedObjectInfo& info)>;

  // Re-made each time the shown objects are observed again: the objects hold it weakly, so dropping the old
  // one ends the old registrations.
  class ObjectsObserver : public Observer {
   public:
    explicit ObjectsObserver(std::weak_ptr<ObjectsNearByViewController> owner) : _owner(std::move(owner)) {}
    void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                       bool fromChild) override;

   private:
    std::weak_ptr<ObjectsNearByViewController> _owner;
  };

  static inline const QString cellId = QStringLiteral("ObjectsNearByView");
  static inline const QString observeId = QStringLiteral("ObjectsNearByView");

  static std::shared_ptr<ObjectsNearByViewController> create();
  ~ObjectsNearByViewController() override;

  // The tiles of the near objects known to a world, nearest first (equal distances keep the map's order);
  // without context lines and shorter in exclusive mode.
  static std::vector<ObjectTileViewModel> makeTiles(const PhysicalObjectsManager::NearObjects& nearObjects,
                                                    bool exclusiveMode, const QString& languageId,
                                                    const std::function<bool(const QString&)>& selectionHandler);
  // What a tap on the tile focuses: the object, no activator, not manual, autoplay allowed, kept for going back.
  static MainPreviewManager::SelectedObjectInfo focusInfo(const QString& objectId, const QDateTime& now);

  void updateTiles();
  void observeShownObjects();

  const QSet<QString>& shownObjectIds() const { return _shownObjectIds; }
  void setShownObjectIds(QSet<QString> ids) { _shownObjectIds = std::move(ids); }
  std::shared_ptr<ObjectsNearByViewControllerDelegate> contentDelegate() const { return _contentDelegate.lock(); }
  void setContentDelegate(std::weak_ptr<ObjectsNearByViewControllerDelegate> delegate) {
    _contentDelegate = std::move(delegate);
  }
  // Where the near objects and the focus come from; the sensing and the preview manager unless a test says.
  void setNearObjectsSource(NearObjectsSource source) { _nearObjectsSource = std::move(source); }
  void setFocusHandler(FocusHandler handler) { _focusHandler = std::move(handler); }

  QScrollArea* scrollView() const { return _scrollView; }
  // Room below the last tiles, so that they can be scrolled up into the part of the sheet on screen.
  void setBottomInset(int inset);
  QLabel* headerLabel() const { return _activeObjectsHeaderLabel; }
  CollectionView& collectionView();
  TileFlowLayout& collectionLayout() const { return *_collectionLayout; }
  const std::vector<ObjectTileViewModel>& tiles() const;

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId, bool fromChild) override;

 protected:
  ObjectsNearByViewController();
  void viewDidLoad() override;

 private:
  bool isExclusiveMode() const;

  std::weak_ptr<ObjectsNearByViewControllerDelegate> _contentDelegate;
  QVBoxLayout* _contentLayout = nullptr;
  QScrollArea* _scrollView = nullptr;
  QLabel* _activeObjectsHeaderLabel = nullptr;
  TileFlowLayout* _collectionLayout = nullptr;
  // The grid goes with the sheet's view when that goes first.
  QPointer<CollectionView> _collectionView;
  QSet<QString> _shownObjectIds;
  std::unique_ptr<ObjectsInTilesDataSource> _datasource;
  std::shared_ptr<ObjectsObserver> _objectsObserver;
  std::shared_ptr<DownloadsListener> _downloadsListener;
  NearObjectsSource _nearObjectsSource;
  FocusHandler _focusHandler;
};
