#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A disk of a given size for one test, which the test can fill to the last byte: a tmpfs that a helper process mounts
// in a mount namespace of its own (unshare), reached through that process's view of the file system. Machines that
// let no process make a namespace of its own have none.
class SmallDisk {
 public:
  explicit SmallDisk(qint64 bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool isMounted() const { return !_path.isEmpty(); }
  // The disk's root folder, for this process.
  const QString& path() const { return _path; }
  // Fills what room is left with a file of that name; answers the bytes it holds.
  qint64 fill(const QString& name) const;
  QString errorOutput();

 private:
  QTemporaryDir _mountPoint;
  QProcess _helper;
  QString _path;
};
