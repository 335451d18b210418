#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

// Delegates of one interface, registered under ids and held weakly, so that a service can report to
// several screens at once without keeping them alive. Dead entries are dropped by the next invoke.
// Not locked: the owner uses it from one thread.
template <class T>
class DelegatorSet {
 public:
  struct FuncWrapper {
    std::weak_ptr<T> delegate;
  };

  // Null when nothing live is registered under the id.
  std::shared_ptr<T> delegate(const QString& id) const {
    const auto found = _delegates.find(id);
    return found == _delegates.end() ? nullptr : found->second.delegate.lock();
  }

  // Replaces the id's registration; null removes it.
  void setDelegate(const QString& id, const std::shared_ptr<T>& delegate) {
    if (delegate)
      _delegates[id] = FuncWrapper{delegate};
    else
      _delegates.erase(id);
  }

  // Runs the body for every delegate registered when the call began, in no promised order.
  void invoke(const std::function<void(T&)>& body) {
    const auto snapshot = _delegates;
    for (const auto& [id, wrapper] : snapshot) {
      if (const auto live = wrapper.delegate.lock())
        body(*live);
      else
        removeIfDead(id);
    }
  }

  void removeAll() { _delegates.clear(); }

  const std::map<QString, FuncWrapper>& delegates() const { return _delegates; }

 private:
  // The body may have registered a live delegate under the id meanwhile; that one stays.
  void removeIfDead(const QString& id) {
    const auto found = _delegates.find(id);
    if (found != _delegates.end() && found->second.delegate.expired()) _delegates.erase(found);
  }

  std::map<QString, FuncWrapper> _delegates;
};
