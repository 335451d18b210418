#include "app/AppStartup.h"

#include "platform/app/SharedInstance.h"
#include "platform/ui/Animations.h"
#include "server/DownloadsManager.h"
#include "app/FirstStartVisitor.h"
#include "app/ScopedEnvironment.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"
#include "ui/preview/PreviewViewController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>

namespace weak_link_test {

namespace {

using namespace std::chrono_literals;

struct GuideRun {
  QSet<QString> files;
  int connections = 0;
  double seconds = 0;
};

// A first start on a fresh home without a position against the stand-in with the demo content and the given faults,
// until the files expected have arrived or the time is up; without expected files, until the downloads have had
// nothing to do for a few seconds.
GuideRun startTheGuide(const QStringList& faults, std::chrono::milliseconds limit, const QSet<QString>& expected = {}) {
  TemporaryHome home;
  ContentServerProcess server(faults);
  EXPECT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  const QString noPosition = home.filePath("still.jsonl");
  EXPECT_TRUE(QFile(noPosition).open(QIODevice::WriteOnly));
  const ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                      {"GUIDE_CAMERA_SOURCE", "none"},
                                      {"GUIDE_SENSOR_SCRIPT", noPosition},
                                      {"GUIDE_AUDIO_OUTPUT_FILE", home.filePath("spoken.wav")},
                                      {"LANGUAGE", "en"}};
  const Animations::Disabled noAnimations;
  GuideRun run;
  {
    AppStartup startup(std::make_shared<AppServices>());
    startup.start();
    FirstStartVisitor visitor;
    const QDir data(home.filePath("data"));
    QElapsedTimer clock;
    clock.start();
    qint64 quietSince = 0;
    waitUntil(
        [&] {
          visitor.answer();
          const QStringList files = data.entryList(QDir::Files);
          run.files = QSet<QString>(files.begin(), files.end());
          if (!expected.isEmpty()) return run.files.contains(expected);
          const auto downloads = DownloadsManager::shared();
          if (!startup.home()->objectData() || !downloads->toDownloadQueue().isEmpty() ||
              !downloads->processingKeys().empty())
            quietSince = clock.elapsed();
          return clock.elapsed() - quietSince > 3000;
        },
        limit);
    run.seconds = clock.elapsed() / 1000.0;
    startup.window().close();
    drainMainQueue();
  }
  SharedInstances::resetAll();
  run.connections = static_cast<int>(server.errorOutput().count(QRegularExpression("Client \\S+ connected")));
  return run;
}

}  // namespace

// A link that drops a few seconds after each connect, with files answered late: the guide cannot tell it from a
// server whose answer ends the connection, yet every file the guide wants arrives, later than on a good link.
TEST(WeakLinkTest, EveryFileArrivesWithinThreeMinutes) {
  const GuideRun good = startTheGuide({}, 60s);
  ASSERT_GE(good.files.size(), 30) << "the demo's files on a good link";
  const GuideRun weak =
      startTheGuide({"--disconnect-after-ms", "2000-5000", "--file-ack-delay-ms", "1500"}, 180s, good.files);
  std::cout << "Weak link: " << (good.files & weak.files).size() << " of " << good.files.size() << " files in "
            << weak.seconds << " s over " << weak.connections << " connections\n";
  EXPECT_TRUE(weak.files.contains(good.files)) << (good.files - weak.files).size() << " missing";
}

}  // namespace weak_link_test
