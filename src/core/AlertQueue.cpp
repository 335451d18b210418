#include "core/AlertQueue.h"

#include "platform/app/MainQueue.h"

#include <chrono>

namespace {
// How long a queue waits before it tries again to show an alert that could not be shown.
constexpr std::chrono::milliseconds retryDelay{500};
}  // namespace

AlertQueue& AlertQueue::sequenced() {
  static AlertQueue queue;
  return queue;
}

AlertQueue& AlertQueue::custom() {
  static AlertQueue queue;
  return queue;
}

void AlertQueue::enqueue(const QString& id, const Builder& builder) {
  // The queue belongs to the main thread; callers elsewhere are handed over rather than racing it.
  if (!MainQueue::isMainThread()) {
    MainQueue::async([this, id, builder] { enqueue(id, builder); });
    return;
  }
  if (!_pendingIds.contains(id)) {
    auto alert = builder();
    _pendingIds.insert(id);
    _queue.push_front(Entry{std::move(alert), id});
  }
  scheduleNext();
}

void AlertQueue::scheduleNext() {
  MainQueue::async([this] { presentNext(); });
}

void AlertQueue::presentNext() {
  if (_currentId || _queue.empty()) return;
  Entry entry = std::move(_queue.back());
  _queue.pop_back();
  _currentId = entry.id;
  _currentAlert = entry.alert;
  if (entry.alert && entry.alert->present()) return;
  // Not shown: the alert keeps its place, and the queue is not left waiting for a disappearance that
  // would never come.
  _currentId.reset();
  _currentAlert.reset();
  _queue.push_back(std::move(entry));
  retryLater();
}

void AlertQueue::alertDidDisappear() {
  if (_currentId) _pendingIds.remove(*_currentId);
  _currentId.reset();
  _currentAlert.reset();
  scheduleNext();
}

void AlertQueue::clear() {
  _pendingIds.clear();
  _queue.clear();
  _currentId.reset();
  _currentAlert.reset();
}

void AlertQueue::retryLater() {
  if (_retryScheduled) return;
  _retryScheduled = true;
  MainQueue::asyncAfter(retryDelay, [this] {
    _retryScheduled = false;
    presentNext();
  });
}

void enqueueSequencedAlert(const QString& id, const AlertQueue::Builder& builder) {
  AlertQueue::sequenced().enqueue(id, builder);
}

void enqueueCustomAlert(const QString& id, const AlertQueue::Builder& builder) {
  AlertQueue::custom().enqueue(id, builder);
}

void scheduleNextSequencedAlert() { AlertQueue::sequenced().scheduleNext(); }

void scheduleNextCustomAlert() { AlertQueue::custom().scheduleNext(); }

void presentNextSequencedAlert() { AlertQueue::sequenced().presentNext(); }

void presentNextCustomAlert() { AlertQueue::custom().presentNext(); }

void sequencedAlertDidDisappear() { AlertQueue::sequenced().alertDidDisappear(); }

void customAlertDidDisappear() {
  AlertQueue::custom().alertDidDisappear();
  AlertQueue::sequenced().scheduleNext();
}
