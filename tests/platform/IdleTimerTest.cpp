#include "platform/app/IdleTimer.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// The desktop's screen saver as the guide sees it on the bus: it hands out receipts and takes them back.
class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  std::set<uint> held;
  QStringList calls;

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    calls.append(QStringLiteral("Inhibit %1: %2").arg(application, reason));
    held.insert(++_lastCookie);
    return _lastCookie;
  }
  void UnInhibit(uint cookie) {
    calls.append(QStringLiteral("UnInhibit"));
    held.erase(cookie);
  }

 private:
  uint _lastCookie = 40;
};

// A session bus of the test's own, so that the desktop the tests run on is left alone.
class IdleTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("session.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(dir.path())
                     .toUtf8());
    config.close();
    daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is missing";
    ASSERT_TRUE(waitUntil([this] { return daemon.canReadLine(); }));
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    guide = QDBusConnection::connectToBus(address, "guide");
    ASSERT_TRUE(guide.isConnected()) << address.toStdString();
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus("guide");
    QDBusConnection::disconnectFromBus("screen saver");
    daemon.kill();
    daemon.waitForFinished();
  }

  void startScreenSaver() {
    auto desktop = QDBusConnection::connectToBus(address, "screen saver");
    ASSERT_TRUE(desktop.registerObject(IdleTimer::screenSaverPath, &screenSaver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerService(IdleTimer::screenSaverService));
  }

  QTemporaryDir dir;
  QProcess daemon;
  QString address;
  QDBusConnection guide{QString()};
  FakeScreenSaver screenSaver;
};

}  // namespace

TEST_F(IdleTimerTest, TheScreenSaverIsHeldOffExactlyWhileTheIdleTimerIsDisabled) {
  startScreenSaver();
  auto timer = IdleTimer::create(guide.name());
  const QString playing = "Speaking or playing";
  const QString camera = "Showing the camera";
  struct Step {
    const char* name;
    std::vector<std::pair<QString, bool>> changes;
    bool disabled;
    size_t held;
    int inhibitions;
  };
  const std::vector<Step> steps{
      {"disabled", {{playing, true}}, true, 1, 1},
      {"disabled again", {{playing, true}}, true, 1, 1},
      {"enabled", {{playing, false}}, false, 0, 1},
      // The second change comes before the screen saver has answered the first.
      {"disabled and enabled at once", {{playing, true}, {playing, false}}, false, 0, 2},
      {"disabled, enabled and disabled again at once", {{playing, true}, {playing, false}, {playing, true}}, true, 1, 3},
      {"disabled for a second reason", {{camera, true}}, true, 1, 3},
      {"the first reason ends, the second holds on", {{playing, false}}, true, 1, 3},
      {"the second reason ends too", {{camera, false}}, false, 0, 3},
      {"a reason that never held ends", {{playing, false}}, false, 0, 3},
  };
  const QString inhibition = "Inhibit " + QCoreApplication::applicationName() + ": " + playing;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    for (const auto& [reason, disabled] : step.changes) timer->setIdleTimerDisabled(disabled, reason);
    EXPECT_EQ(timer->isIdleTimerDisabled(), step.disabled);
    EXPECT_TRUE(waitUntil([&] {
      return screenSaver.held.size() == step.held && screenSaver.calls.count(inhibition) == step.inhibitions;
    })) << screenSaver.calls.join(", ").toStdString();
  }
  timer->setIdleTimerDisabled(true, camera);
  const QString cameraInhibition = "Inhibit " + QCoreApplication::applicationName() + ": " + camera;
  EXPECT_TRUE(waitUntil([&] { return screenSaver.calls.contains(cameraInhibition); })) << "the screen saver is told why";
  timer.reset();
  EXPECT_TRUE(waitUntil([&] { return screenSaver.held.empty(); })) << "a timer that goes gives its hold back";
}

TEST_F(IdleTimerTest, WithoutABusOrAScreenSaverOnlyTheFlagChanges) {
  const LogCapture log;
  struct Case {
    const char* name;
    QString busName;
    QString line;
  };
  const std::vector<Case> cases{
      {"no bus", "no bus", QString()},
      {"no screen saver", guide.name(), "Screen saver not held off: org.freedesktop.DBus.Error.ServiceUnknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto timer = IdleTimer::create(c.busName);
    timer->setIdleTimerDisabled(true, "Speaking or playing");
    EXPECT_TRUE(timer->isIdleTimerDisabled());
    if (!c.line.isEmpty()) {
      EXPECT_TRUE(waitUntil([&] { return log.contains(c.line); })) << log.lines().join('\n').toStdString();
    }
    timer->setIdleTimerDisabled(false, "Speaking or playing");
    EXPECT_FALSE(timer->isIdleTimerDisabled());
  }
}

#include "IdleTimerTest.moc"
