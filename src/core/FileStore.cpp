#include "core/FileStore.h"

#include "core/BackgroundFileWriter.h"
#include "platform/app/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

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

// A rename lives in the directory: until the directory is on disk too, a power cut can bring back the old
// file, or none at all.
void syncDirectoryOf(const QString& path) {
  const Descriptor directory(
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd() >= 0 && ::fsync(directory.fd()) == 0) return;
  Log::print(QStringLiteral("Could not sync the directory of ") + shownName(path) + QStringLiteral(": ") +
             systemError(errno));
}

// Errors that opening again will not cure: the file is set aside rather than tried at every start.
bool isLastingOpenError(int error) {
  return error == EACCES || error == EPERM || error == ELOOP || error == ENXIO || error == EISDIR;
}

// A read waits for the writes of the file still to come; a write or a removal makes them pointless.
void settleBackgroundWrites(const QString& path, bool dropWaiting) {
  if (const auto writer = BackgroundFileWriter::existing()) writer->settle(path, dropWaiting);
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
                       const QString& after) {
  BackgroundFileWriter::shared()->write(path, std::move(data), std::move(done), after);
}

bool write(const QString& path, QByteArray data, Writing writing, std::function<void()> failed) {
  if (writing == Writing::now) return writeAtomically(path, data);
  writeInBackground(path, std::move(data), [failed = std::move(failed)](bool written) {
    if (!written && failed) failed();
  });
  return true;
}

void waitForBackgroundWrites() {
  if (const auto writer = BackgroundFileWriter::existing()) writer->waitForAll();
}

// Qt reports a full disk (ENOSPC) as a resource error.
WriteResult writeFile(const QString& path, const QByteArray& data) {
  moveAsideIfLink(path);
  QSaveFile file(path);
  // The content waits in the file's buffer until the flush, and a flush that finds the disk full would not stop the
  // commit: the file would be replaced by a part of its content, or by nothing. What the guide keeps (the sign-in
  // ids among it) is its user's alone, whatever the file's mode was before.
  if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0 ||
      file.write(data) != data.size() || !file.flush() || !file.commit()) {
    Log::print(QStringLiteral("Could not write file ") + shownName(path) + QStringLiteral(": ") + file.errorString());
    return file.error() == QFileDevice::ResourceError ? WriteResult::diskFull : WriteResult::failed;
  }
  syncDirectoryOf(path);
  return WriteResult::written;
}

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
