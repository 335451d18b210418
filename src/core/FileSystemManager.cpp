#include "core/FileSystemManager.h"

#include "core/FileStore.h"
#include "platform/app/AppHome.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

QString FileSystemManager::rawValue(FileType type) {
  switch (type) {
    case FileType::settings: return QStringLiteral("settings");
    case FileType::objects: return QStringLiteral("objects");
    case FileType::groups: return QStringLiteral("groups");
    case FileType::data: return QStringLiteral("data");
    case FileType::temp: return QStringLiteral("temp");
  }
  return {};
}

std::shared_ptr<FileSystemManager> FileSystemManager::shared() {
  return SharedInstance<FileSystemManager>::get([] {
    auto manager = std::make_shared<FileSystemManager>(appHomePath());
    manager->createDirectories();
    return manager;
  });
}

FileSystemManager::FileSystemManager(QString rootPath) : _rootPath(QDir(rootPath).absolutePath()) {}

QString FileSystemManager::directoryPath(FileType type) const { return QDir(_rootPath).filePath(rawValue(type)); }

bool FileSystemManager::isSafeFileName(const QString& name) {
  // Anchored at the very end: a plain "$" would also accept a name that ends in a line break.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_.-]{0,127}")));
  return pattern.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

std::optional<QString> FileSystemManager::filePath(FileType type, const QString& name, const QString& extension) const {
  const QString directory = directoryPath(type);
  const QString path = QDir(directory).filePath(extension.isEmpty() ? name : name + '.' + extension);
  if (!isSafeFileName(name) || QFileInfo(path).absolutePath() != directory) {
    Log::print(QStringLiteral("Refused unsafe file name for ") + rawValue(type));
    return std::nullopt;
  }
  return path;
}

void FileSystemManager::createDirectories() const {
  QDir().mkpath(_rootPath);
  makePrivate(_rootPath, privateDirectoryMode);
  for (const auto type : allFileTypes) {
    const QString path = directoryPath(type);
    setAsideUnlessDirectory(path);
    QDir().mkpath(path);
    makePrivate(path, privateDirectoryMode);
  }
  // A home made before the files were private keeps the sign-in ids readable to everyone until they are written.
  const QString settings = directoryPath(FileType::settings);
  for (const QString& name : QDir(settings).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
    makePrivate(QDir(settings).filePath(name), privateFileMode);
}

// Only the writers' own names count: a file of the guide's always has an extension, and none is six letters or digits.
void FileSystemManager::removeHalfWrittenFiles() const {
  static const QRegularExpression staged(
      QRegularExpression::anchoredPattern(QStringLiteral("[^/]+\\.[^/]+\\.[A-Za-z0-9]{6}")));
  // What this process still writes is its own staging, not a leftover.
  FileStore::waitForBackgroundWrites();
  QStringList folders{_rootPath};
  for (const auto type : allFileTypes) folders.append(directoryPath(type));
  for (const QString& folder : folders) {
    const QDir directory(folder);
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
      if (!staged.match(name).hasMatch()) continue;
      if (QFile::remove(directory.filePath(name)))
        Log::print(QStringLiteral("Removed %1, left half-written when the guide ended").arg(Log::outside(name)));
    }
  }
}

// A link in a folder's place would carry everything written there outside the home; it is set aside as a damaged
// file is, and the folder made anew.
void FileSystemManager::setAsideUnlessDirectory(const QString& path) {
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISDIR(status.st_mode)) return;
  FileStore::setAsideDamaged(path,
                             S_ISLNK(status.st_mode) ? QStringLiteral("a symbolic link") : QStringLiteral("not a folder"));
}

// Only the guide's own account may read what signs the device in; a link is never followed to change its mode.
void FileSystemManager::makePrivate(const QString& path, unsigned mode) {
  struct stat status {};
  const QByteArray name = QFile::encodeName(path);
  if (::lstat(name.constData(), &status) != 0 || S_ISLNK(status.st_mode)) return;
  if ((status.st_mode & 07777) == mode) return;
  if (::chmod(name.constData(), mode) != 0)
    Log::print(QStringLiteral("Could not make %1 private: %2")
                   .arg(Log::outside(QFileInfo(path).fileName()), QString::fromLocal8Bit(std::strerror(errno))));
}

void FileSystemManager::openURL(const QString& text) const {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.isLocalFile()) return;
  UrlOpener::shared()->openExternally(url);
}
