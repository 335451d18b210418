#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The tiles kept on disk below one folder, one file a tile. It stays within a bound: a tile unused for long goes
// whatever the room, and beyond the bound the tiles least recently used go first. A tile's file time tells when it
// was last used, since reading a tile touches it. A symbolic link in the cache, in a folder's place or a tile's, would
// carry reads and writes outside it and beyond its bound: it is never followed, but renamed to "<name>.damaged" and
// logged, as the home's other links are.
namespace MapTileCache {

inline constexpr qint64 defaultLimitBytes = qint64(200) * 1024 * 1024;
inline constexpr int unusedDays = 30;

struct Pruning {
  int removed = 0;
  qint64 bytesKept = 0;
};

// Whether a tile's file is at the path below the folder, once the links on the way there are set aside.
bool holdsFile(const QString& folder, const QString& path);
// The tile's bytes, its file marked as used now; none for a file that cannot be read.
std::optional<QByteArray> read(const QString& path);
// Writes the tile's file at the path below the folder atomically, making the folders on the way, with the links there
// set aside first; logs and answers false when it could not. Runs on any thread.
bool write(const QString& folder, const QString& path, const QByteArray& bytes);
// Drops what lies beyond the bounds, down to nine tenths of the limit so that the next pruning is not due at once.
// Only regular files are counted; the links met are set aside. Runs on any thread.
Pruning prune(const QString& folder, qint64 limitBytes, const QDateTime& now);
// Prunes on a worker thread of its own, one pruning after the other.
void pruneLater(const QString& folder, qint64 limitBytes);

}  // namespace MapTileCache
