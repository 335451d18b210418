#include "core/BackgroundFileWriter.h"
#include "core/FileStore.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace background_file_writer_test {

namespace {

class BackgroundFileWriterTest : public ::testing::Test {
 protected:
  QString file(const QString& name) const { return folder.filePath(name); }

  QTemporaryDir folder;
};

}  // namespace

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

}  // namespace background_file_writer_test
