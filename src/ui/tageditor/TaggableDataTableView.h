#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QString>

#include <memory>
#include <optional>

class TaggableDataTableDataSource;

// The tag table on screen: it shows the rows its data source decides and passes taps and edits back to it.
// Rows that may not be edited are dimmed and take no input.
class TaggableDataTableView : public TableView, private TableViewDataSource, private TableViewDelegate {
  Q_OBJECT

 public:
  explicit TaggableDataTableView(std::shared_ptr<TaggableDataTableDataSource> dataSource, QWidget* parent = nullptr);

  const std::shared_ptr<TaggableDataTableDataSource>& taggableDataSource() const { return _source; }
  using TableView::cellForRow;
  using TableView::numberOfRows;
  using TableView::numberOfSections;

 private:
  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool hasHeader(TableView& table, int section) const override;
  ReusableView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

  // A reload while the user types in a row gives the field of the same tag the focus back.
  void reloadKeepingFocus();
  std::optional<QString> focusedFieldTag() const;

  std::shared_ptr<TaggableDataTableDataSource> _source;
};
