#pragma once

#include "core/Observable.h"

#include <functional>
#include <map>
#include <optional>

// Root of every model object that others watch. A change outside a change batch is announced at once;
// changes inside batches are recorded and announced once, when the outermost batch ends. Observers are
// always called on the main queue. Objects are owned by std::shared_ptr (a posted delivery keeps its
// object alive), and are changed from one thread at a time: the main thread.
class ObservableObject : public Observable, public std::enable_shared_from_this<ObservableObject> {
 public:
  struct ObserverInfo {
    std::weak_ptr<Observer> observer;
  };

  ~ObservableObject() override = default;
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;

  qint64 changeCounter() const override { return _changeCounter; }
  void addObserver(const QString& id, const std::shared_ptr<Observer>& observer) override;
  void removeObserver(const QString& id) override;

  const std::map<QString, ObserverInfo>& observers() const { return _observers; }
  qint64 blockCounter() const { return _blockCounter; }
  bool isUserAction() const { return _isUserAction; }
  std::optional<bool> pendingChangesFromChild() const { return _pendingChangesFromChild; }

  // The one entry point through which a model object announces a change of its own data (fromChild
  // false) or of a child's (fromChild true). Overrides first do what the base does.
  virtual void markChanged(bool fromChild, bool isUserAction);
  void notifyObservers(bool fromChild, bool isUserAction);
  // Runs the body at once inside a change batch of this object. markAsChanged records an own change
  // after the body, so that the batch notifies even when the body announced nothing.
  void performChanges(bool isUserAction, bool markAsChanged, const std::function<void()>& body);

 protected:
  ObservableObject() = default;

 private:
  void deliverNotifications(bool fromChild);

  qint64 _changeCounter = 0;
  std::map<QString, ObserverInfo> _observers;
  qint64 _blockCounter = 0;
  bool _isUserAction = false;
  std::optional<bool> _pendingChangesFromChild;
};
