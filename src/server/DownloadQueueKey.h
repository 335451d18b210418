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
