#pragma once

#include "core/Observable.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Writes what changed soon after it changed, so that a crash, a kill or a power cut costs seconds, not the session.
// Each store adds its save step once, under a key of its own, and tells whenever its data changed (or has an
// observable watched, each of whose changes counts). Once the changes have settled, quietTime after the last one and
// never later than longestWait after the first, the steps of the stores that changed run, in the order the steps were
// added. The steps hand their files to the background writer, so that the main thread only gathers what changed; a
// file that relies on another being on disk first names it to the writer.
class AutoSave {
 public:
  using Step = std::function<void()>;

  static constexpr std::chrono::milliseconds quietTime{2000};
  static constexpr std::chrono::milliseconds longestWait{5000};

  static std::shared_ptr<AutoSave> shared();
  // The store of the key changed; from any thread. A key without a step is ignored.
  static void noteChange(const QString& key);

  AutoSave();
  AutoSave(const AutoSave&) = delete;
  AutoSave& operator=(const AutoSave&) = delete;

  // A step added again under its key keeps its place.
  void addStep(const QString& key, Step step);
  void storeChanged(const QString& key);
  // Every change the observable announces counts as a change of the key's store.
  void watch(const std::shared_ptr<Observable>& observable, const QString& key);
  // Runs at once the steps of the stores that changed (a download batch ended).
  void saveChanges();
  // Runs every step, whether its store changed or not, and returns once the files are on disk: entering the
  // background and quitting.
  void saveAll();
  bool hasChanges() const { return !_changedKeys.isEmpty(); }

 private:
  class Watcher;

  void timerFired();
  std::vector<std::pair<QString, Step>>::iterator findStep(const QString& key);

  std::vector<std::pair<QString, Step>> _steps;
  QSet<QString> _changedKeys;
  std::map<QString, std::shared_ptr<Watcher>> _watchers;
  QTimer _timer;
  QElapsedTimer _sinceFirstChange;
  QElapsedTimer _sinceLastChange;
};
