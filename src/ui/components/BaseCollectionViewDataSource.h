#pragma once

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "ui/components/SmartCell.h"

#include <memory>
#include <optional>
#include <vector>

// Serves a collection from a two-level list of view models (sections of items). It registers its cell
// type, and becomes the collection's data source and delegate; the screen holds it, the collection does
// not. A view model is selected by calling its select().
template <class Cell, class ViewModel, class Delegate>
class BaseCollectionViewDataSource : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  using Items = std::vector<std::vector<ViewModel>>;

  BaseCollectionViewDataSource(CollectionView& collection, std::optional<Items> items,
                               std::weak_ptr<Delegate> cellDelegate)
      : _items(std::move(items)), _cellDelegate(std::move(cellDelegate)) {
    SmartCell::registerCell<Cell>(collection);
    collection.setDelegate(this);
    collection.setDataSource(this);
  }

  const std::optional<Items>& items() const { return _items; }
  void setCellDelegate(std::weak_ptr<Delegate> delegate) { _cellDelegate = std::move(delegate); }

  // Answers whether the items changed; an equal list leaves them untouched. The caller reloads.
  bool updateItems(Items items) {
    if (_items && *_items == items) return false;
    _items = std::move(items);
    return true;
  }

  // Without items the collection is empty.
  int numberOfSections(CollectionView& /*collection*/) const override {
    return _items ? static_cast<int>(_items->size()) : 0;
  }
  int numberOfItems(CollectionView& /*collection*/, int section) const override {
    const auto* list = sectionItems(section);
    return list ? static_cast<int>(list->size()) : 0;
  }
  CollectionViewCell* cellForItem(CollectionView& collection, const IndexPath& indexPath) override {
    Cell* cell = SmartCell::dequeueCell<Cell>(collection, indexPath);
    if (const ViewModel* viewModel = item(indexPath)) cell->configure(*viewModel);
    cell->setDelegate(_cellDelegate);
    return cell;
  }
  void didSelectItem(CollectionView& /*collection*/, const IndexPath& indexPath) override {
    if (const ViewModel* viewModel = item(indexPath)) viewModel->select();
  }

 protected:
  const ViewModel* item(const IndexPath& indexPath) const {
    const auto* list = sectionItems(indexPath.section);
    if (!list || indexPath.row < 0 || indexPath.row >= static_cast<int>(list->size())) return nullptr;
    return &(*list)[static_cast<size_t>(indexPath.row)];
  }

 private:
  const std::vector<ViewModel>* sectionItems(int section) const {
    if (!_items || section < 0 || section >= static_cast<int>(_items->size())) return nullptr;
    return &(*_items)[static_cast<size_t>(section)];
  }

  std::optional<Items> _items;
  std::weak_ptr<Delegate> _cellDelegate;
};
