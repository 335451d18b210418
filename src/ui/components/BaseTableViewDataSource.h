#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/components/SmartCell.h"

#include <memory>
#include <optional>
#include <vector>

// Serves a short list inside a cell: the first section of a two-level list of view models, one row each,
// in a table that sizes itself to its rows instead of scrolling. A row gets its index path, its view
// model and the delegate, in that order; a tap selects its view model.
template <class Cell, class ViewModel, class Delegate>
class BaseTableViewDataSource : public TableViewDataSource, public TableViewDelegate {
 public:
  using Items = std::vector<std::vector<ViewModel>>;

  BaseTableViewDataSource(TableView& table, std::optional<Items> items, std::weak_ptr<Delegate> cellDelegate)
      : _items(std::move(items)), _cellDelegate(std::move(cellDelegate)) {
    SmartCell::registerCell<Cell>(table);
    table.setSizesToContent(true);
    table.setDelegate(this);
    table.setDataSource(this);
  }

  const std::optional<Items>& items() const { return _items; }
  void setItems(std::optional<Items> items) { _items = std::move(items); }
  void setCellDelegate(std::weak_ptr<Delegate> delegate) { _cellDelegate = std::move(delegate); }

  int numberOfSections(TableView& /*table*/) const override { return 1; }
  // Without items, or with an empty list, there are no rows; sections after the first are never shown.
  int numberOfRows(TableView& /*table*/, int /*section*/) const override {
    return _items && !_items->empty() ? static_cast<int>(_items->front().size()) : 0;
  }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    Cell* cell = SmartCell::dequeueCell<Cell>(table, indexPath);
    cell->setIndexPath(indexPath);
    if (const ViewModel* viewModel = item(indexPath)) cell->configure(*viewModel);
    cell->setDelegate(_cellDelegate);
    return cell;
  }
  void didSelectRow(TableView& /*table*/, const IndexPath& indexPath) override {
    if (const ViewModel* viewModel = item(indexPath)) viewModel->select();
  }

 protected:
  const ViewModel* item(const IndexPath& indexPath) const {
    if (!_items || _items->empty() || indexPath.section != 0) return nullptr;
    const auto& rows = _items->front();
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<size_t>(indexPath.row)];
  }

 private:
  std::optional<Items> _items;
  std::weak_ptr<Delegate> _cellDelegate;
};
