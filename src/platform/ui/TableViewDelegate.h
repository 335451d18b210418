#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableRowAction.h"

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
  // The actions a swipe to the right reveals, the first one nearest the row's leading edge.
  virtual std::vector<TableRowAction> leadingActions(TableView& /*table*/, const IndexPath& /*indexPath*/) {
    return {};
  }
};
