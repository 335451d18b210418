/*
 * Checks what a frame source does to a camera frame before its delegates see it: turning and
 * cutting it to portrait, working out the field of view that is left, converting the pixel format
 * and reading codes. The portrait tests call the static functions directly with painted images.
 * The fixture's tests push frames through a scripted source, whose frames arrive on a frame queue
 * and whose codes arrive on the main queue. The last test goes through the environment variables
 * that choose the default source.
 */
#include "platform/capture/FrameSource.h"

#include "platform/capture/CodeImages.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/app/MainQueue.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace frame_source_test {

namespace {

QImage filled(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A source wired to a frame queue, recording what its two delegates receive.
class FrameSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { useSource(ScriptedFrameSource::Settings()); }

  // Replaces the current source and wires the new one to the same recorders. What was recorded
  // before stays, so a test that needs other settings calls this before it pushes anything.
  void useSource(ScriptedFrameSource::Settings settings) {
    source = ScriptedFrameSource::create(std::move(settings));
    source->setSampleBufferDelegate(
        [this](const QImage& frame) {
          // The delegate runs on the queue's thread while the tests read from their own, hence the
          // lock. The reports below need none: they are written on the main thread, where the
          // tests read them too.
          std::lock_guard lock(mutex);
          frames.push_back(frame);
        },
        queue);
    source->setMetadataObjectsDelegate([this](const std::vector<MachineReadableCode>& codes) {
      EXPECT_TRUE(MainQueue::isMainThread());
      reports.push_back(codes);
    });
  }

  // Returns a copy, so the caller can look through it without holding the lock. The tests call
  // this straight after push with no wait between, and so count on push returning only once the
  // frame is delivered.
  std::vector<QImage> receivedFrames() {
    std::lock_guard lock(mutex);
    return frames;
  }

  std::shared_ptr<FrameQueue> queue = FrameQueue::create(QStringLiteral("Preview Images"));
  std::shared_ptr<ScriptedFrameSource> source;
  std::mutex mutex;
  std::vector<QImage> frames;
  std::vector<std::vector<MachineReadableCode>> reports;
};

}  // namespace

TEST(FrameSourcePortraitTest, EveryFrameBecomesA720By1280PortraitImage) {
  struct Case {
    const char* name;
    QSize size;
  };
  const std::vector<Case> cases{
      {"landscape 1280 x 720", QSize(1280, 720)},
      {"portrait 1080 x 1920", QSize(1080, 1920)},
      {"landscape 4:3", QSize(640, 480)},
      {"already 720 x 1280", QSize(720, 1280)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A quarter turn swaps the sides before the cut. Upright, 640 x 480 keeps its height and a
    // width of 270; turned, it is 480 x 640 and keeps a width of 360. Both are 9:16 and scale to
    // 720 x 1280.
    for (const int rotation : {0, 90, 180, 270})
      EXPECT_EQ(FrameSource::portraitFrame(filled(c.size, Qt::gray), rotation).size(), QSize(720, 1280)) << rotation;
  }
}

TEST(FrameSourcePortraitTest, ALandscapeFrameIsTurnedAQuarterClockwise) {
  QImage landscape = filled(QSize(1280, 720), Qt::white);
  // The landscape frame's top edge becomes the portrait frame's right edge.
  for (int x = 0; x < 1280; ++x)
    for (int y = 0; y < 40; ++y) landscape.setPixelColor(x, y, Qt::red);
  // A clockwise quarter turn takes the point (x, y) to (719 - y, x). The red rows 0 to 39
  // therefore land in columns 680 to 719, which hold the probe at 710. The probe at (10, 640)
  // comes from row 709 and the one at (360, 10) from row 359, both white.
  const QImage portrait = FrameSource::portraitFrame(landscape, 90);
  EXPECT_EQ(portrait.pixelColor(710, 640), QColor(Qt::red));
  EXPECT_EQ(portrait.pixelColor(10, 640), QColor(Qt::white));
  EXPECT_EQ(portrait.pixelColor(360, 10), QColor(Qt::white));
}

// A desktop's camera films upright: its landscape frame keeps its top at the top and loses its sides.
TEST(FrameSourcePortraitTest, AnUprightLandscapeFrameIsCutToItsMiddleNotTurned) {
  QImage landscape = filled(QSize(1280, 720), Qt::white);
  for (int x = 0; x < 1280; ++x) {
    for (int y = 0; y < 40; ++y) landscape.setPixelColor(x, y, Qt::red);
    // Columns beyond the middle 405 fall away.
    if (x < 400 || x >= 880)
      for (int y = 40; y < 720; ++y) landscape.setPixelColor(x, y, Qt::blue);
  }
  // A 9:16 cut of the full height is 720 * 9 / 16 = 405 columns wide, about 438 to 842, and is
  // enlarged by 1280 / 720. The probes at 10 and 710 come from about columns 443 and 837, inside
  // the white band from 400 to 879. Blue there would mean the cut was too wide or off centre, and
  // red at the top shows that nothing was turned.
  const QImage portrait = FrameSource::portraitFrame(landscape, FrameSource::uprightRotation);
  EXPECT_EQ(portrait.pixelColor(360, 10), QColor(Qt::red));
  EXPECT_EQ(portrait.pixelColor(10, 640), QColor(Qt::white));
  EXPECT_EQ(portrait.pixelColor(710, 640), QColor(Qt::white));
  EXPECT_EQ(portrait.pixelColor(360, 1270), QColor(Qt::white));
}

// The field of view across the portrait frame's long side: what the cut leaves of the camera's.
TEST(FrameSourcePortraitTest, APortraitFrameCutFromAWiderOneShowsLessOfTheFieldOfView) {
  struct Case {
    const char* name;
    QSize upright;
    double expected;
  };
  // The 60 degrees span the longer side of the uncut frame, and the tangent of the half angle
  // shrinks with the part that is kept. For 1280 x 720 that is 2 * atan(tan(30°) * 720 / 1280) =
  // 35.983. For 720 x 1600 only 1280 of the 1600 rows stay, giving 2 * atan(tan(30°) * 0.8) =
  // 49.583. A frame that loses only width keeps all 60.
  const std::vector<Case> cases{
      {"turned from a phone's landscape sensor", QSize(720, 1280), 60},
      {"upright 16:9 landscape: its height", QSize(1280, 720), 35.983},
      {"upright 4:3 landscape: its height", QSize(640, 480), 46.826},
      {"portrait 3:4: its height", QSize(480, 640), 60},
      {"taller than 9:16: cut at top and bottom", QSize(720, 1600), 49.583},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(FrameSource::portraitFieldOfView(c.upright, 60), c.expected, 0.001);
  }
}

TEST_F(FrameSourceTest, FramesReachTheDelegateOnlyWhileRunningAndTurnOnlyInPortrait) {
  // Of the four equal frames pushed here, the first comes before the start and the last after the
  // stop, so just the middle two may arrive. The sizes then tell them apart: the one pushed before
  // setPortrait keeps its 1280 x 720.
  source->push(filled(QSize(1280, 720), Qt::gray));
  EXPECT_TRUE(receivedFrames().empty());

  source->startRunning();
  source->push(filled(QSize(1280, 720), Qt::gray));
  source->setPortrait();
  source->push(filled(QSize(1280, 720), Qt::gray));
  source->stopRunning();
  source->push(filled(QSize(1280, 720), Qt::gray));

  const auto received = receivedFrames();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].size(), QSize(1280, 720));
  EXPECT_EQ(received[1].size(), QSize(720, 1280));
}

// Until a frame comes the camera's whole field of view counts; a frame cut to portrait tells what it still shows.
TEST_F(FrameSourceTest, AFrameCutToPortraitTellsTheFieldOfViewItShows) {
  struct Case {
    const char* name;
    int rotation;
    double fieldOfView;
  };
  for (const Case& c : {Case{"upright", FrameSource::uprightRotation, 35.983}, Case{"turned", 90, 60}}) {
    SCOPED_TRACE(c.name);
    ScriptedFrameSource::Settings settings;
    settings.rotation = c.rotation;
    useSource(settings);
    source->startRunning();
    source->setPortrait();
    // No frame has come yet, so the source cannot know the shape of the cut and gives the whole 60
    // degrees. The 1280 x 720 frame then decides: upright, its height becomes the long side and
    // 35.983 is left; turned, its width does and nothing is lost.
    EXPECT_EQ(source->videoFieldOfView(), 60);
    source->push(filled(QSize(1280, 720), Qt::gray));
    EXPECT_NEAR(source->videoFieldOfView(), c.fieldOfView, 0.001);
  }
}

TEST_F(FrameSourceTest, FramesArriveInTheChosenPixelFormat) {
  struct Case {
    const char* name;
    std::optional<quint32> pixelFormat;
    QImage::Format format;
  };
  const std::vector<Case> cases{
      {"32BGRA", FrameSource::pixelFormat32BGRA, QImage::Format_ARGB32},
      {"24BGR", FrameSource::pixelFormat24BGR, QImage::Format_BGR888},
      {"32RGBA", FrameSource::pixelFormat32RGBA, QImage::Format_RGBA8888},
  };
  source->startRunning();
  source->setPortrait();
  // The frame already has the portrait size, so the format is what this test watches change.
  source->push(filled(QSize(720, 1280), Qt::gray));
  ASSERT_EQ(receivedFrames().size(), 1u);
  EXPECT_EQ(receivedFrames().back().format(), QImage::Format_RGB32) << "no format chosen: left as made";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case holds a value, so the optional can be dereferenced. The source keeps running: a
    // newly chosen format has to apply from the next frame on, without a restart.
    source->setVideoPixelFormat(*c.pixelFormat);
    source->push(filled(QSize(720, 1280), Qt::gray));
    EXPECT_EQ(receivedFrames().back().format(), c.format);
  }
}

TEST_F(FrameSourceTest, CodesAreReadFromThePortraitFrameAndReportedOnTheMainQueue) {
  ScriptedFrameSource::Settings turned;
  turned.rotation = 90;
  useSource(turned);
  source->setMetadataObjectTypes({MachineReadableCode::Type::qr});
  source->startRunning();
  source->setPortrait();
  const QImage code = CodeImages::qrFixture(QStringLiteral("qr-object-id.png"));
  // In the landscape frame the code sits near the top left; turned to portrait it is near the top right.
  source->push(CodeImages::frameWith(code, QPoint(100, 50), QSize(1280, 720)));
  source->push(filled(QSize(1280, 720), Qt::white));
  // Reports are delivered through the main queue, so they show up only once it has been drained.
  // Both frames are pushed before that, which lets the count of one also prove that the white
  // frame gave no report.
  drainMainQueue();

  ASSERT_EQ(reports.size(), 1u) << "a frame without codes is not reported";
  ASSERT_EQ(reports[0].size(), 1u);
  EXPECT_EQ(reports[0][0].text, QStringLiteral("OBJ-TEST-0001"));
  // The code was placed at x 100, y 50 and is taken to be at most 116 pixels a side. The clockwise
  // turn makes its distance from the top the distance from the right edge, so x lies between 554
  // and 670, while its old x becomes y, between 100 and 216. Corners given in landscape
  // coordinates would fail the x bounds.
  for (const QPointF& corner : reports[0][0].corners) {
    EXPECT_GT(corner.x(), 720 - 50 - 116);
    EXPECT_LT(corner.x(), 720 - 50);
    EXPECT_GT(corner.y(), 100);
    EXPECT_LT(corner.y(), 100 + 116);
  }
}

TEST_F(FrameSourceTest, OnlyTheChosenCodeTypesAreReported) {
  const QImage qr = CodeImages::frameWith(CodeImages::qrFixture(QStringLiteral("qr-https-link.png")), QPoint(40, 40),
                                          QSize(720, 1280));
  source->startRunning();
  source->setPortrait();
  // No type has been chosen at this point, and the next push looks for another type than the one
  // in the picture. Neither may report, and the same picture pushed a third time shows that it was
  // readable all along.
  source->push(qr);
  source->setMetadataObjectTypes({MachineReadableCode::Type::ean13});
  source->push(qr);
  drainMainQueue();
  EXPECT_TRUE(reports.empty());

  source->setMetadataObjectTypes({MachineReadableCode::Type::ean13, MachineReadableCode::Type::qr});
  source->push(qr);
  drainMainQueue();
  EXPECT_EQ(reports.size(), 1u);
}

TEST(FrameSourceDefaultTest, TheEnvironmentChoosesTheSourceAndItsFieldOfView) {
  QTemporaryDir folder;
  // The folder needs one image, since a folder without any yields no source.
  filled(QSize(4, 4), Qt::gray).save(QDir(folder.path()).filePath(QStringLiteral("a.png")));
  const QString missing = QDir(folder.path()).filePath(QStringLiteral("missing"));
  struct Case {
    const char* name;
    QString source;
    QString fieldOfView;
    QString rotation;
    bool exists;
    double expectedFieldOfView;
    int expectedRotation;
    QString logLine;
  };
  // Settings left empty or unreadable fall back to 60 degrees and no rotation; an unreadable one
  // is also logged. Where no source is expected, the last two numbers are not looked at.
  const std::vector<Case> cases{
      {"none", QStringLiteral("none"), {}, {}, false, 0, 0, {}},
      {"folder", folder.path(), QStringLiteral("75"), {}, true, 75, 0, {}},
      {"folder, bad field of view", folder.path(), QStringLiteral("wide"), {}, true, 60, 0,
       QStringLiteral("Ignoring GUIDE_CAMERA_FIELD_OF_VIEW: \"wide\" is not a positive number")},
      {"folder of a phone's sensor", folder.path(), {}, QStringLiteral("90"), true, 60, 90, {}},
      {"folder, bad rotation", folder.path(), {}, QStringLiteral("45"), true, 60, 0,
       QStringLiteral("Ignoring GUIDE_CAMERA_ROTATION: \"45\" is not 0, 90, 180 or 270")},
      {"missing path", missing, {}, {}, false, 0, 0, QStringLiteral("Camera source not found: ") + missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that a line logged by an earlier case cannot satisfy a later
    // one.
    LogCapture log;
    qputenv("GUIDE_CAMERA_SOURCE", c.source.toUtf8());
    qputenv("GUIDE_CAMERA_FIELD_OF_VIEW", c.fieldOfView.toUtf8());
    qputenv("GUIDE_CAMERA_ROTATION", c.rotation.toUtf8());
    const auto source = FrameSource::createDefault();
    ASSERT_EQ(source != nullptr, c.exists);
    if (source) {
      EXPECT_NE(std::dynamic_pointer_cast<ImageFolderFrameSource>(source), nullptr);
      EXPECT_EQ(source->videoFieldOfView(), c.expectedFieldOfView);
      EXPECT_EQ(source->rotation(), c.expectedRotation);
    }
    if (!c.logLine.isEmpty()) {
      EXPECT_TRUE(log.contains(c.logLine)) << log.lines().join('\n').toStdString();
    }
  }
  // The environment belongs to the whole process, and later tests would otherwise see the last
  // case's values.
  qunsetenv("GUIDE_CAMERA_SOURCE");
  qunsetenv("GUIDE_CAMERA_FIELD_OF_VIEW");
  qunsetenv("GUIDE_CAMERA_ROTATION");
}

}  // namespace frame_source_test
