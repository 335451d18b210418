#include "platform/app/HomeLock.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace home_lock_test {

// A home whose lock file cannot be made (a folder stands in its place; a network home whose lock manager cannot be
// reached fails the lock the same way) but that can be written is held without the lock, and the log says why.
TEST(HomeLockTest, AWritableHomeWhoseLockCannotBeMadeIsHeldWithoutTheLock) {
  const QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkdir("guide.lock"));
  const LogCapture log;
  HomeLock lock(home.path());

  EXPECT_EQ(lock.acquire(), HomeLock::Outcome::holding) << lock.refusal().toStdString();
  EXPECT_EQ(log.lines().filter("cannot be locked (its lock file cannot be made: Is a directory): the guide starts "
                               "without the lock")
                .size(),
            1)
      << log.lines().join('\n').toStdString();
}

// A guide that has begun to end holds the home's lock while it writes its last files, and no longer listens: a start
// in the meantime waits for it to end and then holds the home, instead of being refused.
TEST(HomeLockTest, AStartWhileAnotherGuideEndsWaitsForItAndThenHoldsTheHome) {
  const QTemporaryDir home;
  QProcess ending;
  ending.start("flock", {home.filePath("guide.lock"), "-c", "echo locked; sleep 2"});
  ASSERT_TRUE(ending.waitForReadyRead(10000)) << "the lock was not taken";
  const LogCapture log;
  HomeLock lock(home.path());

  EXPECT_EQ(lock.acquire(), HomeLock::Outcome::holding) << lock.refusal().toStdString();
  EXPECT_TRUE(ending.waitForFinished(1000)) << "held while the other guide still held it";
  EXPECT_EQ(log.lines().filter("A guide is ending on the home ").size(), 1) << log.lines().join('\n').toStdString();
}

}  // namespace home_lock_test
