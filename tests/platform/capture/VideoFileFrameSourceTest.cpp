/*
 * Checks that a video file can serve as a camera, using small videos that the tests write
 * themselves. One test plays such a video through a frame queue and looks at the size of the
 * frames, one opens a video with two of OpenCV's backends turned off, and one offers a file that
 * is no video.
 */
#include "platform/capture/VideoFileFrameSource.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace video_file_frame_source_test {

TEST(VideoFileFrameSourceTest, PlaysALandscapeVideoAsPortraitFrames) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("walk.avi"));
  cv::VideoWriter writer(path.toStdString(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, cv::Size(640, 360));
  if (!writer.isOpened()) GTEST_SKIP() << "no MJPG writer in this OpenCV";
  for (int i = 0; i < 5; ++i) writer.write(cv::Mat(360, 640, CV_8UC3, cv::Scalar(40 * i, 80, 160)));
  writer.release();

  const auto source = VideoFileFrameSource::create(path, 200.0, false);
  ASSERT_NE(source, nullptr);
  const auto queue = FrameQueue::create(QStringLiteral("Preview Images"));
  std::mutex mutex;
  std::vector<QSize> sizes;
  source->setPortrait();
  source->setSampleBufferDelegate(
      [&](const QImage& frame) {
        std::lock_guard lock(mutex);
        sizes.push_back(frame.size());
      },
      queue);
  source->startRunning();
  // The delegate fills the list on the queue's thread, so even this check for emptiness takes the
  // lock.
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(mutex);
    return !sizes.empty();
  }));
  source->stopRunning();
  // Stopping comes first, so that the queue can run dry. The lock is taken only afterwards: held
  // during this wait, it would block a delegate still at work, and the wait would never end.
  queue->waitUntilIdle();
  std::lock_guard lock(mutex);
  // Five frames were written and the video plays once. Frames may be dropped on the way, so fewer
  // are fine.
  EXPECT_LE(sizes.size(), 5u);
  for (const QSize& size : sizes) EXPECT_EQ(size, QSize(720, 1280));
}

// OpenCV reads which video backends it may use once, at its first video: the check runs in a process of its own,
// where FFmpeg and GStreamer are turned off before then, as on a system whose OpenCV was built without them.
TEST(VideoFileFrameSourceTest, AMotionJpegVideoOpensWithoutFFmpegAndGStreamer) {
  // In this style the child process starts the test program afresh instead of continuing from a
  // fork, so it does not inherit backends that an earlier test made OpenCV load.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The result becomes the exit code: 0 when the source opens, 1 when it does not, 2 when the
  // video could not even be written.
  const auto opens = [] {
    qputenv("OPENCV_VIDEOIO_PRIORITY_FFMPEG", "0");
    qputenv("OPENCV_VIDEOIO_PRIORITY_GSTREAMER", "0");
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath(QStringLiteral("walk.avi")).toStdString();
    cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25,
                           cv::Size(64, 48));
    if (!writer.isOpened()) return 2;
    for (int i = 0; i < 3; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(60 * i, 80, 160)));
    writer.release();
    return VideoFileFrameSource::create(QString::fromStdString(path), std::nullopt, false) ? 0 : 1;
  };
  // The lambda returns before _Exit ends the process, so its temporary folder is still removed;
  // exit handlers and static destructors are skipped.
  EXPECT_EXIT(std::_Exit(opens()), ::testing::ExitedWithCode(0), "");
}

TEST(VideoFileFrameSourceTest, AFileThatIsNoVideoIsNoCamera) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("notes.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("no frames here");
  file.close();
  LogCapture log;
  EXPECT_EQ(VideoFileFrameSource::create(path, std::nullopt, true), nullptr);
  EXPECT_TRUE(log.contains(QStringLiteral("Cannot open camera video ") + path));
}

}  // namespace video_file_frame_source_test
