#include "platform/capture/ImageFolderFrameSource.h"

#include "support/QtWarningCapture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace image_folder_frame_source_test {

namespace {

// A folder of small frames, each of its own colour, written out of name order. The frames are left in landscape so
// that taking one costs next to nothing; a frame may still be dropped when the machine is busy, except the last.
class ImageFolderFrameSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, colour] : std::vector<std::pair<QString, QColor>>{
             {QStringLiteral("frame-03.png"), Qt::blue},
             {QStringLiteral("frame-01.png"), Qt::red},
             {QStringLiteral("frame-02.jpg"), Qt::green}}) {
      QImage image(16, 8, QImage::Format_RGB32);
      image.fill(colour);
      ASSERT_TRUE(image.save(path(name)));
    }
  }

  QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

  void run(const std::shared_ptr<ImageFolderFrameSource>& source) {
    source->setSampleBufferDelegate(
        [this](const QImage& frame) {
          std::lock_guard lock(mutex);
          colours.push_back(frameColour(frame.pixelColor(8, 4)));
        },
        queue);
    source->startRunning();
  }

  std::vector<char> received() {
    std::lock_guard lock(mutex);
    return colours;
  }

  bool hasReceived(const std::string& sequence) {
    const auto got = received();
    return std::search(got.begin(), got.end(), sequence.begin(), sequence.end()) != got.end();
  }

  // Whether each frame follows its predecessor in the folder's order.
  static bool isInFolderOrder(const std::vector<char>& frames, bool loops) {
    const std::string order = "rgb";
    for (size_t i = 1; i < frames.size(); ++i) {
      const auto previous = order.find(frames[i - 1]);
      const auto next = order.find(frames[i]);
      if (next <= previous && !(loops && next < previous)) return false;
    }
    return true;
  }

  QTemporaryDir folder;
  std::shared_ptr<FrameQueue> queue = FrameQueue::create(QStringLiteral("Preview Images"));
  std::mutex mutex;
  std::vector<char> colours;

 private:
  static char frameColour(QColor colour) {
    if (colour.red() > 200 && colour.green() < 50) return 'r';
    if (colour.green() > 200 && colour.red() < 50) return 'g';
    if (colour.blue() > 200 && colour.red() < 50) return 'b';
    return '?';
  }
};

}  // namespace

// The frames come slowly enough that a busy machine, which may drop a frame or two, never drops a whole round of the
// folder: that would hand the same frame over twice in a row.
TEST_F(ImageFolderFrameSourceTest, ShowsTheImagesInNameOrderOverAndOver) {
  const auto source = ImageFolderFrameSource::create(folder.path(), 5, true);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->imagePaths(), (QStringList{path(QStringLiteral("frame-01.png")),
                                               path(QStringLiteral("frame-02.jpg")),
                                               path(QStringLiteral("frame-03.png"))}));
  run(source);
  ASSERT_TRUE(waitUntil([this] { return hasReceived("br"); })) << "the folder starts again after its last image";
  source->stopRunning();
  queue->waitUntilIdle();
  EXPECT_TRUE(isInFolderOrder(received(), true));
}

TEST_F(ImageFolderFrameSourceTest, PlaysOnceWhenNotLooping) {
  const auto source = ImageFolderFrameSource::create(folder.path(), 50, false);
  ASSERT_NE(source, nullptr);
  run(source);
  ASSERT_TRUE(waitUntil([this] { return hasReceived("b"); }));
  waitUntil([] { return false; }, std::chrono::milliseconds(100));
  const auto frames = received();
  EXPECT_EQ(frames.back(), 'b');
  EXPECT_TRUE(isInFolderOrder(frames, false));
}

// A busy machine may drop any frame but the last, the unreadable one too: the folder plays over and over until it
// has been read once, and the frames go on after it.
TEST_F(ImageFolderFrameSourceTest, AnUnreadableImageIsLoggedAndSkipped) {
  QFile broken(path(QStringLiteral("frame-00.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  LogCapture log;
  const auto source = ImageFolderFrameSource::create(folder.path(), 20, true);
  run(source);
  ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Cannot read camera image ") + path("frame-00.png")); }));
  const size_t before = received().size();
  ASSERT_TRUE(waitUntil([&] { return received().size() > before; }));
  source->stopRunning();
  queue->waitUntilIdle();
  const auto frames = received();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '?'), 0) << "only readable frames arrive";
}

TEST_F(ImageFolderFrameSourceTest, AFolderWithoutImagesIsNoCamera) {
  QTemporaryDir empty;
  LogCapture log;
  EXPECT_EQ(ImageFolderFrameSource::create(empty.path(), 10, true), nullptr);
  EXPECT_TRUE(log.contains(QStringLiteral("No camera images in ") + empty.path()));
}

// The preview queue holds the source while it hands on a frame. When the main thread let go of it meanwhile, the
// source still ends on the main thread, whose loop runs its timer: ended on the queue, the timer would stay registered
// with that loop and fire on the freed source.
TEST_F(ImageFolderFrameSourceTest, LetGoOfLastOnThePreviewQueueItEndsOnTheMainThread) {
  auto source = ImageFolderFrameSource::create(folder.path(), 50, true);
  ASSERT_NE(source, nullptr);
  std::atomic<bool> entered = false;
  std::atomic<bool> released = false;
  // The source keeps its delegate until it ends.
  auto token = std::make_shared<int>();
  const std::weak_ptr<int> delegateKept = token;
  source->setSampleBufferDelegate(
      [&, kept = std::move(token)](const QImage& /*frame*/) {
        entered = true;
        released.wait(false);
      },
      queue);
  source->startRunning();
  ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
  const QtWarningCapture warnings;

  source.reset();
  released = true;
  released.notify_all();
  queue->waitUntilIdle();
  EXPECT_FALSE(delegateKept.expired()) << "ended on the preview queue";
  EXPECT_TRUE(waitUntil([&] { return delegateKept.expired(); }));
  EXPECT_EQ(warnings.lines(), QStringList());
}

}  // namespace image_folder_frame_source_test
