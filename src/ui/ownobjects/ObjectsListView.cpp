/*
 * Shows the model's object ids as table rows and keeps its own record, by id, of which rows are
 * drawn selected. The table asks this view for rows, cells and swipe actions; the view answers
 * from ObjectsListModel, which also decides what a tap or an action does. The screen's filter and
 * selection manager are copied into the model before it reloads, handles a tap or offers actions,
 * so the model works with the current ones. The drawn selection is separate from the model's
 * selection: it is emptied on reload and filled again as rows come into sight.
 */
#include "ui/ownobjects/ObjectsListView.h"

#include "core/Localization.h"
#include "model/ObjectLocalData.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/TableView.h"
#include "settings/FilteredObjectsManager.h"
#include "ui/ownobjects/ObjectListCell.h"
#include "ui/settings/SelectionManager.h"

#include <QVBoxLayout>

ObjectsListView::ObjectsListView(std::shared_ptr<FilteredObjectsManager> filteredManager,
                                 std::shared_ptr<SelectionManager> closedProjects, QWidget* parent)
    : ObjectViewBase(parent),
      _filteredManager(std::move(filteredManager)),
      _closedProjects(std::move(closedProjects)),
      _table(new TableView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_table);
  _table->setEstimatedRowHeight(ObjectListCell::rowHeight);
  // The cell type is registered before the data source is set, so that cellForRow can dequeue it
  // from the first request on.
  _table->registerCell(cellId, [] { return new ObjectListCell; });
  _table->setDataSource(this);
  _table->setDelegate(this);
  // The model is shared and can outlive this view, so its callback holds a QPointer, which turns
  // null once the view is destroyed.
  _model->reloadList = [view = QPointer<ObjectsListView>(this)] {
    if (view) view->reloadData();
  };
}

// Unhooks the view from the model and the table, both of which hold a way back to it. The table
// pointer is tested because the table may have been destroyed first, which leaves the QPointer
// null.
ObjectsListView::~ObjectsListView() {
  _model->reloadList = nullptr;
  if (_table) {
    _table->setDataSource(nullptr);
    _table->setDelegate(nullptr);
  }
}

void ObjectsListView::setDelegate(std::weak_ptr<ListElementSignalDelegate> delegate) {
  _model->delegate = std::move(delegate);
}

// The model keeps its own copies of these two, so a change made on the view reaches it only
// through this call.
void ObjectsListView::syncModelFilter() {
  _model->filter = filter;
  _model->selectionManager = selectionManager;
}

void ObjectsListView::reloadData() {
  syncModelFilter();
  _model->reload();
  // The drawn selection is dropped before the table rebuilds its rows; willDisplayCell then adds
  // back the ids that the model holds as selected.
  _shownSelected.clear();
  _table->reloadData();
}

QSet<QString> ObjectsListView::shownObjectIds() const {
  const auto& ids = _model->objectIds();
  return QSet<QString>(ids.begin(), ids.end());
}

// Entering and leaving the mode run the same steps. The sync comes first so that the selection
// being cleared is the one the screen uses now.
void ObjectsListView::setMultiSelectionMode(bool enabled) {
  syncModelFilter();
  _model->clearSelection();
  _table->setEditing(enabled);
  _shownSelected.clear();
  // Only rows in sight have a cell to redraw; the others get their state from willDisplayCell when
  // they appear.
  for (const IndexPath& row : _table->visibleRows()) {
    if (auto* cell = _table->cellForRow(row)) cell->setSelected(false);
  }
}

bool ObjectsListView::isMultipleSelectionEnabled() const { return _table->isEditing(); }

int ObjectsListView::numberOfRows(TableView& /*table*/, int /*section*/) const { return _model->rowCount(); }

TableViewCell* ObjectsListView::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = dynamic_cast<ObjectListCell*>(table.dequeueReusableCell(cellId, indexPath));
  // The table still gets a cell, a blank one, when the dequeued cell is missing or of another
  // type.
  if (!cell) return new TableViewCell;
  cell->setObjectData(_model->objectAt(indexPath.row));
  cell->setDelegate(_model);
  return cell;
}

// Sets the state in both directions, because a reused cell may still carry the selection of the
// row it showed before.
void ObjectsListView::willDisplayCell(TableView& /*table*/, TableViewCell& cell, const IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= _model->rowCount()) return;
  // A row that comes into sight shows its id's selection.
  const QString objectId = _model->objectIds()[indexPath.row];
  if (_model->isRowSelected(indexPath.row)) _shownSelected.insert(objectId);
  cell.setSelected(_shownSelected.contains(objectId));
}

// Updates the drawn selection first and then tells the model. With A and B drawn selected, a tap
// on A in selection mode clears A alone; outside it, the same tap clears both. A tap on an
// unselected C adds C in selection mode, and outside it replaces A and B.
void ObjectsListView::didSelectRow(TableView& table, const IndexPath& indexPath) {
  syncModelFilter();
  // The table keeps one selected row of its own; the rows drawn selected are this list's.
  table.selectRow(std::nullopt);
  if (indexPath.row < 0 || indexPath.row >= _model->rowCount()) return;
  const QString objectId = _model->objectIds()[indexPath.row];
  const bool editing = table.isEditing();
  if (_shownSelected.contains(objectId)) {
    // A tap on a row drawn selected deselects it, outside selection mode together with every other row.
    if (!editing) {
      // The loop walks a copy, since showSelection removes ids from the set itself.
      for (const QString& shown : QSet<QString>(_shownSelected)) showSelection(shown, false);
    }
    showSelection(objectId, false);
    _model->deselectRow(indexPath.row, editing);
    return;
  }
  if (!editing) {
    for (const QString& shown : QSet<QString>(_shownSelected)) showSelection(shown, false);
  }
  showSelection(objectId, true);
  // The row is drawn selected before the model is asked; when selectRow returns false, the
  // highlight is taken back.
  if (!_model->selectRow(indexPath.row, editing)) showSelection(objectId, false);
}

// Records the state by id and redraws the matching cell if it is in sight. For a row out of sight
// the record alone is enough, as willDisplayCell reads it later.
void ObjectsListView::showSelection(const QString& objectId, bool selected) {
  if (selected)
    _shownSelected.insert(objectId);
  else
    _shownSelected.remove(objectId);
  const auto& ids = _model->objectIds();
  for (const IndexPath& row : _table->visibleRows()) {
    // The table's visible rows can be out of step with the model's ids until the table reloads,
    // hence the bounds check before indexing.
    if (row.row < ids.size() && ids[row.row] == objectId) {
      if (auto* cell = _table->cellForRow(row)) cell->setSelected(selected);
    }
  }
}

bool ObjectsListView::isRowShownSelected(int row) const {
  return row >= 0 && row < _model->rowCount() && _shownSelected.contains(_model->objectIds()[row]);
}

std::vector<TableRowAction> ObjectsListView::leadingActions(TableView& /*table*/, const IndexPath& indexPath) {
  syncModelFilter();
  return rowActions(_model->leadingActions(indexPath.row), indexPath.row);
}

std::vector<TableRowAction> ObjectsListView::trailingActions(TableView& /*table*/, const IndexPath& indexPath) {
  syncModelFilter();
  return rowActions(_model->trailingActions(indexPath.row), indexPath.row);
}

std::optional<QString> ObjectsListView::rowIdentifier(TableView& /*table*/, const IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= _model->rowCount()) return std::nullopt;
  return _model->objectIds()[indexPath.row];
}

std::vector<TableRowAction> ObjectsListView::rowActions(const std::vector<ObjectsListModel::SwipeAction>& actions,
                                                        int row) {
  std::vector<TableRowAction> rowActions;
  // With no actions the function returns before the row is used as an index.
  if (actions.empty()) return rowActions;
  const QString objectId = _model->objectIds()[row];
  for (const auto action : actions) {
    const auto look = ObjectsListModel::look(action);
    TableRowAction rowAction;
    if (!look.titleKey.isEmpty()) rowAction.title = localizedString(look.titleKey, QStringLiteral("ObjectDataView"));
    if (!look.imageName.isEmpty()) rowAction.image = AssetCatalog::shared()->image(look.imageName);
    rowAction.style = look.style == ObjectsListModel::SwipeStyle::destructive ? TableRowAction::Style::destructive
                                                                             : TableRowAction::Style::normal;
    // A default QColor is invalid, which stands for no background of its own.
    rowAction.background = look.background.value_or(QColor());
    const std::weak_ptr<ObjectsListModel> model = _model;
    // The handler ignores the index path it is given and uses the captured id, since rows may have
    // moved by then. It holds the model weakly, so an action kept by the table doesn't keep the
    // model alive.
    rowAction.handler = [model, action, objectId](const IndexPath&) {
      if (const auto list = model.lock()) list->perform(action, objectId, [](bool) {});
    };
    rowActions.push_back(std::move(rowAction));
  }
  return rowActions;
}
