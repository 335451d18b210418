/*
 * Collects the keys of changed stores and runs their save steps from one single-shot timer. A
 * change comes in through noteChange, from a store or a watched observable, and moves to the main
 * thread; storeChanged records the key and arms the timer, and timerFired either waits longer or
 * calls saveChanges. The members have no lock, so the other methods belong on the main thread.
 */
#include "core/AutoSave.h"

#include "core/FileStore.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"

#include <algorithm>

namespace {

const QString watcherId = QStringLiteral("AutoSave");

}  // namespace

// Knows only its key and reports through the static noteChange, so it holds no pointer to the
// AutoSave and may be told of changes on any thread.
class AutoSave::Watcher : public Observer {
 public:
  explicit Watcher(QString key) : _key(std::move(key)) {}
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { noteChange(_key); }

 private:
  QString _key;
};

std::shared_ptr<AutoSave> AutoSave::shared() {
  return SharedInstance<AutoSave>::get([] { return std::make_shared<AutoSave>(); });
}

void AutoSave::noteChange(const QString& key) {
  if (!MainQueue::isMainThread()) {
    MainQueue::async([key] { noteChange(key); });
    return;
  }
  shared()->storeChanged(key);
}

AutoSave::AutoSave() {
  _timer.setSingleShot(true);
  QObject::connect(&_timer, &QTimer::timeout, [this] { timerFired(); });
}

void AutoSave::addStep(const QString& key, Step step) {
  const auto held = findStep(key);
  if (held != _steps.end()) {
    held->second = std::move(step);
    return;
  }
  _steps.emplace_back(key, std::move(step));
}

// Stores change in bursts (a download, typing): the timer is armed once per burst, and each change only notes when
// it came, which keeps a change cheap for the many objects a launch or a download touches.
void AutoSave::storeChanged(const QString& key) {
  if (findStep(key) == _steps.end()) return;
  _changedKeys.insert(key);
  _sinceLastChange.start();
  if (_timer.isActive()) return;
  _sinceFirstChange.start();
  _timer.start(quietTime);
}

std::vector<std::pair<QString, AutoSave::Step>>::iterator AutoSave::findStep(const QString& key) {
  return std::find_if(_steps.begin(), _steps.end(), [&key](const auto& entry) { return entry.first == key; });
}

void AutoSave::timerFired() {
  const auto sinceLast = std::chrono::milliseconds(_sinceLastChange.elapsed());
  const auto sinceFirst = std::chrono::milliseconds(_sinceFirstChange.elapsed());
  if (sinceLast < quietTime && sinceFirst < longestWait) {
    // Waits for whichever limit comes first. With changes at 0 and 1500 ms, the timer fires at
    // 2000 ms, finds 500 ms of quiet and waits min(1500, 3000) more, so the save runs at 3500 ms.
    // Under steady changes it runs at about 5000 ms.
    _timer.start(std::min(quietTime - sinceLast, longestWait - sinceFirst));
    return;
  }
  saveChanges();
}

void AutoSave::watch(const std::shared_ptr<Observable>& observable, const QString& key) {
  // One watcher per key, made at first use, serves all observables watched under that key.
  auto& watcher = _watchers[key];
  if (!watcher) watcher = std::make_shared<Watcher>(key);
  observable->addObserver(watcherId, watcher);
}

void AutoSave::saveChanges() {
  _timer.stop();
  // The keys are taken out before the steps run, so a change that a step causes is recorded anew
  // and arms the timer again.
  const auto changed = std::exchange(_changedKeys, {});
  // A step may add or replace steps; it runs from a copy.
  const auto steps = _steps;
  for (const auto& [key, step] : steps) {
    if (changed.contains(key)) step();
  }
}

void AutoSave::saveAll() {
  _timer.stop();
  _changedKeys.clear();
  const auto steps = _steps;
  for (const auto& [key, step] : steps) step();
  // The wait has to follow the steps, so that it covers the writes they have just handed over.
  FileStore::waitForBackgroundWrites();
}
