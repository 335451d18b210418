#include "core/BackgroundFileWriter.h"
#include "core/FileStore.h"
#include "platform/app/AppLifecycle.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace background_file_writer_test {

namespace {

using namespace std::chrono_literals;

// Syncs of file contents (a file's own or its whole file system's) in this process.
std::atomic<int> contentSyncs{0};

class BackgroundFileWriterTest : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return folder.filePath(name); }

  QTemporaryDir folder;
};

// A disk whose every sync takes 20 ms longer, as a hard disk, an SD card or a USB stick does.
class SlowDiskTest : public BackgroundFileWriterTest {
 protected:
  void SetUp() override { FileStore::setExtraSyncTime(20ms); }
  void TearDown() override {
    FileStore::waitForBackgroundWrites();
    FileStore::setExtraSyncTime(0ms);
  }
};

// Counts the files of a folder put in place by a rename, that is, each atomic write of them.
class RenameWatch {
 public:
  explicit RenameWatch(const QString& folder) : _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
  }
  ~RenameWatch() { ::close(_fd); }
  RenameWatch(const RenameWatch&) = delete;
  RenameWatch& operator=(const RenameWatch&) = delete;

  int renames(const QString& name) {
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t length; (length = ::read(_fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if (event->len > 0) ++_renames[QString::fromLocal8Bit(event->name)];
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return _renames[name];
  }

 private:
  int _fd;
  std::map<QString, int> _renames;
};

int countSync(const char* name, int fd) {
  using Sync = int (*)(int);
  ++contentSyncs;
  return reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, name))(fd);
}

}  // namespace

// The test program's own calls come before the C library's, so that the tests count the syncs of contents.
extern "C" int fdatasync(int fd) { return countSync("fdatasync", fd); }
extern "C" int syncfs(int fd) { return countSync("syncfs", fd); }

// The main thread hands over and goes on; whatever it does with a file afterwards sees the file as handed over:
// a read gets the last content, a write at once wins over what waits, and a removal is not undone by a write that
// waited.
TEST_F(BackgroundFileWriterTest, EveryLaterUseOfAFileFindsItAsHandedOver) {
  for (int version = 1; version <= 50; ++version)
    FileStore::writeInBackground(file("object.json"), QByteArray::number(version), nullptr);
  EXPECT_EQ(FileStore::read(file("object.json")), QByteArray("50"));

  for (int version = 1; version <= 50; ++version)
    FileStore::writeInBackground(file("settings.json"), QByteArray::number(version), nullptr);
  ASSERT_TRUE(FileStore::writeAtomically(file("settings.json"), "written at once"));
  for (int version = 1; version <= 50; ++version)
    FileStore::writeInBackground(file("removed.json"), QByteArray::number(version), nullptr);
  ASSERT_TRUE(FileStore::remove(file("removed.json")));
  FileStore::waitForBackgroundWrites();

  EXPECT_EQ(FileStore::read(file("settings.json")), QByteArray("written at once"));
  EXPECT_FALSE(QFileInfo::exists(file("removed.json")));
}

// A local copy relies on its server copy being on disk. While the server copy cannot be written (a folder stands in
// its place), the local copy keeps its old file, and both are reported; once the server copy is written, the local
// copy follows.
TEST_F(BackgroundFileWriterTest, AFileThatReliesOnAnotherIsWrittenOnlyWhileTheOthersLastWriteSucceeded) {
  const QString server = file("OBJ.server.json");
  const QString local = file("OBJ.local.json");
  ASSERT_TRUE(FileStore::writeAtomically(local, "old local"));
  ASSERT_TRUE(QDir().mkdir(server));
  QStringList failed;
  const auto noteFailed = [&failed](const QString& name) {
    return [&failed, name](bool written) {
      if (!written) failed.append(name);
    };
  };
  FileStore::writeInBackground(server, "server", noteFailed("server"));
  FileStore::writeInBackground(local, "new local", noteFailed("local"), server);
  // Told by the wait itself, as a quit that waits for its files has no later turn of the main queue.
  FileStore::waitForBackgroundWrites();
  EXPECT_EQ(failed, (QStringList{"server", "local"}));
  EXPECT_EQ(FileStore::read(local), QByteArray("old local"));

  // Still failed: a later local copy waits for the server copy too.
  FileStore::writeInBackground(local, "newer local", noteFailed("local again"), server);
  FileStore::waitForBackgroundWrites();
  EXPECT_EQ(failed.last(), "local again");
  EXPECT_EQ(FileStore::read(local), QByteArray("old local"));

  // Written later, in the background or at once, the server copy lets the local copy follow.
  ASSERT_TRUE(QDir().rmdir(server));
  for (const auto writing : {FileStore::Writing::inBackground, FileStore::Writing::now}) {
    failed.clear();
    ASSERT_TRUE(FileStore::remove(server));
    ASSERT_TRUE(QDir().mkdir(server));
    FileStore::writeInBackground(server, "server", nullptr);
    FileStore::waitForBackgroundWrites();
    ASSERT_TRUE(QDir().rmdir(server));
    ASSERT_TRUE(FileStore::write(server, "server", writing));
    FileStore::writeInBackground(local, "local after the server copy", noteFailed("local"), server);
    FileStore::waitForBackgroundWrites();
    EXPECT_TRUE(failed.isEmpty()) << failed.join(", ").toStdString();
    EXPECT_EQ(FileStore::read(local), QByteArray("local after the server copy"));
  }
}

// A download of 300 objects on a slow disk costs a few syncs, not two per file, and a file handed over again and again
// while it waits (settings while the user types) is put in place far less often than it was handed over, with its
// newest content, every hand-over told that it is on disk.
TEST_F(SlowDiskTest, FilesHandedOverTogetherShareTheirSyncsAndAFileHandedOverAgainIsWrittenOnceWithItsNewestContent) {
  RenameWatch watch(folder.path());
  const int syncsBefore = contentSyncs;
  int settingsTold = 0;
  for (int index = 0; index < 300; ++index) {
    FileStore::writeInBackground(file(QStringLiteral("OBJ-%1.json").arg(index)), QByteArray::number(index), nullptr);
    if (index % 6 != 0) continue;
    FileStore::writeInBackground(file("settings.json"), QByteArray::number(index), [&settingsTold](bool written) {
      if (written) ++settingsTold;
    });
  }
  FileStore::waitForBackgroundWrites();

  for (int index = 0; index < 300; ++index) {
    ASSERT_EQ(FileStore::read(file(QStringLiteral("OBJ-%1.json").arg(index))), QByteArray::number(index)) << index;
  }
  EXPECT_EQ(FileStore::read(file("settings.json")), QByteArray("294"));
  EXPECT_EQ(settingsTold, 50);
  EXPECT_LE(watch.renames("settings.json"), 5) << "handed over 50 times";
  EXPECT_LE(contentSyncs - syncsBefore, 30) << "for 301 files";
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 301) << "no temporary file left behind";
}

// The author's edit handed over behind a download of 1,000 objects reaches the disk before most of the download; an
// edit of a local copy waits only for its server copy, which it relies on and which goes first.
TEST_F(SlowDiskTest, TheUsersChangesGoBeforeADownloadAndALocalCopyAfterItsServerCopy) {
  int downloadsWritten = 0;
  std::optional<int> downloadsBeforeEdit;
  bool serverCopyWrittenBeforeLocalCopy = false;
  for (int index = 0; index < 1000; ++index) {
    const QString name =
        index == 900 ? QStringLiteral("LAMP.server.json") : QStringLiteral("OBJ-%1.server.json").arg(index);
    FileStore::writeInBackground(
        file(name), QByteArray(2000, 'd'), [&downloadsWritten](bool written) { downloadsWritten += written; }, {},
        FileStore::Origin::download);
  }
  FileStore::writeInBackground(file("LAMP.local.json"), "edited", [&](bool written) {
    ASSERT_TRUE(written);
    downloadsBeforeEdit = downloadsWritten;
    serverCopyWrittenBeforeLocalCopy = QFileInfo::exists(file("LAMP.server.json"));
  }, file("LAMP.server.json"));
  ASSERT_TRUE(waitUntil([&] { return downloadsBeforeEdit.has_value(); }, 120s));

  EXPECT_LE(*downloadsBeforeEdit, 500);
  EXPECT_TRUE(serverCopyWrittenBeforeLocalCopy);
  FileStore::waitForBackgroundWrites();
  EXPECT_EQ(downloadsWritten, 1000);
}

// A file whose write keeps failing (here a folder stands in its place), handed over again as soon as it failed as the
// automatic save does, is tried again after growing waits, not at once for ever; a quit tries it once more at once, and
// once the obstacle is gone it is written.
TEST_F(BackgroundFileWriterTest, AFileThatKeepsFailingIsTriedAgainOnlyAfterGrowingWaits) {
  const QString groups = file("ServerGroups.json");
  ASSERT_TRUE(QDir().mkdir(groups));
  const LogCapture log;
  int version = 0;
  std::function<void(bool)> handOver = [&](bool written) {
    if (!written) FileStore::writeInBackground(groups, QByteArray::number(++version), handOver);
  };
  const auto attempts = [&log] { return log.lines().filter("Could not write file ServerGroups.json").size(); };
  handOver(false);
  // Counted from the first attempt, however late a busy machine lets the writer make it.
  ASSERT_TRUE(waitUntil([&] { return attempts() >= 1; }));
  waitUntil([] { return false; }, 3s);
  EXPECT_LE(attempts(), 3);

  ASSERT_TRUE(QDir().rmdir(groups));
  FileStore::waitForBackgroundWrites();
  drainMainQueue();
  EXPECT_EQ(FileStore::read(groups), QByteArray::number(version));
}

// A quit waits for the files still to be written; on a slow disk that may take long, and SIGTERM or SIGINT sent again
// ends the wait at once: what was not written is named in the log and told as not written.
TEST_F(SlowDiskTest, ATerminationSignalSentAgainEndsTheQuitsWaitForTheFiles) {
  FileStore::setExtraSyncTime(300ms);
  AppLifecycle lifecycle;
  lifecycle.start();
  const LogCapture log;
  // Shared with the reports: those of the batch under way at the signal may come after the test.
  const auto notWrittenCount = std::make_shared<int>(0);
  int& notWritten = *notWrittenCount;
  for (int index = 0; index < 1000; ++index) {
    FileStore::writeInBackground(file(QStringLiteral("OBJ-%1.json").arg(index)), "object",
                                 [notWrittenCount](bool written) { *notWrittenCount += !written; });
  }
  QObject::connect(&lifecycle, &AppLifecycle::willTerminate, [] { FileStore::waitForBackgroundWrites(); });
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  // Sent by someone who saw the quit's wait go on: the first files are on disk, and more than a moment has passed.
  std::thread again([this] {
    while (!QFileInfo::exists(file("OBJ-0.json"))) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1100ms);
    ::kill(::getpid(), SIGINT);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  again.join();
  // The files of the batch under way at the signal are still put in place.
  const auto onDisk = [this] { return QDir(folder.path()).entryList({"OBJ-*.json"}, QDir::Files).size(); };
  ASSERT_TRUE(waitUntil([&] { return onDisk() + notWritten == 1000; }, 30s));

  EXPECT_GT(notWritten, 0);
  const QString ended = QStringLiteral("The guide ends before %1 file(s) were written: ").arg(notWritten);
  const QStringList lines = log.lines().filter(ended);
  ASSERT_EQ(lines.size(), 1) << log.lines().join('\n').toStdString();
  int firstLeft = 0;
  while (QFileInfo::exists(file(QStringLiteral("OBJ-%1.json").arg(firstLeft)))) ++firstLeft;
  EXPECT_TRUE(lines.first().contains(QStringLiteral("OBJ-%1.json").arg(firstLeft))) << lines.first().toStdString();
}

// A terminal's Ctrl-C reaches the guide and the script that started it, which passes it on as SIGTERM: the two
// signals at once are one request to end, and the quit still waits for every file.
TEST_F(SlowDiskTest, SignalsSentTogetherEndTheGuideWithEveryFileWritten) {
  FileStore::setExtraSyncTime(100ms);
  AppLifecycle lifecycle;
  lifecycle.start();
  const LogCapture log;
  const auto notWritten = std::make_shared<int>(0);
  for (int index = 0; index < 300; ++index) {
    FileStore::writeInBackground(file(QStringLiteral("OBJ-%1.json").arg(index)), "object",
                                 [notWritten](bool written) { *notWritten += !written; });
  }
  QObject::connect(&lifecycle, &AppLifecycle::willTerminate, [] { FileStore::waitForBackgroundWrites(); });
  QTimer::singleShot(0, [] {
    ::kill(::getpid(), SIGINT);
    ::kill(::getpid(), SIGTERM);
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(*notWritten, 0);
  EXPECT_EQ(QDir(folder.path()).entryList({"OBJ-*.json"}, QDir::Files).size(), 300);
  EXPECT_TRUE(log.lines().filter("The guide ends before").isEmpty()) << log.lines().join('\n').toStdString();
}

}  // namespace background_file_writer_test
