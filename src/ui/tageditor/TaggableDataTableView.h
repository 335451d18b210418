#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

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

  // A field is known by its section and its tag: two sections may edit the same tag (the description and the
  // per-language row "independent").
  struct Field {
    TaggableDataTableDataSource::TableSection section;
    std::optional<QString> tagId;
  };
  // A reload while the user types in a row gives the same field the focus back.
  void reloadKeepingFocus();
  std::optional<Field> focusedField() const;

  std::shared_ptr<TaggableDataTableDataSource> _source;
  // The sections of the rows on screen: the data source describes them only until its next rebuild.
  std::vector<TaggableDataTableDataSource::TableSection> _shownSections;
};
