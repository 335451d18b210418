#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The tiles kept on disk below one folder, one file a tile. It stays within a bound: a tile unused for long goes
// whatever the room, and beyond the bound the tiles least recently used go first. A tile's file time tells when it
// was last used, since reading a tile touches it.
namespace MapTileCache {

inline constexpr qint64 defaultLimitBytes = qint64(200) * 1024 * 1024;
inline constexpr int unusedDays = 30;

struct Pruning {
  int removed = 0;
  qint64 bytesKept = 0;
};

// The tile's bytes, its file marked as used now; none for a file that cannot be read.
std::optional<QByteArray> read(const QString& path);
// Drops what lies beyond the bounds, down to nine tenths of the limit so that the next pruning is not due at once.
// Only regular files are looked at; a link is neither followed nor counted. Runs on any thread.
Pruning prune(const QString& folder, qint64 limitBytes, const QDateTime& now);
// Prunes on a worker thread of its own, one pruning after the other.
void pruneLater(const QString& folder, qint64 limitBytes);

}  // namespace MapTileCache
