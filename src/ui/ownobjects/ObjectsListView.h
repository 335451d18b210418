#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/ownobjects/ObjectsListModel.h"
#include "ui/settings/ObjectViewBase.h"

#include <QPointer>

#include <memory>

class FilteredObjectsManager;
class ObjectListCell;
class SelectionManager;
class TableView;

// The list tab of the own-objects screen: one row per own object that passes the screen's filter and has been
// opened on this device, the latest opened first. Outside selection mode a tap opens the object; in selection
// mode taps pick objects into the screen's selection, which the map tab shares. Rows offer their actions by
// swiping and in a context menu.
class ObjectsListView : public ObjectViewBase, public TableViewDataSource, public TableViewDelegate {
  Q_OBJECT

 public:
  static inline const QString cellId = QStringLiteral("cell");

  // The screen passes the shared filtered-objects manager and the process-wide selection of closed projects;
  // the flat list holds both and asks neither.
  ObjectsListView(std::shared_ptr<FilteredObjectsManager> filteredManager, std::shared_ptr<SelectionManager> closedProjects,
                  QWidget* parent = nullptr);
  ~ObjectsListView() override;

  // The own-objects screen: it edits, opens and clones what the rows ask for.
  void setDelegate(std::weak_ptr<ListElementSignalDelegate> delegate);
  // The relay the cells signal through.
  std::shared_ptr<ObjectsListModel> model() const { return _model; }
  TableView* table() const { return _table; }

  // Rebuilds the rows from the local world and the filter.
  void reloadData() override;
  QSet<QString> shownObjectIds() const override;
  // Selection mode: taps pick rows; entering and leaving it empties the selection.
  void setMultiSelectionMode(bool enabled) override;
  bool isMultipleSelectionEnabled() const;

  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;
  void willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath) override;
  std::vector<TableRowAction> leadingActions(TableView& table, const IndexPath& indexPath) override;
  std::vector<TableRowAction> trailingActions(TableView& table, const IndexPath& indexPath) override;
  std::optional<QString> rowIdentifier(TableView& table, const IndexPath& indexPath) override;

  // Whether the row is drawn selected now.
  bool isRowShownSelected(int row) const;

 private:
  // The actions act on the row's object wherever its row lies when they are chosen.
  std::vector<TableRowAction> rowActions(const std::vector<ObjectsListModel::SwipeAction>& actions, int row);
  void showSelection(const QString& objectId, bool selected);
  void syncModelFilter();

  std::shared_ptr<FilteredObjectsManager> _filteredManager;
  std::shared_ptr<SelectionManager> _closedProjects;
  std::shared_ptr<ObjectsListModel> _model = std::make_shared<ObjectsListModel>();
  QPointer<TableView> _table;
  // The rows drawn selected: a row shows its id's selection when it comes into sight, and a plain tap that
  // opens its object draws it unselected while its id stays selected.
  QSet<QString> _shownSelected;
};
