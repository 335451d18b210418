#pragma once

#include "core/ObservableObject.h"

#include <QStringList>

// A model item in a tree (world > object > media container > entry), with a master it falls back to:
// a local item's server counterpart. A change bubbles up through the parents, and a change of the
// master counts as a change of the item.
class HierarchicalObject : public ObservableObject, public Observer {
 public:
  std::shared_ptr<HierarchicalObject> parent() const { return _parent.lock(); }
  virtual void setParent(const std::shared_ptr<HierarchicalObject>& parent);
  std::shared_ptr<HierarchicalObject> master() const { return _master.lock(); }
  // Keeps the observer registration on the master in step with the link.
  virtual void setMaster(const std::shared_ptr<HierarchicalObject>& master);

  void markChanged(bool fromChild, bool isUserAction) override;
  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                     bool fromChild) override;

  // The path component under which this item names a direct child, and the child a component names.
  virtual std::optional<QString> childPathComponents(const HierarchicalObject& child) const;
  virtual std::shared_ptr<HierarchicalObject> child(const QString& pathComponent) const;

  // The components that lead from the root down to this item; absent when a parent cannot name its
  // child or the chain of parents ends before the root. The root's own path is empty.
  std::optional<QStringList> path(const HierarchicalObject& root) const;
  // The item that a path names below this one, if any.
  std::shared_ptr<HierarchicalObject> resolve(const QStringList& path);

 protected:
  HierarchicalObject() = default;

  // Told before a change of the child bubbles on as this item's own change from a child.
  virtual void noteChildChanged(const HierarchicalObject& /*child*/) {}

  std::shared_ptr<HierarchicalObject> sharedHierarchical() {
    return std::static_pointer_cast<HierarchicalObject>(shared_from_this());
  }

 private:
  std::weak_ptr<HierarchicalObject> _parent;
  std::weak_ptr<HierarchicalObject> _master;
  const QString _masterObserverId = QStringLiteral("Master");
};
