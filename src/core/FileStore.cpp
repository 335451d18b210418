#include "core/FileStore.h"

#include "core/BackgroundFileWriter.h"
#include "platform/app/AppLifecycle.h"
#include "platform/app/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString shownName(const QString& path) { return Log::outside(QFileInfo(path).fileName()); }

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes the descriptor whichever way reading ends.
class Descriptor {
 public:
  explicit Descriptor(int fd) : _fd(fd) {}
  ~Descriptor() {
    if (_fd >= 0) ::close(_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return _fd; }
  // Hands the descriptor to whoever closes it from now on.
  void release() { _fd = -1; }

 private:
  int _fd;
};

std::atomic<int> extraSyncMilliseconds{0};

// Every sync goes through here, so that a test can make the disk as slow as users' disks are.
int syncToDisk(int (*syncCall)(int), int fd) {
  const int result = syncCall(fd);
  const int error = errno;
  if (const int extra = extraSyncMilliseconds.load()) std::this_thread::sleep_for(std::chrono::milliseconds(extra));
  errno = error;
  return result;
}

Descriptor openDirectory(const QString& folder) {
  return Descriptor(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A rename lives in the directory: until the directory is on disk too, a power cut can bring back the old
// file, or none at all.
void syncDirectoryOf(const QString& path) {
  const Descriptor directory = openDirectory(QFileInfo(path).absolutePath());
  if (directory.fd() >= 0 && syncToDisk(::fsync, directory.fd()) == 0) return;
  Log::print(QStringLiteral("Could not sync the directory of ") + shownName(path) + QStringLiteral(": ") +
             systemError(errno));
}

FileStore::WriteResult writeFailure(const QString& path, int error) {
  Log::print(QStringLiteral("Could not write file ") + shownName(path) + QStringLiteral(": ") + systemError(error));
  return error == ENOSPC || error == EDQUOT ? FileStore::WriteResult::diskFull : FileStore::WriteResult::failed;
}

bool writeAll(int fd, const QByteArray& data) {
  const char* next = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const auto written = ::write(fd, next, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;
    if (written <= 0) return false;
    next += written;
    left -= written;
  }
  return true;
}

void moveAside(const QString& path, const QString& reason) {
  const QString damaged = path + QStringLiteral(".damaged");
  QFile::remove(damaged);
  // QFile would not rename a link that leads nowhere: to it, such a file does not exist.
  const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(damaged).constData()) == 0;
  Log::print(QStringLiteral("Damaged file ") + shownName(path) + QStringLiteral(" (") + Log::outside(reason) +
             (moved ? QStringLiteral(") kept as ") + shownName(damaged)
                    : QStringLiteral(") could not be set aside")));
}

// A symbolic link in the file's place would carry the write to wherever it points, outside the home too: it is set
// aside like a damaged file, and the file is written in its place. (Anything else there fails the write or is
// replaced by it.) The background writer calls this itself, so it waits for nothing.
void moveAsideIfLink(const QString& path) {
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return;
  moveAside(path, QStringLiteral("a symbolic link"));
}

// The part of an atomic write that concerns the file alone: its content goes to a temporary file beside it, which the
// rename later puts in its place. syncNow syncs the content at once; a batch syncs its contents together instead.
FileStore::WriteResult stageFile(const QString& path, const QByteArray& data, bool syncNow, QByteArray& staged) {
  moveAsideIfLink(path);
  QByteArray name = QFile::encodeName(path) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return writeFailure(path, errno);
  // What the guide keeps (the sign-in ids among it) is its user's alone, whatever the file's mode was before.
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, data) &&
                 (!syncNow || syncToDisk(::fdatasync, fd) == 0);
  int error = errno;
  // A file system on the network may tell of a failed write only when the file is closed.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    staged = name;
    return FileStore::WriteResult::written;
  }
  ::unlink(name.constData());
  return writeFailure(path, error);
}

// One sync of each file system brings every staged content to disk, where a sync per file would cost a disk's
// round trip each.
bool syncContents(const QHash<QString, QString>& folders) {
  QSet<dev_t> synced;
  for (const QString& folder : folders.keys()) {
    const Descriptor directory = openDirectory(folder);
    struct stat status {};
    const bool known = directory.fd() >= 0 && ::fstat(directory.fd(), &status) == 0;
    if (known && synced.contains(status.st_dev)) continue;
    if (!known || syncToDisk(::syncfs, directory.fd()) != 0) {
      Log::print(QStringLiteral("Could not sync the files written to ") + Log::outside(folder) + QStringLiteral(": ") +
                 systemError(errno));
      return false;
    }
    synced.insert(status.st_dev);
  }
  return true;
}

// Errors that opening again will not cure: the file is set aside rather than tried at every start.
bool isLastingOpenError(int error) {
  return error == EACCES || error == EPERM || error == ELOOP || error == ENXIO || error == EISDIR;
}

// A read waits for the writes of the file still to come; a write or a removal makes them pointless.
void settleBackgroundWrites(const QString& path, bool dropWaiting) {
  if (const auto writer = BackgroundFileWriter::existing()) writer->settle(path, dropWaiting);
}


}  // namespace

namespace FileStore {

bool writeAtomically(const QString& path, const QByteArray& data) {
  return tryWriteAtomically(path, data) == WriteResult::written;
}

WriteResult tryWriteAtomically(const QString& path, const QByteArray& data) {
  settleBackgroundWrites(path, true);
  const WriteResult result = writeFile(path, data);
  if (result != WriteResult::written) return result;
  if (const auto writer = BackgroundFileWriter::existing()) writer->noteWritten(path);
  return result;
}

void writeInBackground(const QString& path, QByteArray data, std::function<void(bool written)> done,
                       const QString& after, Origin origin) {
  BackgroundFileWriter::shared()->write(path, std::move(data), std::move(done), after, origin);
}

bool write(const QString& path, QByteArray data, Writing writing, std::function<void()> failed) {
  if (writing == Writing::now) return writeAtomically(path, data);
  writeInBackground(path, std::move(data), [failed = std::move(failed)](bool written) {
    if (!written && failed) failed();
  });
  return true;
}

void waitForBackgroundWrites() {
  if (const auto writer = BackgroundFileWriter::existing()) writer->waitForAll(&AppLifecycle::isEndCutShort);
}

WriteResult writeFile(const QString& path, const QByteArray& data) { return writeFiles({{path, data}}).front(); }

// Each content is on disk before its rename can be: a power cut leaves the old file or the new one, never half.
std::vector<WriteResult> writeFiles(const std::vector<std::pair<QString, QByteArray>>& files) {
  // A single file syncs its own content, which costs less than syncing its whole file system.
  const bool syncEach = files.size() == 1;
  std::vector<WriteResult> results;
  std::vector<QByteArray> staged(files.size());
  // Each folder with one of its files, which its log lines name.
  QHash<QString, QString> folders;
  for (std::size_t index = 0; index < files.size(); ++index) {
    results.push_back(stageFile(files[index].first, files[index].second, syncEach, staged[index]));
    if (results.back() == WriteResult::written)
      folders.insert(QFileInfo(files[index].first).absolutePath(), files[index].first);
  }
  const bool contentsSynced = syncEach || syncContents(folders);
  for (std::size_t index = 0; index < files.size(); ++index) {
    if (results[index] != WriteResult::written) continue;
    if (contentsSynced && ::rename(staged[index].constData(), QFile::encodeName(files[index].first).constData()) == 0)
      continue;
    const int error = contentsSynced ? errno : EIO;
    ::unlink(staged[index].constData());
    results[index] = writeFailure(files[index].first, error);
  }
  for (const QString& path : folders) syncDirectoryOf(path);
  return results;
}

void setExtraSyncTime(std::chrono::milliseconds extra) { extraSyncMilliseconds = static_cast<int>(extra.count()); }

std::unique_ptr<QFile> openForReading(const QString& path) {
  settleBackgroundWrites(path, false);
  // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes; regular files ignore the flag. A symbolic
  // link is not followed: it could lead to any file of the user's, and bring it into the guide's data.
  Descriptor descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (descriptor.fd() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return nullptr;
    if (isLastingOpenError(error)) {
      setAsideDamaged(path, error == ELOOP ? QStringLiteral("a symbolic link") : systemError(error));
    } else {
      Log::print(QStringLiteral("Could not read file ") + shownName(path) + QStringLiteral(": ") + systemError(error));
    }
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor.fd(), &status) != 0) {
    Log::print(QStringLiteral("Could not read file ") + shownName(path) + QStringLiteral(": ") + systemError(errno));
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    setAsideDamaged(path, QStringLiteral("not a regular file"));
    return nullptr;
  }
  auto file = std::make_unique<QFile>();
  if (!file->open(descriptor.fd(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    Log::print(QStringLiteral("Could not read file ") + shownName(path) + QStringLiteral(": ") + file->errorString());
    return nullptr;
  }
  descriptor.release();
  return file;
}

std::optional<QByteArray> read(const QString& path) {
  const auto file = openForReading(path);
  if (!file) return std::nullopt;
  QByteArray data = file->readAll();
  if (file->error() != QFileDevice::NoError) {
    Log::print(QStringLiteral("Could not read file ") + shownName(path) + QStringLiteral(": ") + file->errorString());
    return std::nullopt;
  }
  return data;
}

void setAsideIfLink(const QString& path) {
  settleBackgroundWrites(path, true);
  moveAsideIfLink(path);
}

void setAsideDamaged(const QString& path, const QString& reason) {
  settleBackgroundWrites(path, true);
  moveAside(path, reason);
}

void keepDamagedCopy(const QString& path, const QByteArray& original, const QString& reason) {
  const QString damaged = path + QStringLiteral(".damaged");
  const bool copied = writeAtomically(damaged, original);
  Log::print(QStringLiteral("File ") + shownName(path) + QStringLiteral(" read in part (") + Log::outside(reason) +
             (copied ? QStringLiteral("), its original kept as ") + shownName(damaged)
                     : QStringLiteral("), its original could not be copied aside")));
}

bool copy(const QString& from, const QString& to) {
  const auto content = read(from);
  return content && writeAtomically(to, *content);
}

bool remove(const QString& path) {
  settleBackgroundWrites(path, true);
  return QFile::remove(path) || !QFileInfo::exists(path);
}

QByteArray jpegData(const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 50)) return {};
  return jpeg;
}

}  // namespace FileStore
