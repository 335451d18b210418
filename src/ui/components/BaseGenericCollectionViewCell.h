#pragma once

#include "ui/components/BaseCollectionViewCell.h"

#include <memory>

// An item of a collection bound to a view-model type and a delegate type.
template <class ViewModel, class Delegate>
class BaseGenericCollectionViewCell : public BaseCollectionViewCell {
 public:
  using ViewModelType = ViewModel;
  using DelegateType = Delegate;

  explicit BaseGenericCollectionViewCell(QWidget* parent = nullptr) : BaseCollectionViewCell(parent) {}

  std::shared_ptr<Delegate> delegate() const { return _delegate.lock(); }
  void setDelegate(std::weak_ptr<Delegate> delegate) { _delegate = std::move(delegate); }

  virtual void configure(const ViewModel& /*viewModel*/) {}

 private:
  std::weak_ptr<Delegate> _delegate;
};
