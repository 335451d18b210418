#pragma once

#include <QString>

#include <array>
#include <memory>
#include <optional>

// The application's directories, one per kind of data, below the application home (GUIDE_HOME when
// set). Every file location is built here, and every name that becomes part of a path is checked
// here: ids come from the server and must never reach outside their directory.
class FileSystemManager {
 public:
  enum class FileType { settings, objects, groups, data, temp };
  static constexpr std::array<FileType, 5> allFileTypes{FileType::settings, FileType::objects, FileType::groups,
                                                        FileType::data, FileType::temp};
  static QString rawValue(FileType type);

  // Creating the shared instance creates the directories.
  static std::shared_ptr<FileSystemManager> shared();
  explicit FileSystemManager(QString rootPath);

  QString rootPath() const { return _rootPath; }
  QString directoryPath(FileType type) const;
  // Documents/<kind>/<name>.<extension>; absent (with a log line) for a name that is not a safe file
  // name, so that nothing is read, written or deleted for it.
  std::optional<QString> filePath(FileType type, const QString& name, const QString& extension) const;
  static bool isSafeFileName(const QString& name);

  // Also mends a home made before: the folders are the user's alone (0700), and so are the settings files (0600).
  void createDirectories() const;
  // A write cut short (a kill, a crash, a power cut) leaves the content it staged beside its file as
  // "<file>.XXXXXX", which nothing reads or removes. Called at the start, once the home is this guide's alone: no other
  // guide writes there, and this one's own writes still under way end first.
  void removeHalfWrittenFiles() const;
  static constexpr unsigned privateDirectoryMode = 0700;
  static constexpr unsigned privateFileMode = 0600;
  // Opens a web address outside the application; texts that are no address, and file addresses, open
  // nothing.
  void openURL(const QString& text) const;

 private:
  static void setAsideUnlessDirectory(const QString& path);
  static void makePrivate(const QString& path, unsigned mode);

  QString _rootPath;
};
