#pragma once

#include "platform/ui/IndexPath.h"

class ReusableView;
class TableView;
class TableViewCell;

// What a table shows. Cells, headers and footers are dequeued from the table by reuse identifier, so only
// the visible rows ever have widgets.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;

  virtual int numberOfSections(TableView& /*table*/) const { return 1; }
  virtual int numberOfRows(TableView& table, int section) const = 0;
  virtual TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) = 0;

  // A section shows a header (footer) only when it says so; the view is then asked for when it comes
  // into sight.
  virtual bool hasHeader(TableView& /*table*/, int /*section*/) const { return false; }
  virtual ReusableView* viewForHeader(TableView& /*table*/, int /*section*/) { return nullptr; }
  virtual bool hasFooter(TableView& /*table*/, int /*section*/) const { return false; }
  virtual ReusableView* viewForFooter(TableView& /*table*/, int /*section*/) { return nullptr; }

  // Reordering: rows that may be dragged, and the move the user made (the data must follow it).
  virtual bool canMoveRow(TableView& /*table*/, const IndexPath& /*indexPath*/) const { return false; }
  virtual void moveRow(TableView& /*table*/, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
};
