/*
 * Links model items into a tree and carries changes towards the root. A change is first recorded
 * or announced on the item itself, then handed to its parent, which repeats the step. A change of
 * the master enters the same route through the observer callback. Paths are built by climbing the
 * parents and resolved by descending through the children.
 */
#include "core/HierarchicalObject.h"

void HierarchicalObject::setParent(const std::shared_ptr<HierarchicalObject>& parent) { _parent = parent; }

void HierarchicalObject::setMaster(const std::shared_ptr<HierarchicalObject>& master) {
  // Without this the former master would go on reporting its changes here under the same id.
  if (const auto previous = _master.lock()) previous->removeObserver(_masterObserverId);
  _master = master;
  // The item must already be owned by a shared_ptr here, so a constructor cannot set a master.
  if (master) master->addObserver(_masterObserverId, std::static_pointer_cast<Observer>(sharedHierarchical()));
}

void HierarchicalObject::markChanged(bool fromChild, bool isUserAction) {
  ObservableObject::markChanged(fromChild, isUserAction);
  if (const auto parent = _parent.lock()) {
    parent->noteChildChanged(*this);
    parent->markChanged(true, isUserAction);
  }
}

void HierarchicalObject::objectChanged(const std::shared_ptr<Observable>& /*observable*/, const QString& observerId,
                                       bool /*fromChild*/) {
  if (observerId == _masterObserverId) markChanged(true, true);
}

std::optional<QString> HierarchicalObject::childPathComponents(const HierarchicalObject& /*child*/) const {
  return std::nullopt;
}

std::shared_ptr<HierarchicalObject> HierarchicalObject::child(const QString& /*pathComponent*/) const {
  return nullptr;
}

std::optional<QStringList> HierarchicalObject::path(const HierarchicalObject& root) const {
  QStringList components;
  const HierarchicalObject* item = this;
  // Parent links are weak, so this keeps the current ancestor alive while the raw pointer refers
  // to it.
  std::shared_ptr<const HierarchicalObject> holder;
  while (item != &root) {
    auto parent = item->parent();
    if (!parent) return std::nullopt;
    const auto component = parent->childPathComponents(*item);
    if (!component) return std::nullopt;
    components.prepend(*component);
    holder = std::move(parent);
    item = holder.get();
  }
  return components;
}

std::shared_ptr<HierarchicalObject> HierarchicalObject::resolve(const QStringList& path) {
  auto item = sharedHierarchical();
  for (const auto& component : path) {
    item = item->child(component);
    if (!item) return nullptr;
  }
  return item;
}
