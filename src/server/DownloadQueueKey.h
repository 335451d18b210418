#pragma once

#include "core/PriorityQueue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// What one download queue entry fetches; see DownloadsManager for the request of each kind and the strings
// its entry carries.
enum class DownloadEntryType { object, avatarFile, sightFile, soundtrackFile, textFile, userGroup, user, publicId };

struct DownloadQueueKey {
  DownloadEntryType type;
  QString id;

  bool operator==(const DownloadQueueKey& other) const = default;
};

struct DownloadQueueKeyHash {
  std::size_t operator()(const DownloadQueueKey& key) const {
    return qHashMulti(0, static_cast<int>(key.type), key.id);
  }
};

// Keys with the strings their request needs, smallest priority value first.
using DownloadQueue = PriorityQueue<DownloadQueueKey, QStringList, DownloadQueueKeyHash>;

// Entries at or above this value are background work and do not count for the progress of the downloads.
inline constexpr double downloadProgressBound = 100.0;

// How much an entry below the bound counts for the progress, in tenths, so that sums kept over many changes stay exact.
inline int downloadProgressTenths(DownloadEntryType type) {
  switch (type) {
    case DownloadEntryType::object:
    case DownloadEntryType::user:
    case DownloadEntryType::publicId:
      return 10;
    case DownloadEntryType::avatarFile:
      return 100;
    case DownloadEntryType::sightFile:
      return 50;
    case DownloadEntryType::soundtrackFile:
      return 20;
    case DownloadEntryType::textFile:
      return 1;
    case DownloadEntryType::userGroup:
      return 2;
  }
  return 10;
}
