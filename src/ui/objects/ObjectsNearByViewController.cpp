/*
 * Fills the near-by sheet with tiles and keeps them current. viewDidLoad builds heading, grid and
 * scroll area and registers for settings and avatar downloads; those callbacks and the observers
 * of the shown objects all end in updateTiles, which rebuilds the whole list through makeTiles and
 * hands it to the data source. The callbacks hold the controller weakly, so a shared_ptr must own
 * it, as create ensures. setShownObjectIds merely stores the ids: observeShownObjects has to run
 * after it to move the registrations.
 */
#include "ui/objects/ObjectsNearByViewController.h"

#include "core/Localization.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/TypeScale.h"
#include "settings/SettingsManager.h"
#include "ui/objects/ObjectsInTilesDataSource.h"
#include "ui/objects/TileFlowLayout.h"
#include "ui/preview/DownloadsListener.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Height over width of a tile: at a width of 160 a tile is 240 high, and 192 in exclusive mode,
// where the context lines are left out.
constexpr float aspectRatio = 1.5F;
constexpr float exclusiveAspectRatio = 1.2F;

}  // namespace

void ObjectsNearByViewController::ObjectsObserver::objectChanged(const std::shared_ptr<Observable>&, const QString&,
                                                                 bool) {
  if (const auto owner = _owner.lock()) owner->updateTiles();
}

std::shared_ptr<ObjectsNearByViewController> ObjectsNearByViewController::create() {
  // std::make_shared cannot reach the protected constructor, hence the plain new.
  return std::shared_ptr<ObjectsNearByViewController>(new ObjectsNearByViewController());
}

ObjectsNearByViewController::ObjectsNearByViewController()
    : _nearObjectsSource(&ObjectTileViewModel::currentNearObjects),
      _focusHandler([](const MainPreviewManager::SelectedObjectInfo& info) {
        return MainPreviewManager::shared()->focusChosen(info);
      }) {}

ObjectsNearByViewController::~ObjectsNearByViewController() {
  if (const auto settings = SharedInstance<SettingsManager>::existing()) settings->removeObserver(observeId);
  // Made before the view was, the grid has no parent to end it.
  if (_collectionView && !_collectionView->parent()) delete _collectionView;
}

std::vector<ObjectTileViewModel> ObjectsNearByViewController::makeTiles(
    const PhysicalObjectsManager::NearObjects& nearObjects, bool exclusiveMode, const QString& languageId,
    const std::function<bool(const QString&)>& selectionHandler) {
  std::vector<std::pair<int, ObjectTileViewModel>> found;
  for (const auto& [objectId, info] : nearObjects) {
    const auto object = findObjectInWorlds(objectId);
    // Near ids that no world knows, and entries without info, get no tile, so the list can be
    // shorter than nearObjects.
    if (!object || !info) continue;
    ObjectTileViewModel tile = ObjectTileViewModel::contents(*object, languageId);
    // Needs the lock mode that contents has just set, since only isLocked can be raised to
    // isUnlockable.
    tile.lockMode = ObjectTileViewModel::withNearActivators(tile.lockMode, *object, nearObjects);
    if (!exclusiveMode) tile.contextTexts = object->contextTexts(languageId, 2);
    tile.objectId = objectId;
    tile.selectionHandler = selectionHandler;
    found.emplace_back(info->minDistance, std::move(tile));
  }
  // With A at 30, B at 10 and C at 30 the order becomes B, A, C. A plain sort could swap A and C
  // between updates, and the tiles would jump about.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ObjectTileViewModel> tiles;
  tiles.reserve(found.size());
  for (auto& [distance, tile] : found) tiles.push_back(std::move(tile));
  return tiles;
}

MainPreviewManager::SelectedObjectInfo ObjectsNearByViewController::focusInfo(const QString& objectId,
                                                                              const QDateTime& now) {
  return {.objectId = objectId,
          .activatorId = std::nullopt,
          .isManualMode = false,
          .allowAutoPlay = true,
          .useForBack = true,
          .focusTime = now};
}

void ObjectsNearByViewController::setBottomInset(int inset) {
  // Called for its effect: _contentLayout is set in viewDidLoad, so the view has to be loaded
  // before the margins are read.
  view();
  QMargins margins = _contentLayout->contentsMargins();
  margins.setBottom(inset);
  _contentLayout->setContentsMargins(margins);
}

CollectionView& ObjectsNearByViewController::collectionView() {
  // Made on first use, because updateTiles may need the grid before viewDidLoad puts it into the
  // view. Until then it has no parent and the destructor deletes it.
  if (!_collectionView) {
    _collectionView = new CollectionView;
    auto layout = std::make_unique<TileFlowLayout>(2, aspectRatio);
    // The collection view owns the layout; this pointer only borrows it.
    _collectionLayout = layout.get();
    _collectionView->setCollectionLayout(std::move(layout));
    _collectionView->setSizesToContent(true);
    _collectionView->setFrameShape(QFrame::NoFrame);
  }
  return *_collectionView;
}

const std::vector<ObjectTileViewModel>& ObjectsNearByViewController::tiles() const {
  // Static, so that the returned reference stays valid when there is no data source or no section
  // yet.
  static const std::vector<ObjectTileViewModel> none;
  if (!_datasource || !_datasource->items() || _datasource->items()->empty()) return none;
  return _datasource->items()->front();
}

void ObjectsNearByViewController::viewDidLoad() {
  QWidget* root = view();
  CollectionView& collection = collectionView();
  collection.viewport()->setAutoFillBackground(false);
  collection.setAutoFillBackground(false);
  root->setAutoFillBackground(true);
  QPalette palette = root->palette();
  palette.setColor(QPalette::Window, GlobalColor::nearBkColor());
  root->setPalette(palette);

  auto* content = new QWidget;
  auto* header = new QWidget;
  header->setAutoFillBackground(true);
  header->setPalette(palette);
  _activeObjectsHeaderLabel = new QLabel(localizedString(QStringLiteral("objectsLocatedNearby"), QStringLiteral("HomeView")));
  _activeObjectsHeaderLabel->setTextFormat(Qt::PlainText);
  _activeObjectsHeaderLabel->setAlignment(Qt::AlignCenter);
  _activeObjectsHeaderLabel->setFont(TypeScale::font(TypeScale::headline, true));
  auto* headerLayout = new QVBoxLayout(header);
  // Right under the sheet's grip, so that the resting sheet shows above the tab bar what it holds.
  headerLayout->setContentsMargins(20, 0, 20, 0);
  headerLayout->addWidget(_activeObjectsHeaderLabel);

  auto* contentLayout = new QVBoxLayout(content);
  _contentLayout = contentLayout;
  contentLayout->setContentsMargins(15, 0, 15, 0);
  contentLayout->setSpacing(10);
  contentLayout->addWidget(header);
  // Gives the grid its parent, and from here on the view's widget tree deletes it.
  contentLayout->addWidget(&collection);
  contentLayout->addStretch();

  _scrollView = new QScrollArea;
  _scrollView->setWidgetResizable(true);
  _scrollView->setFrameShape(QFrame::NoFrame);
  _scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The tiles grow taller with the width. A bar that came and went with them, where a style's bars take room,
  // would narrow the grid until it fitted, then widen it until it did not, without end; kept, its room stays
  // the same. Bars that float over the content (the guide's own) still show only when there is something to
  // scroll.
  _scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _scrollView->setWidget(content);
  _scrollView->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget turns the background fill on for the widget it takes, so this has to
  // come after it for the root's colour to show through.
  content->setAutoFillBackground(false);
  auto* rootLayout = new QVBoxLayout(root);
  rootLayout->setContentsMargins(0, 0, 0, 0);
  rootLayout->addWidget(_scrollView);

  // The controller owns the listener, so a shared pointer in the handler would form a cycle and
  // keep both alive.
  const std::weak_ptr<ObjectsNearByViewController> weakSelf =
      std::static_pointer_cast<ObjectsNearByViewController>(shared_from_this());
  _downloadsListener = DownloadsListener::create(root, cellId);
  _downloadsListener->setAvatarFileHandler([weakSelf](const QString& objectId, const QString&) {
    const auto self = weakSelf.lock();
    // Checked against the ids shown when the download reports, not those at registration; other
    // objects' avatars cause no rebuild.
    if (self && self->_shownObjectIds.contains(objectId)) self->updateTiles();
  });
  // Registered under the same id that the destructor uses to remove it.
  SettingsManager::shared()->addObserver(observeId, std::static_pointer_cast<ObjectsNearByViewController>(shared_from_this()));
}

void ObjectsNearByViewController::objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) {
  updateTiles();
}

bool ObjectsNearByViewController::isExclusiveMode() const {
  // Asked anew on each update, so a change of mode reaches the tiles with the next updateTiles.
  return MainPreviewManager::shared()->exclusiveSpotInfo().has_value();
}

void ObjectsNearByViewController::updateTiles() {
  const bool exclusiveMode = isExclusiveMode();
  const std::weak_ptr<ObjectsNearByViewController> weakSelf =
      std::static_pointer_cast<ObjectsNearByViewController>(shared_from_this());
  // Every tile carries a copy of this handler and the controller owns the tiles through its data
  // source, so it too holds the controller weakly. It returns false when the controller is gone or
  // no focus handler is set, and takes the focus time at the tap, not when the tiles are built.
  const auto tap = [weakSelf](const QString& objectId) {
    const auto self = weakSelf.lock();
    return self && self->_focusHandler && self->_focusHandler(focusInfo(objectId, QDateTime::currentDateTimeUtc()));
  };
  auto tiles = makeTiles(_nearObjectsSource(), exclusiveMode, SettingsManager::shared()->currentLanguageId(), tap);
  // Fetched through collectionView(), which creates the grid if there is none yet, so the pointer
  // is set before it is used below.
  _collectionLayout = &static_cast<TileFlowLayout&>(collectionView().collectionLayout());
  const float ratio = exclusiveMode ? exclusiveAspectRatio : aspectRatio;
  // Tiles without context lines are the same in both modes, yet their shape changes with the mode.
  const bool reshaped = _collectionLayout->aspectRatio() != ratio;
  // Has to follow the comparison above, which would otherwise find the ratios equal and miss the
  // change of shape.
  _collectionLayout->setAspectRatio(ratio);
  if (!_datasource)
    _datasource = std::make_unique<ObjectsInTilesDataSource>(collectionView(), ObjectsInTilesDataSource::Items{{}},
                                                             std::weak_ptr<ObjectChildrenCollectionViewCellDelegate>());
  if (reshaped) {
    // All tiles form one section, the first, which is the one tiles() returns.
    _datasource->updateItems({std::move(tiles)});
    collectionView().reloadData();
  } else {
    _datasource->showItems(collectionView(), {std::move(tiles)});
  }
}

void ObjectsNearByViewController::observeShownObjects() {
  // Replacing the observer drops the previous one, whose sole owner is this controller, so objects
  // no longer shown stop reporting here.
  _objectsObserver = std::make_shared<ObjectsObserver>(
      std::static_pointer_cast<ObjectsNearByViewController>(shared_from_this()));
  // Goes by the stored ids, not by the tiles on screen, and passes over an id for which no local
  // object is returned. The tiles themselves are not rebuilt here.
  for (const QString& objectId : _shownObjectIds) {
    if (const auto local = WorldLocalData::shared()->findOrCreateLocalObject(objectId))
      local->addObserver(observeId, _objectsObserver);
  }
}
