#pragma once

#include <QByteArray>
#include <QtGlobal>

struct DownloadFilterInfo;

// What a source queue of the download scheduler is made of besides the objects of the worlds and of its list's answer
// (whose changes the queue follows by itself): the groups, the entry's priority and filter with its masters, and the
// visitor's settings that rate objects against it. Under equal stamps the objects alone change the queue, so a queue is
// built anew only when its stamp changed, also across list runs, which make their entries anew.
class DownloadSourceStamp {
 public:
  static DownloadSourceStamp of(const DownloadFilterInfo& entry);

  bool operator==(const DownloadSourceStamp& other) const = default;

 private:
  // Groups made anew (a relaunch) count from the start again.
  const void* _groupStore = nullptr;
  qint64 _groups = 0;
  // Settings and filters are written without always telling their watchers: their values are compared.
  QByteArray _ratingInputs;
};
