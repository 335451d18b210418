#pragma once

#include "AuthoringObjects.h"
#include "core/FileStore.h"
#include "model/MediaEntryData.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

// Picture files as objects hold them, and the measures the benchmarks of pictures on screen share.
namespace PictureFiles {

// A few different pictures of a camera of that size, as the guide stores them: objects take turns, so that every
// decode does the whole work of a picture of its size.
inline const std::vector<QByteArray>& cameraPictures(QSize size) {
  static std::map<std::pair<int, int>, std::vector<QByteArray>> made;
  auto& pictures = made[{size.width(), size.height()}];
  for (int seed = int(pictures.size()); seed < 4; ++seed)
    pictures.push_back(FileStore::jpegData(AuthoringObjects::cameraPicture(size, seed)));
  return pictures;
}

// Writes the picture under a new file id of its own and answers the id.
inline QString writePicture(const QByteArray& jpeg) {
  const QString fileId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  AuthoringObjects::writeOrFail(*MediaEntryData::avatarImageFileURL(fileId), jpeg);
  return fileId;
}

// What the process holds in memory now, and the most it ever held.
inline double residentMiB() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// Runs the event loop until the condition holds; answers the seconds it took, or a negative number after the limit.
inline double secondsUntil(const std::function<bool()>& condition, double limitSeconds = 120) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limitSeconds * 1000) return -1;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace PictureFiles
