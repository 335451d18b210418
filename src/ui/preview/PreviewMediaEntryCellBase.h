#pragma once

#include "ui/preview/PreviewSectionCellBase.h"

#include <memory>

class TableView;
class TableViewDataSource;

// A preview row that lists several media entries or objects as the rows of an inner table, which takes the
// height of its rows so that the preview row grows with the list. The subclass supplies the table's data
// source.
class PreviewMediaEntryCellBase : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  explicit PreviewMediaEntryCellBase(QWidget* parent = nullptr);

  const std::shared_ptr<TableViewDataSource>& datasource() const { return _datasource; }
  void setDatasource(std::shared_ptr<TableViewDataSource> datasource) { _datasource = std::move(datasource); }
  TableView& tableView() const { return *_tableView; }

 protected:
  void setUpSubviews() override;

 private:
  std::shared_ptr<TableViewDataSource> _datasource;
  TableView* _tableView;
};
