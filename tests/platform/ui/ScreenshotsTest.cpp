/*
 * Checks where screenshots land, how their files are named, and that no folder means no file. Each
 * test points the environment variable for the folder at its own value through a scoped guard,
 * then saves a label.
 */
#include "support/Screenshots.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace screenshots_test {

namespace {

// Puts the former value back when it leaves scope, so one test's folder does not leak into the
// next.
class ScreenshotFolder {
 public:
  explicit ScreenshotFolder(const QString& path) : _previous(qgetenv("GUIDE_SCREENSHOT_DIR")) {
    qputenv("GUIDE_SCREENSHOT_DIR", path.toUtf8());
  }
  ~ScreenshotFolder() { qputenv("GUIDE_SCREENSHOT_DIR", _previous); }

 private:
  QByteArray _previous;
};

}  // namespace

TEST(ScreenshotsTest, OnePicturePerPhoneSizeNamedAfterScreenStateAndSize) {
  QTemporaryDir folder;
  // Declared after the temporary folder, so the variable is restored before the folder is deleted.
  const ScreenshotFolder set(folder.filePath("screens"));
  QLabel label("Hello");
  label.resize(200, 100);
  Screenshots::saveAtPhoneSizes(label, "Greeting", "plain");
  for (const char* name : {"Greeting-plain-360x640.png", "Greeting-plain-430x860.png"}) {
    SCOPED_TRACE(name);
    const QImage picture(folder.filePath(QStringLiteral("screens/") + name));
    ASSERT_FALSE(picture.isNull());
    // The expected width comes out of the name: "Greeting-plain-360x640.png" gives "360x640.png",
    // then "360".
    EXPECT_EQ(picture.size().width(), QString(name).section('-', 2).section('x', 0, 0).toInt());
  }
  EXPECT_EQ(label.size(), QSize(200, 100)) << "the widget gets its size back";
}

// File names are passed to shells and links unquoted.
TEST(ScreenshotsTest, APictureNameHoldsNoSpaces) {
  QTemporaryDir folder;
  const ScreenshotFolder set(folder.path());
  QLabel label("Hello");
  label.resize(200, 100);
  const QString path = Screenshots::save(label, "Greeting card", "two words");
  EXPECT_EQ(QFileInfo(path).fileName(), "Greeting-card-two-words-200x100.png");
  EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(ScreenshotsTest, WithoutAFolderNothingIsWritten) {
  const ScreenshotFolder unset(QString{});
  QLabel label("Hello");
  EXPECT_TRUE(Screenshots::save(label, "Greeting", "plain").isEmpty());
}

}  // namespace screenshots_test
