#pragma once

#include "ui/preview/PreviewSectionCellBase.h"

#include <memory>

class ParentObjectDataSource;
class TableView;

// The parents of the presented object, the nearest first, as rows that focus the parent picked. The rows are
// made when a section is bound; a later change of the language shows with the next build of the preview.
class ParentObjectCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  explicit ParentObjectCell(QWidget* parent = nullptr);
  ~ParentObjectCell() override;

  void updateParents();

  ParentObjectDataSource* datasource() const { return _datasource.get(); }
  TableView& tableView() const { return *_tableView; }

 protected:
  void initializeCell() override;
  void setUpSubviews() override;
  void setupCell() override { updateParents(); }

 private:
  std::unique_ptr<ParentObjectDataSource> _datasource;
  TableView* _tableView;
};
