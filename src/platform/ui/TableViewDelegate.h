#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableRowAction.h"

#include <vector>

class TableView;

// What a table reports and asks beyond its content.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;

  virtual void didSelectRow(TableView& /*table*/, const IndexPath& /*indexPath*/) {}
  // The actions of a row, the first one nearest the row's trailing edge.
  virtual std::vector<TableRowAction> trailingActions(TableView& /*table*/, const IndexPath& /*indexPath*/) {
    return {};
  }
  // The actions at the row's leading edge, the first one nearest that edge.
  virtual std::vector<TableRowAction> leadingActions(TableView& /*table*/, const IndexPath& /*indexPath*/) {
    return {};
  }
};
