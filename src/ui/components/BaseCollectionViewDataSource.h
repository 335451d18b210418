#pragma once

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "ui/components/SmartCell.h"

#include <algorithm>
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

  // What showItems changed: nothing, some items in place, or the shape of the list (its sections' lengths).
  enum class Change { none, inPlace, reshaped };

  // Takes the items and shows what changed: in a list of the same shape only the items that changed are shown anew,
  // so that a change of one object touches its own item alone.
  Change showItems(CollectionView& collection, Items items) {
    if (!_items || !sameShape(*_items, items)) {
      _items = std::move(items);
      collection.reloadData();
      return Change::reshaped;
    }
    std::vector<IndexPath> changed;
    for (size_t section = 0; section < items.size(); ++section) {
      for (size_t row = 0; row < items[section].size(); ++row) {
        if (!(items[section][row] == (*_items)[section][row]))
          changed.push_back({static_cast<int>(section), static_cast<int>(row)});
      }
    }
    // Unchanged items take the new handlers too.
    _items = std::move(items);
    collection.reloadItems(changed);
    return changed.empty() ? Change::none : Change::inPlace;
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
  static bool sameShape(const Items& a, const Items& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
             return x.size() == y.size();
           });
  }
  const std::vector<ViewModel>* sectionItems(int section) const {
    if (!_items || section < 0 || section >= static_cast<int>(_items->size())) return nullptr;
    return &(*_items)[static_cast<size_t>(section)];
  }

  std::optional<Items> _items;
  std::weak_ptr<Delegate> _cellDelegate;
};
