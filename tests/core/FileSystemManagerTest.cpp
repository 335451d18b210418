#include "core/FileSystemManager.h"

#include "core/FileStore.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace file_system_manager_test {

namespace {

using FileType = FileSystemManager::FileType;

// Takes the place of the system's opener, so that a test can see which addresses got through
// without starting a browser. It reports success each time.
class RecordingUrlOpener : public UrlOpener {
 public:
  QList<QUrl> opened;

 protected:
  bool openWithSystem(const QUrl& url) override {
    opened.append(url);
    return true;
  }
};

// What the writers staged beside the file and never put in its place.
QStringList stagedBeside(const QString& path) {
  const QFileInfo file(path);
  // Each question mark stands for exactly one character: for OBJ-1.local.json the name
  // OBJ-1.local.json.aB3xY9 matches, while an ending of five or seven characters does not.
  return QDir(file.path()).entryList({file.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
}

// The background writer has staged the file's new content beside it when the guide is killed: a slow disk (each sync a
// minute longer) keeps the content from its rename until then.
void killWhileWriting(const QString& home) {
  // The variable has to be set before the shared manager is asked for again, because the manager
  // made then is the one that settles on this home.
  qputenv("GUIDE_HOME", home.toUtf8());
  SharedInstance<FileSystemManager>::reset();
  const QString path = *FileSystemManager::shared()->filePath(FileType::objects, "OBJ-1", "local.json");
  // This write completes before the syncs are slowed, so the file holds "kept" when the second
  // write starts. An exit code here or below is not a kill by signal and therefore fails the
  // waiting test.
  if (!FileStore::writeAtomically(path, "kept")) std::_Exit(1);
  FileStore::setExtraSyncTime(std::chrono::minutes(1));
  FileStore::writeInBackground(path, "half", [](bool) {});
  // Polls every 5 ms until the staged file shows up. The 30-second limit is shorter than the added
  // minute of sync time, so the loop ends before the slowed write could put "half" in place.
  for (QDeadlineTimer deadline(std::chrono::seconds(30)); stagedBeside(path).isEmpty(); QThread::msleep(5)) {
    if (deadline.hasExpired()) std::_Exit(2);
  }
  ::raise(SIGKILL);
}

// Drops the shared manager before and after each test, so that none works with a manager bound to
// the home of an earlier one. The opener is dropped as well, since one test replaces it.
class FileSystemManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { SharedInstance<FileSystemManager>::reset(); }
  void TearDown() override {
    SharedInstance<FileSystemManager>::reset();
    SharedInstance<UrlOpener>::reset();
  }

  QStringList entriesOf(const QString& path) const {
    // Hidden and system entries are listed too, so that an unexpected file or a dangling link
    // would show. Names come back sorted, which is why the expected lists are alphabetical.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
};

TEST_F(FileSystemManagerTest, TheFirstUseOfAnyKindCreatesAllFiveDirectoriesUnderTheHome) {
  for (const auto asked : FileSystemManager::allFileTypes) {
    SCOPED_TRACE(FileSystemManager::rawValue(asked).toStdString());
    const TemporaryHome home;
    // Every round has a new home, so the manager of the round before must go first; otherwise it
    // would answer with paths in a home that is already deleted.
    SharedInstance<FileSystemManager>::reset();

    const auto path = FileSystemManager::shared()->filePath(asked, "A1", "json");

    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QFileInfo(*path).absoluteFilePath(),
              QFileInfo(home.filePath(FileSystemManager::rawValue(asked) + "/A1.json")).absoluteFilePath());
    // Asking for one kind is enough to create the folders of all five.
    EXPECT_EQ(entriesOf(home.path()), (QStringList{"data", "groups", "objects", "settings", "temp"}));
    for (const auto type : FileSystemManager::allFileTypes) {
      EXPECT_TRUE(QFileInfo(home.filePath(FileSystemManager::rawValue(type))).isDir());
    }
  }
}

TEST_F(FileSystemManagerTest, ALaterStartLeavesTheDirectoriesAndTheirFilesAsTheyAre) {
  const TemporaryHome home;
  const QString file = *FileSystemManager::shared()->filePath(FileType::settings, "user", "json");
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::WriteOnly));
  written.write("{}");
  written.close();

  // Stands for a restart: the next call builds a new manager over folders that already exist.
  SharedInstance<FileSystemManager>::reset();
  FileSystemManager::shared();

  EXPECT_EQ(entriesOf(home.filePath("settings")), QStringList{"user.json"});
  // The two bytes are the "{}" written above, so the file was neither emptied nor replaced.
  EXPECT_EQ(QFileInfo(file).size(), 2);
}

// A home made before its folders were private, with a folder that another account replaced by a link to its own.
TEST_F(FileSystemManagerTest, AStartMakesTheHomePrivateAndSetsAsideAFolderThatIsALink) {
  const TemporaryHome home;
  const QTemporaryDir elsewhere;
  // These flags add up to mode 0755.
  const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                    QFile::ReadOther | QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(elsewhere.path(), open));
  // The home is filled before the manager is first asked for, so that the manager meets existing
  // folders with open modes instead of making its own.
  ASSERT_TRUE(QDir(home.path()).mkpath("settings"));
  QFile userData(home.filePath("settings/UserData.json"));
  ASSERT_TRUE(userData.open(QIODevice::WriteOnly));
  userData.write("{}");
  userData.close();
  ASSERT_TRUE(userData.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  for (const QString& folder : {home.path(), home.filePath("settings")}) ASSERT_TRUE(QFile::setPermissions(folder, open));
  ASSERT_TRUE(QFile::link(elsewhere.path(), home.filePath("data")));
  const LogCapture log;

  FileSystemManager::shared();

  // Uses lstat, which describes a link itself and not its target. The mask 07777 drops the file
  // type bits and keeps the permission bits, so the result can be compared with 0700.
  const auto modeOf = [](const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
  };
  EXPECT_EQ(modeOf(home.path()), 0700u);
  for (const auto type : FileSystemManager::allFileTypes) {
    const QString folder = home.filePath(FileSystemManager::rawValue(type));
    // isDir() follows links, so a link to a folder would pass without the second condition.
    EXPECT_TRUE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()) << folder.toStdString();
    EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
  }
  // The file began as 0644; files inside the folders lose the rights of group and others as well.
  EXPECT_EQ(modeOf(home.filePath("settings/UserData.json")), 0600u);
  // The link is renamed, not deleted, and a real folder takes over the name data.
  EXPECT_TRUE(QFileInfo(home.filePath("data.damaged")).isSymLink());
  EXPECT_TRUE(log.contains("Damaged file data (a symbolic link) kept as data.damaged"));
  EXPECT_EQ(modeOf(elsewhere.path()), 0755u) << "nothing reaches through the link";
  EXPECT_TRUE(entriesOf(elsewhere.path()).isEmpty());
}

// A kill, a crash or a power cut between staging a file's content and putting it in place leaves the staged content
// beside the file for good. The next start removes it, and the file keeps what it held; other names stay.
TEST_F(FileSystemManagerTest, AStartRemovesWhatAWriteCutShortLeftAndNothingElse) {
  // In this style the child runs the test program anew up to the death test, instead of going on
  // as a bare fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The killed guide runs as a child of this process, which it knows as its parent: the home is named after it.
  const auto homeOf = [](pid_t guide) {
    return QDir::temp().filePath(QStringLiteral("guide-cut-short-%1").arg(guide));
  };
  // The statement runs in the child alone. Its getppid() and the getpid() below give the same
  // number, so both processes arrive at the same folder without passing a name.
  EXPECT_EXIT(killWhileWriting(homeOf(::getppid())), ::testing::KilledBySignal(SIGKILL), "");
  const QString home = homeOf(::getpid());
  // A scope guard: the deleter removes the folder even when an assertion leaves the test early. It
  // points at home, which is declared before it and so outlives it.
  const std::unique_ptr<const QString, void (*)(const QString*)> removal(
      &home, [](const QString* path) { QDir(*path).removeRecursively(); });
  const QString file = home + QStringLiteral("/objects/OBJ-1.local.json");
  ASSERT_EQ(stagedBeside(file).size(), 1) << "the write was cut short with its content staged";
  // Each has a further ending of six characters after a complete file name. One lies directly in
  // the home, so the folders are not the only place searched.
  const QStringList leftovers{"settings/UserData.json.aB3xY9", "data/REC-1.m4a.Q1w2E3", "defaults.ini.zZ9yY8"};
  // Near misses that must stay: REC-2 ends in five characters, ServerGroups in seven, and notes
  // has six but no file extension before them.
  const QStringList others{"objects/OBJ-2.server.json", "objects/OBJ-3.local.json.damaged", "data/TXT-1.txt",
                           "data/notes.aB3xY9", "data/REC-2.m4a.aB3xY", "temp/ServerGroups.json.aB3xY9z"};
  for (const QString& name : leftovers + others) {
    QFile planted(home + "/" + name);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly)) << name.toStdString();
  }

  FileSystemManager(home).removeHalfWrittenFiles();

  EXPECT_TRUE(stagedBeside(file).isEmpty());
  EXPECT_EQ(FileStore::read(file), QByteArray("kept"));
  for (const QString& name : leftovers) EXPECT_FALSE(QFile::exists(home + "/" + name)) << name.toStdString();
  for (const QString& name : others) EXPECT_TRUE(QFile::exists(home + "/" + name)) << name.toStdString();
}

TEST_F(FileSystemManagerTest, NamesThatAreNotSafeFileNamesAreRefusedWithALogLine) {
  const TemporaryHome home;
  const auto manager = FileSystemManager::shared();
  struct Case {
    const char* name;
    QString fileName;
    QString extension;
  };
  // The 129 characters are one more than the longest name accepted by the next test. The last case
  // shows that the extension is checked as well as the name.
  const std::vector<Case> cases{
      {"parent directory", "../x", "json"},
      {"subdirectory", "a/b", "json"},
      {"empty", "", "json"},
      {"hidden", ".hidden", "json"},
      {"double dot inside", "a..b", "json"},
      {"129 characters", QString(129, 'a'), "json"},
      {"NUL character", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "json"},
      {"trailing line break", "a\n", "json"},
      {"extension leaving the directory", "a", "x/../../escape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that the count below belongs to this name alone.
    const LogCapture log;

    EXPECT_EQ(manager->filePath(FileType::objects, c.fileName, c.extension), std::nullopt);
    EXPECT_EQ(log.lines().size(), 1);
  }
  // No refused name may have left a file or folder behind, neither in the home nor in the five
  // folders.
  EXPECT_EQ(entriesOf(home.path()), (QStringList{"data", "groups", "objects", "settings", "temp"}));
  for (const auto type : FileSystemManager::allFileTypes) {
    EXPECT_TRUE(entriesOf(manager->directoryPath(type)).isEmpty());
  }
}

TEST_F(FileSystemManagerTest, SafeNamesUpToTheLimitAreAccepted) {
  const TemporaryHome home;
  const auto manager = FileSystemManager::shared();
  // Covers the shortest name, the longest at 128 characters, and single dots, hyphens and
  // underscores inside a name; two dots in a row are refused above.
  const QStringList names{"0", QString(128, 'z'), "3F2504E0-4F89-11D3-9A0C-0305E82C3301", "object_1.v-2"};
  for (const auto& name : names) {
    SCOPED_TRACE(name.toStdString());
    const LogCapture log;

    const auto path = manager->filePath(FileType::data, name, "jpg");

    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QFileInfo(*path).fileName(), name + ".jpg");
    EXPECT_EQ(QFileInfo(*path).absolutePath(), manager->directoryPath(FileType::data));
    EXPECT_TRUE(log.lines().isEmpty());
  }
}

TEST_F(FileSystemManagerTest, OnlyWebAddressesAreOpened) {
  const auto opener = std::make_shared<RecordingUrlOpener>();
  SharedInstance<UrlOpener>::replace(opener);
  struct Case {
    QString text;
    bool opens;
  };
  // Just http and https get through. An empty text, a host with a space, a text without a scheme
  // and all other schemes listed here open nothing.
  const std::vector<Case> cases{
      {"", false},
      {"http://exa mple.com", false},
      {"not an address", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"guide-app://open?object=1", false},
      {"https://example.com/objects?id=1", true},
      {"http://example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Without this, an address opened in an earlier case would count for the next one.
    opener->opened.clear();

    FileSystemManager::shared()->openURL(c.text);

    EXPECT_EQ(opener->opened, c.opens ? QList<QUrl>{QUrl(c.text)} : QList<QUrl>{});
  }
}

}  // namespace

}  // namespace file_system_manager_test
