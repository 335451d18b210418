/*
 * Stands in for the services with overrides that write their own name into a journal and do not
 * call the base class. A test can so compare the order in which loading, saving and stopping were
 * asked for. Entries may come from several threads, and one mutex guards adding, reading and
 * clearing.
 */
#pragma once

#include "app/AppServices.h"
#include "platform/app/MainQueue.h"

#include <QStringList>

#include <mutex>

// Writes down each step it is asked for, in one journal with the log lines printed meanwhile.
class RecordingAppServices : public AppServices {
 public:
  void record(const QString& entry) {
    std::lock_guard lock(_mutex);
    _journal.append(entry);
  }
  QStringList journal() const {
    // Hands out a copy taken under the lock, so the caller can go through it while other threads
    // record.
    std::lock_guard lock(_mutex);
    return _journal;
  }
  void clear() {
    std::lock_guard lock(_mutex);
    _journal.clear();
  }

  void loadSettings() override { record("loadSettings"); }
  void loadLocalWorld() override { record("loadLocalWorld"); }
  void loadServerWorld() override { record("loadServerWorld"); }
  void linkWorlds() override { record("linkWorlds"); }
  void loadServerLinkData() override { record("loadServerLinkData"); }
  void saveGroupCache() override { record("saveGroupCache"); }
  void saveObjects() override { record("saveObjects"); }
  void saveSettings() override { record("saveSettings"); }
  void stopCamera() override { record("stopCamera"); }
  void stopAudio() override { record("stopAudio"); }
  void sendAppStopped() override { record("sendAppStopped"); }
  void saveServerLinkData() override { record("saveServerLinkData"); }
  void refreshActivators() override {
    // The thread is asked for here, while still in the caller's context.
    record(MainQueue::isMainThread() ? "refreshActivators on the main thread" : "refreshActivators elsewhere");
  }

 private:
  mutable std::mutex _mutex;
  QStringList _journal;
};
