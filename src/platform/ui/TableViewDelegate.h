#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableRowAction.h"

#include <QString>

#include <optional>
#include <vector>

class TableView;
class TableViewCell;

// What a table reports and asks beyond its content.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;

  virtual void didSelectRow(TableView& /*table*/, const IndexPath& /*indexPath*/) {}
  // A row comes into sight with this cell, after the table showed its own selection on it.
  virtual void willDisplayCell(TableView& /*table*/, TableViewCell& /*cell*/, const IndexPath& /*indexPath*/) {}
  // The actions of a row, the first one nearest the row's trailing edge.
  virtual std::vector<TableRowAction> trailingActions(TableView& /*table*/, const IndexPath& /*indexPath*/) {
    return {};
  }
  // The actions at the row's leading edge, the first one nearest that edge.
  virtual std::vector<TableRowAction> leadingActions(TableView& /*table*/, const IndexPath& /*indexPath*/) {
    return {};
  }
  // What the row shows, so that a menu opened on it follows it when the table reloads: the menu stays while a row
  // names the same, and its actions are handed that row. Without a name a reload closes the menu.
  virtual std::optional<QString> rowIdentifier(TableView& /*table*/, const IndexPath& /*indexPath*/) {
    return std::nullopt;
  }
};
