/*
 * Joins the table and its two callback roles in one object. The roles are inherited privately, so
 * outside code cannot call the overrides or pass the table off as a data source.
 */
#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <memory>

class GeneralFilterDataSource;

// A filter table on screen: it shows the rows its data source decides and hands taps and picks back to it.
class GeneralFilterTableView : public TableView, private TableViewDataSource, private TableViewDelegate {
  Q_OBJECT

 public:
  explicit GeneralFilterTableView(std::shared_ptr<GeneralFilterDataSource> dataSource, QWidget* parent = nullptr);

  // The using-declarations below bring back the base overloads that the private overrides of the
  // same name would otherwise hide.
  const std::shared_ptr<GeneralFilterDataSource>& filterDataSource() const { return _source; }
  using TableView::cellForRow;
  using TableView::numberOfRows;
  using TableView::numberOfSections;

 private:
  int numberOfSections(TableView& table) const override;
  int numberOfRows(TableView& table, int section) const override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  bool hasHeader(TableView& table, int section) const override;
  ReusableView* viewForHeader(TableView& table, int section) override;
  bool hasFooter(TableView& table, int section) const override;
  ReusableView* viewForFooter(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

  // Shared ownership: the table keeps the source alive, and it must not be null, since the
  // callbacks dereference it unchecked.
  std::shared_ptr<GeneralFilterDataSource> _source;
};
