#pragma once

#include "platform/ui/IndexPath.h"
#include "ui/components/DequableTableViewCell.h"

#include <memory>
#include <optional>

// A row bound to a view-model type and a delegate type: the data source tells it which row it shows, hands
// it the view model and its delegate. A reused row keeps both until the data source sets them again.
template <class ViewModel, class Delegate>
class BaseGenericTableViewCell : public DequableTableViewCell {
 public:
  using ViewModelType = ViewModel;
  using DelegateType = Delegate;

  explicit BaseGenericTableViewCell(QWidget* parent = nullptr) : DequableTableViewCell(parent) {}

  const std::optional<IndexPath>& indexPath() const { return _indexPath; }
  void setIndexPath(std::optional<IndexPath> indexPath) { _indexPath = indexPath; }
  std::shared_ptr<Delegate> delegate() const { return _delegate.lock(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { _delegate = std::move(delegate); }

  // Fills the row's widgets from the view model.
  virtual void configure(const ViewModel& /*viewModel*/) {}

 private:
  std::optional<IndexPath> _indexPath;
  std::weak_ptr<Delegate> _delegate;
};
