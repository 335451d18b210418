#include "platform/ui/TableView.h"

#include "platform/ui/ReusableView.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TapSlop.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethod>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The input panel's place in the window. Qt hands on what the platform's input method reports, already in
// window coordinates: the focused field's transform must not move it again.
QRectF inputPanelFrame(const QInputMethod& inputMethod) {
  if (!inputMethod.isVisible()) return {};
  return inputMethod.keyboardRectangle();
}

// A horizontal movement this long turns a touch on a row into a swipe.
constexpr int swipeDistance = 30;
// A movement shorter than this is still a tap.
// Heights that change while rows are placed are measured again; a row whose height keeps changing with
// its own placement must not hold up the event loop.
constexpr int layoutPasses = 4;

}  // namespace

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent), _actionsView(new RowActionsView(viewport())) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  viewport()->setBackgroundRole(QPalette::Base);
  verticalScrollBar()->setSingleStep(20);
  connect(_actionsView, &RowActionsView::actionTriggered, this, [this] {
    slideRows();
    scheduleLayout();
  });
  QInputMethod* inputMethod = QGuiApplication::inputMethod();
  const auto followInputPanel = [this, inputMethod] { setKeyboardFrame(inputPanelFrame(*inputMethod)); };
  connect(inputMethod, &QInputMethod::keyboardRectangleChanged, this, followInputPanel);
  connect(inputMethod, &QInputMethod::visibleChanged, this, followInputPanel);
  // Moving on to another field while the keyboard stays up brings that field's row above it too.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
    if (_bottomInset > 0 && now && isAncestorOf(now)) scrollFocusedRowAboveKeyboard();
  });
}

// The base classes' destructors still take the focus off the rows, and a field going with them takes the input
// panel down: the handlers must hear of neither, since they read members that are gone by then.
TableView::~TableView() {
  disconnect(QGuiApplication::inputMethod(), nullptr, this, nullptr);
  disconnect(qApp, nullptr, this, nullptr);
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
  _dataSource = dataSource;
  reloadData();
}

void TableView::setDelegate(TableViewDelegate* delegate) { _delegate = delegate; }

void TableView::registerCell(const QString& identifier, CellFactory factory) {
  _cellFactories.insert(identifier, std::move(factory));
}

void TableView::registerHeaderFooterView(const QString& identifier, ViewFactory factory) {
  _viewFactories.insert(identifier, std::move(factory));
}

bool TableView::isRegistered(const QString& identifier) const {
  return _cellFactories.contains(identifier) || _viewFactories.contains(identifier);
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier, const IndexPath& indexPath) {
  auto& pool = _pools[identifier];
  if (!pool.empty()) {
    // The cell that showed this place before the reload: a row whose content stayed has nothing to draw anew.
    auto reused = std::find_if(pool.begin(), pool.end(), [&](ReusableView* view) {
      const auto place = _lastPlaces.constFind(view);
      return place != _lastPlaces.constEnd() && *place == indexPath;
    });
    if (reused == pool.end()) reused = std::prev(pool.end());
    auto* cell = static_cast<TableViewCell*>(*reused);
    pool.erase(reused);
    cell->prepareForReuse();
    return cell;
  }
  const auto factory = _cellFactories.constFind(identifier);
  if (factory == _cellFactories.constEnd()) {
    qFatal("unable to dequeue a cell with identifier %s", qPrintable(identifier));
  }
  TableViewCell* cell = (*factory)();
  cell->setReuseIdentifier(identifier);
  ++_widgetCount;
  return cell;
}

ReusableView* TableView::dequeueReusableHeaderFooterView(const QString& identifier) {
  auto& pool = _pools[identifier];
  if (!pool.empty()) {
    ReusableView* view = pool.back();
    pool.pop_back();
    view->prepareForReuse();
    return view;
  }
  const auto factory = _viewFactories.constFind(identifier);
  if (factory == _viewFactories.constEnd()) return nullptr;
  ReusableView* view = (*factory)();
  view->setReuseIdentifier(identifier);
  ++_widgetCount;
  return view;
}

void TableView::reloadData() {
  hideActions();
  recycleAll();
  rebuildItems();
  layoutRows();
  followMenuRow();
}

// The row a menu was opened on may have moved, or gone with what it showed: the menu must never act on another row.
void TableView::followMenuRow() {
  if (!_menu || !_menuRow) return;
  *_menuRow = _menuRowIdentifier ? rowNamed(*_menuRowIdentifier) : std::nullopt;
  if (!*_menuRow) _menu->close();
}

std::optional<IndexPath> TableView::rowNamed(const QString& identifier) {
  if (!_delegate) return std::nullopt;
  for (int section = 0; section < numberOfSections(); ++section) {
    for (int row = 0; row < numberOfRows(section); ++row) {
      if (_delegate->rowIdentifier(*this, {section, row}) == identifier) return IndexPath{section, row};
    }
  }
  return std::nullopt;
}

int TableView::numberOfSections() const {
  return _dataSource ? _dataSource->numberOfSections(const_cast<TableView&>(*this)) : 0;
}

int TableView::numberOfRows(int section) const {
  if (!_dataSource || section < 0 || section >= numberOfSections()) return 0;
  return _dataSource->numberOfRows(const_cast<TableView&>(*this), section);
}

void TableView::setEstimatedRowHeight(int height) {
  _estimatedRowHeight = std::max(1, height);
  reloadData();
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
  const auto index = itemIndexOf(indexPath);
  if (!index) return nullptr;
  const auto found = _visible.find(*index);
  return found == _visible.end() ? nullptr : static_cast<TableViewCell*>(found->second);
}

std::vector<IndexPath> TableView::visibleRows() const {
  std::vector<IndexPath> rows;
  for (const auto& [index, view] : _visible) {
    if (_items[static_cast<size_t>(index)].kind == Kind::row)
      rows.push_back(_items[static_cast<size_t>(index)].indexPath);
  }
  return rows;
}

std::optional<IndexPath> TableView::rowAt(const QPoint& viewportPosition) const {
  const int index = itemIndexAt(viewportPosition.y() + verticalScrollBar()->value());
  if (index < 0) return std::nullopt;
  const Item& item = _items[static_cast<size_t>(index)];
  if (item.kind != Kind::row) return std::nullopt;
  return item.indexPath;
}

QRect TableView::rectForRow(const IndexPath& indexPath) const {
  const auto index = itemIndexOf(indexPath);
  if (!index) return {};
  const_cast<TableView*>(this)->updateOffsets();
  return QRect(0, _offsets[static_cast<size_t>(*index)], viewport()->width(),
               _items[static_cast<size_t>(*index)].height);
}

void TableView::scrollToRow(const IndexPath& indexPath) {
  const QRect rect = rectForRow(indexPath);
  if (rect.isNull()) return;
  verticalScrollBar()->setValue(rect.top());
  layoutRows();
}

int TableView::contentHeight() const {
  const_cast<TableView*>(this)->updateOffsets();
  return _offsets.empty() ? 0 : _offsets.back();
}

int TableView::widgetCount() const { return _widgetCount; }

void TableView::selectRow(const std::optional<IndexPath>& indexPath) {
  if (_selectedRow) {
    if (auto* cell = cellForRow(*_selectedRow)) cell->setSelected(false);
  }
  _selectedRow = indexPath;
  if (_selectedRow) {
    if (auto* cell = cellForRow(*_selectedRow)) cell->setSelected(true);
  }
}

void TableView::tapRow(const IndexPath& indexPath) {
  selectRow(indexPath);
  if (_delegate) _delegate->didSelectRow(*this, indexPath);
}

QMenu* TableView::makeContextMenu(const IndexPath& indexPath, QWidget* parent) {
  if (!_delegate) return nullptr;
  auto actions = _delegate->leadingActions(*this, indexPath);
  for (auto& action : _delegate->trailingActions(*this, indexPath)) actions.push_back(std::move(action));
  if (actions.empty()) return nullptr;
  auto* menu = new QMenu(parent);
  const auto row = std::make_shared<std::optional<IndexPath>>(indexPath);
  for (const TableRowAction& action : actions) {
    QAction* entry = menu->addAction(action.image, action.title);
    const auto handler = action.handler;
    connect(entry, &QAction::triggered, menu, [handler, row] {
      if (handler && *row) handler(**row);
    });
  }
  _menu = menu;
  _menuRow = row;
  _menuRowIdentifier = _delegate->rowIdentifier(*this, indexPath);
  return menu;
}

bool TableView::revealActions(const IndexPath& indexPath) {
  if (!_delegate) return false;
  return revealActions(indexPath, _delegate->trailingActions(*this, indexPath), RowActionsView::Edge::trailing);
}

bool TableView::revealLeadingActions(const IndexPath& indexPath) {
  if (!_delegate) return false;
  return revealActions(indexPath, _delegate->leadingActions(*this, indexPath), RowActionsView::Edge::leading);
}

bool TableView::revealActions(const IndexPath& indexPath, std::vector<TableRowAction> actions,
                              RowActionsView::Edge edge) {
  if (actions.empty()) return false;
  QRect rect = rectForRow(indexPath);
  rect.translate(0, -verticalScrollBar()->value());
  _actionsView->show(indexPath, std::move(actions), rect, edge);
  slideRows();
  return true;
}

void TableView::hideActions() {
  _actionsView->hide();
  slideRows();
}

// Revealed also while the table is out of sight: its rows are laid out then as well, and the buttons come back with it.
bool TableView::actionsRevealed() const { return !_actionsView->isHidden(); }

// The row whose actions are revealed slides aside by their width, as on the phone, so that the buttons never lie
// over its text.
int TableView::slideOf(int itemIndex) const {
  if (!actionsRevealed() || itemIndexOf(_actionsView->indexPath()) != itemIndex) return 0;
  return _actionsView->edge() == RowActionsView::Edge::leading ? _actionsView->width() : -_actionsView->width();
}

void TableView::slideRows() {
  for (const auto& [shown, view] : _visible) {
    if (view) view->move(slideOf(shown), view->y());
  }
}

// While rows are dragged to new places a drag must move the row it started on, not scroll the list, however long the
// list is; the wheel and the scroll bar scroll it meanwhile.
void TableView::setEditing(bool editing) {
  if (editing && !_editing) {
    _kineticBeforeEditing = QScroller::grabbedGesture(viewport()) != Qt::GestureType(0);
    if (_kineticBeforeEditing) QScroller::ungrabGesture(viewport());
  } else if (!editing && _editing && _kineticBeforeEditing) {
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  }
  _editing = editing;
  hideActions();
}

void TableView::moveRow(const IndexPath& from, const IndexPath& to) {
  if (!_dataSource || from == to) return;
  _dataSource->moveRow(*this, from, to);
  if (_selectedRow == from) _selectedRow = to;
  reloadData();
}

void TableView::setKeyboardFrame(const QRectF& frameInWindow) {
  // A table sized to its rows does not scroll; the table around it makes room.
  if (_sizesToContent) return;
  const QRect shown(viewport()->mapTo(window(), QPoint(0, 0)), viewport()->size());
  const QRect covered = shown.intersected(frameInWindow.toAlignedRect());
  const int inset = covered.isEmpty() ? 0 : shown.bottom() - covered.top() + 1;
  if (inset == _bottomInset) return;
  _bottomInset = inset;
  updateScrollRange();
  scrollFocusedRowAboveKeyboard();
  layoutRows();
}

void TableView::scrollFocusedRowAboveKeyboard() {
  const QWidget* focused = QApplication::focusWidget();
  if (_bottomInset == 0 || !focused) return;
  for (const auto& [index, view] : _visible) {
    if (!view || !view->isAncestorOf(focused)) continue;
    const int top = _offsets[static_cast<size_t>(index)];
    const int bottom = _offsets[static_cast<size_t>(index) + 1];
    const int uncovered = viewport()->height() - _bottomInset;
    QScrollBar* bar = verticalScrollBar();
    if (bottom > bar->value() + uncovered) bar->setValue(std::min(top, bottom - uncovered));
    else if (top < bar->value()) bar->setValue(top);
    return;
  }
}

void TableView::layoutRows() {
  _layoutScheduled = false;
  for (int pass = 0; pass < layoutPasses; ++pass) {
    if (!placeVisibleItems()) break;
  }
  updateScrollRange();
}

bool TableView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && handlePress(mouse->position().toPoint())) return true;
      break;
    }
    case QEvent::MouseMove:
      if (handleMove(static_cast<QMouseEvent*>(event)->position().toPoint())) return true;
      break;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && handleRelease(mouse->position().toPoint())) return true;
      break;
    }
    case QEvent::ContextMenu: {
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      showContextMenu(menuEvent->pos(), menuEvent->globalPos());
      return true;
    }
    case QEvent::LayoutRequest:
      // A row in sight asks for another size (its content arrived or changed): the rows in sight are
      // measured again.
      for (const auto& [index, view] : _visible) _items[static_cast<size_t>(index)].measured = false;
      scheduleLayout();
      break;
    default: break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TableView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  hideActions();
  layoutRows();
}

void TableView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Heights were measured for the old width; rows in sight are measured again, the rest when they come.
  for (Item& item : _items) item.measured = false;
  layoutRows();
}

void TableView::rebuildItems() {
  _items.clear();
  const int sections = numberOfSections();
  for (int section = 0; section < sections; ++section) {
    if (_dataSource->hasHeader(*this, section)) _items.push_back({Kind::header, {section, -1}, _estimatedRowHeight});
    const int rows = numberOfRows(section);
    for (int row = 0; row < rows; ++row) _items.push_back({Kind::row, {section, row}, _estimatedRowHeight});
    if (_dataSource->hasFooter(*this, section)) _items.push_back({Kind::footer, {section, -1}, _estimatedRowHeight});
  }
  if (_selectedRow && !itemIndexOf(*_selectedRow)) _selectedRow.reset();
  _offsetsDirty = true;
}

void TableView::updateOffsets() {
  if (!_offsetsDirty) return;
  _offsets.resize(_items.size() + 1);
  int top = 0;
  for (size_t index = 0; index < _items.size(); ++index) {
    _offsets[index] = top;
    top += _items[index].height;
  }
  _offsets[_items.size()] = top;
  _offsetsDirty = false;
}

int TableView::itemIndexAt(int contentY) const {
  const_cast<TableView*>(this)->updateOffsets();
  if (_items.empty() || contentY < 0 || contentY >= _offsets.back()) return -1;
  const auto after = std::upper_bound(_offsets.begin(), _offsets.end(), contentY);
  return static_cast<int>(after - _offsets.begin()) - 1;
}

std::optional<int> TableView::itemIndexOf(const IndexPath& indexPath) const {
  const auto found =
      std::lower_bound(_items.begin(), _items.end(), indexPath, [](const Item& item, const IndexPath& path) {
        if (item.indexPath.section != path.section) return item.indexPath.section < path.section;
        if (item.kind == Kind::header) return true;
        if (item.kind == Kind::footer) return false;
        return item.indexPath.row < path.row;
      });
  if (found == _items.end() || found->kind != Kind::row || found->indexPath != indexPath) return std::nullopt;
  return static_cast<int>(found - _items.begin());
}

ReusableView* TableView::makeWidget(const Item& item) {
  switch (item.kind) {
    case Kind::header: return _dataSource->viewForHeader(*this, item.indexPath.section);
    case Kind::footer: return _dataSource->viewForFooter(*this, item.indexPath.section);
    case Kind::row: {
      TableViewCell* cell = _dataSource->cellForRow(*this, item.indexPath);
      if (cell) {
        cell->setSelected(_selectedRow == item.indexPath);
        if (_delegate) _delegate->willDisplayCell(*this, *cell, item.indexPath);
      }
      return cell;
    }
  }
  return nullptr;
}

void TableView::recycle(int itemIndex, ReusableView* view) {
  if (!view) return;
  view->hide();
  _lastPlaces.insert(view, _items[static_cast<size_t>(itemIndex)].indexPath);
  _pools[view->reuseIdentifier()].push_back(view);
}

void TableView::recycleAll() {
  for (const auto& [index, view] : _visible) recycle(index, view);
  _visible.clear();
}

// A table that has not been shown yet has a viewport of no particular size: rows are measured against the
// room the table's own size leaves them.
QSize TableView::viewportSize() const { return isVisible() ? viewport()->size() : maximumViewportSize(); }

int TableView::measure(ReusableView* view) const {
  if (!view) return 0;
  const int width = viewportSize().width();
  const int height = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
  return std::max({0, height, view->minimumHeight()});
}

// Answers whether a height changed, which moves the rows below and calls for another pass. Rows that left
// the range give their widgets back before new rows ask for one, so a jump far down reuses them all.
bool TableView::placeVisibleItems() {
  updateOffsets();
  const int top = verticalScrollBar()->value();
  const int bottom = _sizesToContent ? std::numeric_limits<int>::max() : top + viewportSize().height();
  const int count = static_cast<int>(_items.size());
  const int first = std::max(0, itemIndexAt(top));
  int end = first;
  while (end < count && _offsets[static_cast<size_t>(end)] < bottom) ++end;

  for (auto entry = _visible.begin(); entry != _visible.end();) {
    if (entry->first >= first && entry->first < end) {
      ++entry;
      continue;
    }
    recycle(entry->first, entry->second);
    entry = _visible.erase(entry);
  }
  bool heightsChanged = false;
  for (int index = first; index < end; ++index) {
    Item& item = _items[static_cast<size_t>(index)];
    ReusableView*& view = _visible[index];
    if (!view) {
      view = makeWidget(item);
      if (view && view->parentWidget() != viewport()) view->setParent(viewport());
    }
    if (item.measured) continue;
    const int height = measure(view);
    item.measured = true;
    if (height != item.height) {
      item.height = height;
      _offsetsDirty = true;
      heightsChanged = true;
    }
  }
  updateOffsets();
  const int width = viewportSize().width();
  // Revealed actions stay on their row when the table takes a new width.
  if (actionsRevealed()) {
    if (const auto shown = itemIndexOf(_actionsView->indexPath()))
      _actionsView->place(QRect(0, _offsets[static_cast<size_t>(*shown)] - top, width,
                                _items[static_cast<size_t>(*shown)].height));
  }
  for (const auto& [shown, view] : _visible) {
    if (!view) continue;
    view->setGeometry(slideOf(shown), _offsets[static_cast<size_t>(shown)] - top, width,
                      _items[static_cast<size_t>(shown)].height);
    view->show();
  }
  _actionsView->raise();
  return heightsChanged;
}

void TableView::setSizesToContent(bool sizes) {
  _sizesToContent = sizes;
  setVerticalScrollBarPolicy(sizes ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // In a stack the table takes the height of its rows, neither more nor less.
  QSizePolicy policy = sizePolicy();
  policy.setVerticalPolicy(sizes ? QSizePolicy::Fixed : QSizePolicy::Expanding);
  setSizePolicy(policy);
  layoutRows();
}

QSize TableView::sizeHint() const {
  if (!_sizesToContent) return QAbstractScrollArea::sizeHint();
  return {QAbstractScrollArea::sizeHint().width(), contentHeight()};
}

void TableView::updateScrollRange() {
  if (_sizesToContent && _reportedHeight != contentHeight()) {
    _reportedHeight = contentHeight();
    updateGeometry();
  }
  const int range = std::max(0, contentHeight() + _bottomInset - viewport()->height());
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewport()->height());
  if (bar->maximum() != range) {
    const QSignalBlocker blocker(bar);
    bar->setRange(0, range);
  }
}

void TableView::scheduleLayout() {
  if (_layoutScheduled) return;
  _layoutScheduled = true;
  QTimer::singleShot(0, this, [this] {
    if (_layoutScheduled) layoutRows();
  });
}

bool TableView::handlePress(const QPoint& position) {
  if (actionsRevealed()) {
    // A touch beside revealed actions only closes them.
    hideActions();
    _pressPosition.reset();
    return true;
  }
  _pressPosition = position;
  _pressedRow = rowAt(position);
  _pressMoved = false;
  return _pressedRow.has_value();
}

bool TableView::handleMove(const QPoint& position) {
  if (!_pressPosition || !_pressedRow) return false;
  const QPoint moved = position - *_pressPosition;
  if (moved.manhattanLength() > tapSlop) _pressMoved = true;
  if (!_editing && std::abs(moved.x()) >= swipeDistance && std::abs(moved.y()) < swipeDistance) {
    const IndexPath row = *_pressedRow;
    _pressPosition.reset();
    if (moved.x() < 0) revealActions(row);
    else revealLeadingActions(row);
  }
  return true;
}

bool TableView::handleRelease(const QPoint& position) {
  if (!_pressPosition || !_pressedRow) return false;
  const IndexPath pressed = *_pressedRow;
  const bool moved = _pressMoved;
  _pressPosition.reset();
  _pressedRow.reset();
  if (_editing && moved) {
    const auto target = rowAt(position);
    if (target && _dataSource && _dataSource->canMoveRow(*this, pressed)) moveRow(pressed, *target);
    return true;
  }
  if (!moved) tapRow(pressed);
  return true;
}

void TableView::showContextMenu(const QPoint& position, const QPoint& globalPosition) {
  const auto row = rowAt(position);
  if (!row) return;
  QMenu* menu = makeContextMenu(*row, this);
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPosition);
}
