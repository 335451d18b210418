#include "platform/map/MapTileCache.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace MapTileCache {

namespace {

struct CachedFile {
  QString path;
  qint64 size = 0;
  QDateTime used;
};

OperationQueue& pruning() {
  static const auto queue = OperationQueue::create();
  return *queue;
}

std::vector<CachedFile> cachedFiles(const QString& folder) {
  std::vector<CachedFile> files;
  QDirIterator found(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (found.hasNext()) {
    found.next();
    const QFileInfo info = found.fileInfo();
    files.push_back({info.filePath(), info.size(), info.lastModified()});
  }
  return files;
}

}  // namespace

std::optional<QByteArray> read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  return bytes;
}

Pruning prune(const QString& folder, qint64 limitBytes, const QDateTime& now) {
  std::vector<CachedFile> files = cachedFiles(folder);
  std::sort(files.begin(), files.end(), [](const CachedFile& a, const CachedFile& b) { return a.used < b.used; });
  qint64 total = 0;
  for (const CachedFile& file : files) total += file.size;
  const QDateTime unusedSince = now.addDays(-unusedDays);
  const qint64 target = limitBytes - limitBytes / 10;
  const bool overLimit = total > limitBytes;
  Pruning result;
  // Oldest first: once a file is neither stale nor needed for room, none after it is.
  for (const CachedFile& file : files) {
    if (file.used >= unusedSince && !(overLimit && total > target)) break;
    if (!QFile::remove(file.path)) continue;
    total -= file.size;
    ++result.removed;
  }
  result.bytesKept = total;
  if (result.removed > 0)
    Log::print(QStringLiteral("Map tile cache pruned: %1 tiles removed, %2 bytes kept").arg(result.removed).arg(total));
  return result;
}

void pruneLater(const QString& folder, qint64 limitBytes) {
  pruning().addOperations(
      {BlockOperation::create([folder, limitBytes] { prune(folder, limitBytes, QDateTime::currentDateTimeUtc()); })});
}

}  // namespace MapTileCache
