#pragma once

#include <QByteArray>
#include <QtGlobal>

struct DownloadFilterInfo;

// What a source queue of the download scheduler is made of besides the objects its list's answer names: the objects of
// both worlds, the groups, the entry's priority and filter with its masters, and the visitor's settings that rate
// objects against it. Two equal stamps make the same queue, so a queue is built anew only when its stamp changed, also
// across list runs, which make their entries anew.
class DownloadSourceStamp {
 public:
  static DownloadSourceStamp of(const DownloadFilterInfo& entry);

  bool operator==(const DownloadSourceStamp& other) const = default;

 private:
  // Worlds made anew (a relaunch) count from the start again.
  const void* _localWorld = nullptr;
  const void* _serverWorld = nullptr;
  // Every change of an object, an entry or an activator counts at its world.
  qint64 _localObjects = 0;
  qint64 _serverObjects = 0;
  qint64 _groups = 0;
  // Settings and filters are written without always telling their watchers: their values are compared.
  QByteArray _ratingInputs;
};
