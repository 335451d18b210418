/*
 * Turns the data source's counts and the delegate's sizes into item frames, and shows cell widgets
 * only for the frames in sight. computeLayout makes the frames, in content coordinates, and
 * layoutItems compares them with the visible area, giving cells that left to the pools and asking
 * the data source for those that entered. Scrolling, resizing, showing and moves of watched
 * containers lead to layoutItems, while reloadData first drops the shown cells and computes the
 * frames anew. A press and release on the viewport go through itemAt to the delegate.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TapSlop.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// A movement shorter than this is still a tap.

}  // namespace

CollectionView::CollectionView(QWidget* parent) : QAbstractScrollArea(parent), _layout(std::make_unique<FlowLayout>()) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
}

CollectionView::~CollectionView() = default;

// The data source is not owned and must outlive its use here. Reloading happens at once, whereas
// setDelegate does not reload, so a delegate that gives sizes is best set first.
void CollectionView::setDataSource(CollectionViewDataSource* dataSource) {
  _dataSource = dataSource;
  reloadData();
}

// The layout must not be null, since the reload uses it at once.
void CollectionView::setCollectionLayout(std::unique_ptr<FlowLayout> layout) {
  _layout = std::move(layout);
  reloadData();
}

void CollectionView::registerCell(const QString& identifier, CellFactory factory) {
  _factories.insert(identifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier, const IndexPath& /*indexPath*/) {
  auto& pool = _pools[identifier];
  if (!pool.empty()) {
    CollectionViewCell* cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  const auto factory = _factories.constFind(identifier);
  if (factory == _factories.constEnd()) {
    qFatal("unable to dequeue a cell with identifier %s", qPrintable(identifier));
  }
  CollectionViewCell* cell = (*factory)();
  cell->setReuseIdentifier(identifier);
  ++_widgetCount;
  return cell;
}

void CollectionView::reloadData() {
  ++_reloads;
  // The shown cells go to the pools before the layout asks for new ones, so the same widgets can
  // serve again.
  for (const auto& [indexPath, cell] : _visible) recycle(cell);
  _visible.clear();
  _attributes = computeLayout(viewport()->width());
  updateGeometry();
  layoutItems();
}

int CollectionView::numberOfSections() const {
  return _dataSource ? _dataSource->numberOfSections(const_cast<CollectionView&>(*this)) : 0;
}

int CollectionView::numberOfItems(int section) const {
  if (!_dataSource || section < 0 || section >= numberOfSections()) return 0;
  return _dataSource->numberOfItems(const_cast<CollectionView&>(*this), section);
}

CollectionViewCell* CollectionView::cellForItem(const IndexPath& indexPath) const {
  const auto found = _visible.find(indexPath);
  return found == _visible.end() ? nullptr : found->second;
}

std::vector<IndexPath> CollectionView::visibleItems() const {
  std::vector<IndexPath> items;
  for (const auto& [indexPath, cell] : _visible) items.push_back(indexPath);
  return items;
}

std::optional<IndexPath> CollectionView::itemAt(const QPoint& viewportPosition) const {
  // Frames are in content coordinates: with the bar at 300, a point at y 50 in the viewport is
  // looked up at y 350.
  const QPoint point = viewportPosition + QPoint(0, verticalScrollBar()->value());
  for (const auto& item : _attributes) {
    if (item.frame.contains(point)) return item.indexPath;
  }
  return std::nullopt;
}

QRect CollectionView::frameForItem(const IndexPath& indexPath) const {
  for (const auto& item : _attributes) {
    if (item.indexPath == indexPath) return item.frame;
  }
  return {};
}

int CollectionView::contentHeight() const { return FlowLayout::contentHeight(_attributes, _layout->sectionInset); }

void CollectionView::selectItem(const IndexPath& indexPath) {
  if (_delegate) _delegate->didSelectItem(*this, indexPath);
}

// Call it before the view is shown, since the containers are first watched in showEvent.
void CollectionView::setSizesToContent(bool sizes) {
  _sizesToContent = sizes;
  setVerticalScrollBarPolicy(sizes ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // In a stack the collection takes the height of its lines at its width, neither more nor less.
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(sizes);
  policy.setVerticalPolicy(sizes ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  setSizePolicy(policy);
  updateGeometry();
}

// Tries the layout at a width without touching the frames in use, so a container can ask about
// several widths.
int CollectionView::heightForWidth(int width) const {
  return FlowLayout::contentHeight(computeLayout(width), _layout->sectionInset);
}

QSize CollectionView::sizeHint() const {
  if (!_sizesToContent) return QAbstractScrollArea::sizeHint();
  return {QAbstractScrollArea::sizeHint().width(), contentHeight()};
}

void CollectionView::reloadItems(const std::vector<IndexPath>& indexPaths) {
  ++_reloads;
  const int top = verticalScrollBar()->value();
  for (const IndexPath& indexPath : indexPaths) {
    const auto shown = _visible.find(indexPath);
    if (shown == _visible.end()) continue;
    // Given back first, the widget is the last in its pool and so the first to be dequeued for the
    // same identifier.
    recycle(shown->second);
    _visible.erase(shown);
    CollectionViewCell* cell = cellFromDataSource(indexPath);
    // Without a cell the item is missing from _visible, so the next layoutItems asks for it again
    // if it is in sight.
    if (!cell) continue;
    cell->setGeometry(frameForItem(indexPath).translated(0, -top));
    cell->show();
  }
}

CollectionViewCell* CollectionView::cellFromDataSource(const IndexPath& indexPath) {
  CollectionViewCell* cell = _dataSource->cellForItem(*this, indexPath);
  if (!cell) return nullptr;
  // setParent hides a widget, so the callers have to show the cell after placing it.
  if (cell->parentWidget() != viewport()) cell->setParent(viewport());
  _visible[indexPath] = cell;
  return cell;
}

QRect CollectionView::visibleArea() const {
  const int top = verticalScrollBar()->value();
  QRect area(0, top, viewport()->width(), viewport()->height());
  if (!_sizesToContent) return area;
  // An empty area meets no frame, so a hidden content-sized collection gives its cells back at the
  // next layout; showEvent asks for them again.
  if (!isVisible()) return {};
  // What each container around the collection leaves of it, up to the window.
  QRect inSight = viewport()->rect();
  QPoint offset;
  for (const QWidget* widget = viewport(); widget->parentWidget() && !widget->isWindow();
       widget = widget->parentWidget()) {
    // offset is the viewport's position in the container at hand, so shifting that container's
    // rectangle by its negative brings it into viewport coordinates. With the collection at y -200
    // in a container 600 high, the container covers y 200 to 799 of the viewport.
    offset += widget->pos();
    inSight &= widget->parentWidget()->rect().translated(-offset);
  }
  return area & inSight.translated(0, top);
}

void CollectionView::watchContainers() {
  for (const auto& container : _watchedContainers) {
    if (container) container->removeEventFilter(this);
  }
  _watchedContainers.clear();
  if (!_sizesToContent) return;
  for (QWidget* container = parentWidget(); container; container = container->parentWidget()) {
    container->installEventFilter(this);
    _watchedContainers.emplace_back(container);
    if (container->isWindow()) break;
  }
}

void CollectionView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  watchContainers();
  layoutItems();
}

bool CollectionView::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange && isVisible()) watchContainers();
  return QAbstractScrollArea::event(event);
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      if (isVisible()) layoutItems();
      break;
    // A container that moved into another one: the containers around the collection are others now.
    case QEvent::ParentChange: watchContainers(); break;
    default: break;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void CollectionView::layoutItems() {
  const int top = verticalScrollBar()->value();
  const QRect inSight = visibleArea();
  std::map<IndexPath, CollectionViewCell*> stillVisible;
  // These point into _attributes, so a data source must not reload or change the layout while it
  // is asked for a cell.
  std::vector<const FlowLayout::Attributes*> entering;
  for (const auto& item : _attributes) {
    if (!item.frame.intersects(inSight)) continue;
    if (const auto found = _visible.find(item.indexPath); found != _visible.end()) {
      stillVisible[item.indexPath] = found->second;
      // What is still in _visible after this loop is what went out of sight.
      _visible.erase(found);
    } else {
      entering.push_back(&item);
    }
  }
  // Items that left give their widgets back before the new ones ask for one.
  for (const auto& [indexPath, cell] : _visible) recycle(cell);
  _visible = std::move(stillVisible);
  for (const auto* item : entering) cellFromDataSource(item->indexPath);
  for (const auto& [indexPath, cell] : _visible) {
    cell->setGeometry(frameForItem(indexPath).translated(0, -top));
    cell->show();
  }
  QScrollBar* bar = verticalScrollBar();
  // A new range can move the bar's value, and that signal would lead back here through
  // scrollContentsBy.
  const QSignalBlocker blocker(bar);
  bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
  bar->setPageStep(viewport()->height());
}

bool CollectionView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    _pressPosition = static_cast<QMouseEvent*>(event)->position().toPoint();
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && _pressPosition) {
    const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
    // Only the distance between press and release counts, taken as across plus down: 3 and 4
    // pixels make 7.
    const bool tap = (position - *_pressPosition).manhattanLength() <= tapSlop;
    _pressPosition.reset();
    if (const auto item = itemAt(position); tap && item) selectItem(*item);
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void CollectionView::scrollContentsBy(int /*dx*/, int /*dy*/) { layoutItems(); }

void CollectionView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Read before the frames are replaced, or the comparison below would find no change.
  const int oldHeight = contentHeight();
  _attributes = computeLayout(viewport()->width());
  // A content-sized collection whose items moved onto more or fewer lines asks for its new height.
  if (_sizesToContent && contentHeight() != oldHeight) updateGeometry();
  layoutItems();
}

std::vector<FlowLayout::Attributes> CollectionView::computeLayout(int width) const {
  std::vector<int> items;
  const int sections = numberOfSections();
  for (int section = 0; section < sections; ++section) items.push_back(numberOfItems(section));
  FlowLayout::SizeForItem sizeForItem;
  if (_delegate) {
    sizeForItem = [this](const IndexPath& indexPath) {
      // A delegate that names no size for an item gets the layout's itemSize.
      return _delegate->sizeForItem(const_cast<CollectionView&>(*this), indexPath).value_or(_layout->itemSize);
    };
  }
  return _layout->layout(width, items, sizeForItem);
}

void CollectionView::recycle(CollectionViewCell* cell) {
  if (!cell) return;
  // The cell stays a child of the viewport while it waits in the pool; taking it out of _visible
  // is left to the caller.
  cell->hide();
  _pools[cell->reuseIdentifier()].push_back(cell);
}
