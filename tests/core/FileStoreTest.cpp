/*
 * Checks that FileStore reads only regular files, moves anything else out of the way as a
 * ".damaged" neighbour, and replaces files whole or not at all. Each test works in its own
 * temporary directory and compares file contents, log lines and permissions after the call. To see
 * and fail directory syncs, the program defines its own fsync, which asks the listener installed
 * by SyncListening before it passes the call on. The disk-full test needs a small disk of its own
 * and is skipped where none can be mounted.
 */
#include "core/FileStore.h"

#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

namespace file_store_test {

namespace {

// Told of every fsync in this process while set; the real call follows unless the listener answers an
// error number to fail with instead.
std::mutex syncListenerMutex;
// Runs with syncListenerMutex held, so a listener must neither call fsync nor create a
// SyncListening: the mutex is not recursive and the thread would block itself.
std::function<int(int fd)> syncListener;

// Installs a listener for the length of a scope. The destructor takes the same mutex, so it waits
// for a listener still running on another thread, and the locals captured by reference stay valid
// until then. Scopes must not be nested, as the inner one would clear the listener for the outer.
// A copy would clear it early too, hence no copying.
class SyncListening {
 public:
  explicit SyncListening(std::function<int(int fd)> listener) {
    std::lock_guard lock(syncListenerMutex);
    syncListener = std::move(listener);
  }
  ~SyncListening() {
    std::lock_guard lock(syncListenerMutex);
    syncListener = nullptr;
  }
  SyncListening(const SyncListening&) = delete;
  SyncListening& operator=(const SyncListening&) = delete;
};

// On Linux each entry of /proc/self/fd is a link to the file that is open under that number.
QString pathOfDescriptor(int fd) { return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget(); }

bool isDirectory(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

// The test program's own fsync comes before the C library's, so the tests see which directories are synced
// without a hook in the code under test.
extern "C" int fsync(int fd) {
  using Sync = int (*)(int);
  // RTLD_NEXT finds the definition that follows this one in the search order; calling fsync by
  // name would come straight back here.
  static const auto realSync = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
  {
    // The lock ends with this block, before the real sync, so a slow disk does not hold up the
    // syncs of other threads.
    std::lock_guard lock(syncListenerMutex);
    if (const int error = syncListener ? syncListener(fd) : 0) {
      errno = error;
      return -1;
    }
  }
  return realSync(fd);
}

namespace {

class FileStoreTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return directory.filePath(name); }
  // A failed ASSERT returns from this helper only, not from the test that called it. The content
  // is flushed when the QFile goes out of scope.
  void writeFile(const QString& name, const QByteArray& content) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  static QFileInfo damagedInfo(const QString& original) { return QFileInfo(original + ".damaged"); }

  QTemporaryDir directory;
};

}  // namespace

TEST_F(FileStoreTest, ReadsRegularFilesAndSetsAsideWhateverElseStandsInTheirPlace) {
  // An absent content means that read() had nothing to give, which differs from the empty array of
  // an empty file.
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    std::optional<QByteArray> content;
    bool setAside;
  };
  // The last four would trap a plain open and read: a fifo without a writer blocks, /dev/zero
  // never ends, and a link to itself cannot be resolved.
  const std::vector<Case> cases{
      {"missing", [](const QString&) {}, std::nullopt, false},
      {"regular", [this](const QString&) { writeFile("regular", "{\"a\":1}"); }, QByteArray("{\"a\":1}"), false},
      {"empty", [this](const QString&) { writeFile("empty", ""); }, QByteArray(), false},
      {"fifo", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); },
       std::nullopt, true},
      {"directory", [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); }, std::nullopt, true},
      {"device", [](const QString& at) { ASSERT_TRUE(QFile::link("/dev/zero", at)); }, std::nullopt, true},
      {"loop", [](const QString& at) { ASSERT_TRUE(QFile::link(at, at)); }, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(c.name);
    c.make(file);
    // Started after make(), so the lines counted below come from the read.
    const LogCapture log;

    EXPECT_EQ(FileStore::read(file), c.content);

    const QFileInfo damaged = damagedInfo(file);
    // exists() follows links. The loop, once renamed, points to a name that is gone, so only
    // isSymLink() still finds it.
    EXPECT_EQ(damaged.exists() || damaged.isSymLink(), c.setAside);
    EXPECT_EQ(log.lines().size(), c.setAside ? 1 : 0);
    if (c.setAside) {
      EXPECT_TRUE(log.lines().value(0).startsWith(QStringLiteral("Damaged file ") + c.name))
          << log.lines().value(0).toStdString();
      EXPECT_FALSE(QFileInfo(file).exists() || QFileInfo(file).isSymLink()) << "a save may now write the file";
    }
  }
  EXPECT_TRUE(QFileInfo("/dev/zero").exists()) << "only the link is set aside";
}

// A link in the data folder could lead a download out of the home, or one of the user's files into what the guide
// reads and publishes. Neither a write nor a read follows it, now or in the background: it is set aside as damaged.
TEST_F(FileStoreTest, ALinkInTheFilesPlaceIsSetAsideAndNeverFollowed) {
  const QTemporaryDir outside;
  const QString secret = outside.filePath("secret");
  {
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own");
  }
  // Never created here, so its presence after a case would show that a write went through the
  // link.
  const QString missing = outside.filePath("planted");
  struct Case {
    const char* name;
    QString target;
    std::function<std::optional<QByteArray>(const QString& path)> use;
    std::optional<QByteArray> answer;
  };
  const std::vector<Case> cases{
      {"read", secret, [](const QString& at) { return FileStore::read(at); }, std::nullopt},
      {"write over a link to a file", secret,
       [](const QString& at) {
         EXPECT_TRUE(FileStore::writeAtomically(at, "downloaded"));
         return FileStore::read(at);
       },
       QByteArray("downloaded")},
      {"write through a link that leads nowhere yet", missing,
       [](const QString& at) {
         EXPECT_TRUE(FileStore::writeAtomically(at, "downloaded"));
         return FileStore::read(at);
       },
       QByteArray("downloaded")},
      {"write in the background", missing,
       [](const QString& at) {
         // The callback holds a reference to this local, so the wait and the drain must both come
         // before the lambda returns.
         bool written = false;
         FileStore::writeInBackground(at, "downloaded", [&written](bool done) { written = done; });
         FileStore::waitForBackgroundWrites();
         drainMainQueue();
         EXPECT_TRUE(written);
         return FileStore::read(at);
       },
       QByteArray("downloaded")},
  };
  // Each case gets a file named after it, such as write-in-the-background.txt, so no damaged copy
  // of an earlier case is in the way.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(QString(c.name).replace(' ', '-') + ".txt");
    ASSERT_TRUE(QFile::link(c.target, file));
    const LogCapture log;

    EXPECT_EQ(c.use(file), c.answer);

    EXPECT_TRUE(damagedInfo(file).isSymLink()) << "the link itself is kept aside";
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(log.contains("Damaged file " + QFileInfo(file).fileName() + " (a symbolic link) kept as " +
                             QFileInfo(file).fileName() + ".damaged"))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(FileStore::read(secret), QByteArray("the user's own"));
    EXPECT_FALSE(QFileInfo::exists(missing));
  }
}

// What the guide writes (the sign-in ids among it) is its user's alone, whatever mode the file had before.
TEST_F(FileStoreTest, WrittenFilesAreTheirOwnersAlone) {
  // The old mode is 0644, so a write that took it over would leave the file readable to group and
  // others. new.json covers the file that had no mode before.
  writeFile("UserData.json", "{}");
  ASSERT_TRUE(QFile::setPermissions(path("UserData.json"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                               QFile::ReadOther));
  for (const char* name : {"UserData.json", "new.json"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FileStore::writeAtomically(path(name), "{\"userId\":1}"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path(name)).constData(), &status), 0);
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits, so none of those may be set either.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
}

// The copy replaces an older one of the same name, and the later save of the repaired content must
// leave it alone, since it is then the only place where the original text survives.
TEST_F(FileStoreTest, ADamagedCopyKeepsTheOriginalBesideTheFileInUse) {
  const QString file = path("Settings.json");
  writeFile("Settings.json", "{\"kept\":1,\"broken\":");
  writeFile("Settings.json.damaged", "an older damaged copy");
  const LogCapture log;

  FileStore::keepDamagedCopy(file, "{\"kept\":1,\"broken\":", "broken: no value");

  EXPECT_EQ(FileStore::read(file), QByteArray("{\"kept\":1,\"broken\":")) << "the file itself stays in place";
  EXPECT_EQ(FileStore::read(file + ".damaged"), QByteArray("{\"kept\":1,\"broken\":"));
  EXPECT_EQ(log.lines(), QStringList{"File Settings.json read in part (broken: no value), its original kept as "
                                     "Settings.json.damaged"});

  ASSERT_TRUE(FileStore::writeAtomically(file, "{\"kept\":1}"));
  EXPECT_EQ(FileStore::read(file + ".damaged"), QByteArray("{\"kept\":1,\"broken\":")) << "a save keeps the copy";
}

TEST_F(FileStoreTest, AnAtomicWriteSyncsItsDirectoryOnceTheNewFileIsInPlace) {
  const QString file = path("PlayingFilter.json");
  ASSERT_TRUE(FileStore::writeAtomically(file, "old"));
  std::vector<std::pair<std::string, std::string>> directorySyncs;
  {
    // Reads the file at the very moment its directory is synced: a sync made before the rename
    // would record "old". Answering 0 lets the real sync follow.
    const SyncListening listening([&](int fd) {
      if (!isDirectory(fd)) return 0;
      QFile written(file);
      directorySyncs.emplace_back(pathOfDescriptor(fd).toStdString(),
                                  written.open(QIODevice::ReadOnly) ? written.readAll().toStdString() : "");
      return 0;
    });
    ASSERT_TRUE(FileStore::writeAtomically(file, "new"));
  }
  // Exactly one entry, so a second directory sync would fail the test too. The path is canonical
  // because /proc gives the resolved one, which differs if the temporary folder is reached through
  // a link.
  const std::vector<std::pair<std::string, std::string>> expected{
      {QFileInfo(directory.path()).canonicalFilePath().toStdString(), "new"}};
  EXPECT_EQ(directorySyncs, expected);
  EXPECT_EQ(FileStore::read(file), QByteArray("new"));
}

TEST_F(FileStoreTest, ADirectoryThatCannotBeSyncedIsLoggedAndTheWriteStillCounts) {
  const QString file = path("UserData.json");
  const LogCapture log;
  bool written = false;
  {
    // Only directories fail; the sync of the content itself goes through, so the new file is
    // already in place when the error comes.
    const SyncListening listening([](int fd) { return isDirectory(fd) ? EIO : 0; });
    written = FileStore::writeAtomically(file, "new");
  }
  EXPECT_TRUE(written) << "the new content is in place";
  EXPECT_EQ(FileStore::read(file), QByteArray("new"));
  EXPECT_EQ(log.lines(), QStringList{"Could not sync the directory of UserData.json: " + QString(std::strerror(EIO))});
}

// A disk that is full when the content reaches it: the write fails, and the file keeps its old content whole rather
// than a part of the new one, or nothing.
TEST_F(FileStoreTest, AWriteThatFindsTheDiskFullFailsAndLeavesTheOldContent) {
  const SmallDisk disk(1 << 20);
  if (!disk.isMounted()) GTEST_SKIP() << "no disk of its own can be made here";
  const QString file = QDir(disk.path()).filePath("ServerGroups.json");
  // Written before the disk is filled, while there is still room for it.
  ASSERT_TRUE(FileStore::writeAtomically(file, "old"));
  ASSERT_GT(disk.fill("filler"), 0);

  // The same failing write is made through both calls: one names the cause, the other only answers
  // false. The old content is read after each.
  EXPECT_EQ(FileStore::tryWriteAtomically(file, QByteArray(5000, 'n')), FileStore::WriteResult::diskFull);
  EXPECT_EQ(FileStore::read(file), QByteArray("old"));
  EXPECT_FALSE(FileStore::writeAtomically(file, QByteArray(5000, 'n')));
  EXPECT_EQ(FileStore::read(file), QByteArray("old"));
}

}  // namespace file_store_test
