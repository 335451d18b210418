#include "core/ObservableObject.h"

#include "platform/app/MainQueue.h"

void ObservableObject::addObserver(const QString& id, const std::shared_ptr<Observer>& observer) {
  _observers[id] = ObserverInfo{observer};
}

void ObservableObject::removeObserver(const QString& id) { _observers.erase(id); }

void ObservableObject::markChanged(bool fromChild, bool isUserAction) {
  if (_blockCounter < 1) {
    notifyObservers(fromChild, isUserAction);
    return;
  }
  // An own change wins over changes of children and is never turned back by a later child change.
  if (!_pendingChangesFromChild.has_value() || !fromChild) _pendingChangesFromChild = fromChild;
}

void ObservableObject::notifyObservers(bool fromChild, bool isUserAction) {
  ++_changeCounter;
  _isUserAction = _isUserAction || isUserAction;
  if (_blockCounter != 0 || _observers.empty()) return;
  MainQueue::async([self = shared_from_this(), fromChild] { self->deliverNotifications(fromChild); });
}

void ObservableObject::deliverNotifications(bool fromChild) {
  if (_blockCounter != 0) return;
  // Changes made by observers while they are told are only recorded.
  _blockCounter = 1;
  const auto observers = _observers;
  const auto self = std::static_pointer_cast<Observable>(shared_from_this());
  for (const auto& [id, info] : observers) {
    if (const auto observer = info.observer.lock()) observer->objectChanged(self, id, fromChild);
  }
  --_blockCounter;
}

void ObservableObject::performChanges(bool isUserAction, bool markAsChanged, const std::function<void()>& body) {
  ++_blockCounter;
  _isUserAction = _isUserAction || isUserAction;
  body();
  if (markAsChanged) _pendingChangesFromChild = false;
  if (--_blockCounter >= 1) return;
  if (_pendingChangesFromChild.has_value()) {
    const bool fromChild = *_pendingChangesFromChild;
    const bool userAction = _isUserAction;
    // What a batch recorded is announced once; the next batch starts from a clean record, so that a
    // batch in which nothing changed announces nothing and a later child change reads as one.
    _pendingChangesFromChild.reset();
    notifyObservers(fromChild, userAction);
    _isUserAction = false;
  }
  _blockCounter = 0;
}
