#include "platform/map/MapTileCache.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

bool isLink(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

void setAside(const QString& path) {
  // The map's thread, the decoding and the pruning may come upon the same link: one sets it aside, and the others
  // find it gone, or a folder of the cache in its place, rather than remove what the first set aside.
  static std::mutex settingAside;
  const std::lock_guard lock(settingAside);
  if (!isLink(path)) return;
  const QString aside = path + QStringLiteral(".damaged");
  QFile::remove(aside);
  // QFile would not rename a link that leads nowhere: to it, such a file does not exist.
  const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
  if (!moved && !isLink(path)) return;
  Log::print(QStringLiteral("Map tile cache link ") + Log::outside(path) +
             (moved ? QStringLiteral(" (a symbolic link) kept as ") + Log::outside(QFileInfo(aside).fileName())
                    : QStringLiteral(" (a symbolic link) could not be set aside")));
}

// The folder and each path below it on the way to the path, the path last.
QStringList wayTo(const QString& folder, const QString& path) {
  QStringList way{folder};
  for (const QString& step : QDir(folder).relativeFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts))
    way.append(way.last() + QLatin1Char('/') + step);
  return way;
}

// Answers whether the way is clear of links now.
bool setAsideLinksOnTheWay(const QString& folder, const QString& path) {
  bool clear = true;
  for (const QString& step : wayTo(folder, path)) {
    if (!isLink(step)) continue;
    setAside(step);
    clear = clear && !isLink(step);
  }
  return clear;
}

// The regular files below the folder. The links met are set aside once the walk is done; one already set aside stays.
std::vector<CachedFile> cachedFiles(const QString& folder) {
  std::vector<CachedFile> files;
  QStringList links;
  QDirIterator found(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (found.hasNext()) {
    found.next();
    const QFileInfo info = found.fileInfo();
    if (info.isSymLink()) {
      if (!info.fileName().endsWith(QStringLiteral(".damaged"))) links.append(info.filePath());
    } else if (info.isFile()) {
      files.push_back({info.filePath(), info.size(), info.lastModified()});
    }
  }
  for (const QString& link : links) setAside(link);
  return files;
}

}  // namespace

bool holdsFile(const QString& folder, const QString& path) {
  return setAsideLinksOnTheWay(folder, path) && QFileInfo(path).isFile();
}

std::optional<QByteArray> read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  return bytes;
}

bool write(const QString& folder, const QString& path, const QByteArray& bytes) {
  // A link made on the way while the folders are made is set aside too, before the file goes there.
  const bool clear = setAsideLinksOnTheWay(folder, path) && QDir().mkpath(QFileInfo(path).path()) &&
                     setAsideLinksOnTheWay(folder, path);
  QSaveFile file(path);
  if (!clear || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Log::print(QStringLiteral("Map tile not cached: ") + Log::outside(path));
    return false;
  }
  return true;
}

Pruning prune(const QString& folder, qint64 limitBytes, const QDateTime& now) {
  if (isLink(folder)) {
    setAside(folder);
    return {};
  }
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
