#include "core/FileSystemManager.h"

#include "platform/app/AppHome.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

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
  for (const auto type : allFileTypes) QDir().mkpath(directoryPath(type));
}

void FileSystemManager::openURL(const QString& text) const {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.isRelative() || url.isLocalFile()) return;
  UrlOpener::shared()->openExternally(url);
}
