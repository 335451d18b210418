/*
 * Follows a picture from the choice on an action sheet to the callback that receives it. The
 * picker adds its choices to the sheet, gets an image from the camera or from a file, and presents
 * a framing step on the editor; the step's choose button hands the picture over and its cancel
 * button drops it. Each test replaces chooseFile, where a file may be asked for, with a function
 * that returns a path, so no dialog waits for a person.
 */
#include "ui/components/ImagePicker.h"

#include "core/SequencedAlert.h"
#include "platform/app/SharedInstance.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Window.h"
#include "platform/ui/ZoomableImageView.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "sensing/CameraManager.h"
#include "ui/components/ImageEditViewController.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace image_picker_test {

namespace {

// Needs nothing of its own: it is the controller on which the framing step is presented.
class Editor : public ViewController {};

class ImagePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No camera unless a test gives one: the machine's own must not decide.
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    window.setRootViewController(editor);
    window.show();
  }
  // The camera manager is shared by the whole process, so the one put in by a test must not stay
  // for the next.
  void TearDown() override { SharedInstance<CameraManager>::reset(); }

  // Null when nothing is presented and also when something other than the framing step is, which
  // lets the camera test poll it until the step appears.
  std::shared_ptr<ImageEditViewController> framingStep() const {
    return std::dynamic_pointer_cast<ImageEditViewController>(editor->presentedViewController());
  }

  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<Editor> editor = std::make_shared<Editor>();
  std::shared_ptr<SequencedAlert> sheet =
      SequencedAlert::alertControllerWithTitle("Picture", "", SequencedAlert::Style::actionSheet);
  std::vector<QImage> chosen;
  // Declared last because it is built from editor and sheet and its handler writes to chosen.
  // Members are destroyed in reverse order, so the picker also goes before them.
  ImagePicker picker{editor, *sheet, [this](const QImage& picture) { chosen.push_back(picture); }};
};

}  // namespace

TEST_F(ImagePickerTest, ItsChoicesComeFirstCameraThenFiles) {
  // The picker put its two choices on the sheet when the fixture was built, so an action added now
  // comes third.
  sheet->addAction(SequencedAlert::Action::create("Cancel", SequencedAlert::Action::Style::cancel, {}));
  ASSERT_EQ(sheet->actions().size(), 3u);
  EXPECT_EQ(sheet->actions()[0]->title(), "Take a photo");
  EXPECT_EQ(sheet->actions()[1]->title(), "Choose a picture");
  EXPECT_EQ(sheet->actions()[2]->title(), "Cancel");
}

TEST_F(ImagePickerTest, WithoutACameraTakingAPhotoPicksFromTheFiles) {
  ASSERT_FALSE(ImagePicker::isSourceAvailable(ImagePicker::Source::camera));
  int asked = 0;
  picker.chooseFile = [&asked] {
    ++asked;
    return fixturePath(QStringLiteral("codes/qr-object-id.png"));
  };
  sheet->actions()[0]->perform();
  EXPECT_EQ(asked, 1);
  // A file leads to the framing step within the call itself, so nothing is waited for here, unlike
  // with the camera.
  ASSERT_NE(framingStep(), nullptr);
  EXPECT_EQ(framingStep()->imageView()->image(), QImage(fixturePath(QStringLiteral("codes/qr-object-id.png"))));
}

// The frame's size and colour tell the camera's picture from any other.
TEST_F(ImagePickerTest, TakingAPhotoTakesTheCaptureSessionsNextFrameAndLeavesTheSessionAsItWas) {
  QTemporaryDir frames;
  ASSERT_TRUE(frames.isValid());
  QImage frame(QSize(64, 48), QImage::Format_RGB32);
  frame.fill(Qt::darkCyan);
  ASSERT_TRUE(frame.save(frames.filePath(QStringLiteral("0001.png"))));
  const auto source = ImageFolderFrameSource::create(frames.path(), 50, true);
  // The picker already exists at this point, so it has to look up the camera when the choice is
  // made and not when it is built.
  SharedInstance<CameraManager>::replace(CameraManager::create(source));
  ASSERT_TRUE(ImagePicker::isSourceAvailable(ImagePicker::Source::camera));
  picker.chooseFile = [] {
    ADD_FAILURE() << "a camera exists, the files are not asked";
    return QString();
  };

  sheet->actions()[0]->perform();
  EXPECT_TRUE(source->isRunning());
  // The frame arrives some time after the tap, while the source is running.
  ASSERT_TRUE(waitUntil([this] { return framingStep() != nullptr; }));
  EXPECT_EQ(framingStep()->imageView()->image().size(), frame.size());
  // The session was idle before the tap, so it has to be idle again once the frame is taken.
  EXPECT_FALSE(source->isRunning());
  QTest::mouseClick(framingStep()->chooseButton(), Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1u);
  // The frame has a single colour, so this pixel matches whichever part of it the framing keeps.
  EXPECT_EQ(chosen.front().pixel(1, 1), frame.pixel(1, 1));

  // A session that runs for recognition goes on running after the picture.
  const auto camera = CameraManager::shared();
  camera->start();
  picker.startPicker(ImagePicker::Source::camera);
  ASSERT_TRUE(waitUntil([this] { return framingStep() != nullptr; }));
  EXPECT_TRUE(source->isRunning());
  // Stopped first, so that no new frames come in while the pending ones are drained, and both
  // before the source and its folder go away.
  camera->stop();
  camera->drainFrames();
}

TEST_F(ImagePickerTest, AChosenFileIsFramedAndHandedOver) {
  picker.chooseFile = [] { return fixturePath(QStringLiteral("codes/qr-object-id.png")); };
  sheet->actions()[1]->perform();
  const auto step = framingStep();
  ASSERT_NE(step, nullptr);
  EXPECT_FALSE(step->imageView()->image().isNull());
  Screenshots::saveAtPhoneSizes(window, "ImageEditViewController", "framing");
  QTest::mouseClick(step->chooseButton(), Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1u);
  // The picture handed over is square, whatever the shape of the file.
  EXPECT_EQ(chosen.front().width(), chosen.front().height());
  EXPECT_EQ(editor->presentedViewController(), nullptr);
}

TEST_F(ImagePickerTest, ACancelledOrUnreadableFileChangesNothing) {
  const LogCapture log;
  picker.chooseFile = [] { return QString(); };
  picker.startPicker(ImagePicker::Source::photoLibrary);
  EXPECT_EQ(editor->presentedViewController(), nullptr);
  picker.chooseFile = [] { return fixturePath(QStringLiteral("codes/README.txt")); };
  picker.startPicker(ImagePicker::Source::photoLibrary);
  EXPECT_EQ(editor->presentedViewController(), nullptr);
  // Exactly one line for both attempts: an empty path means the user cancelled and is not logged,
  // while a file that is no picture is.
  EXPECT_TRUE(log.lines().filter("Picture could not be read: ").size() == 1);

  picker.chooseFile = [] { return fixturePath(QStringLiteral("codes/qr-https-link.png")); };
  picker.startPicker(ImagePicker::Source::photoLibrary);
  // The third way to end without a picture: the file is readable and gets as far as the framing
  // step, and the cancel there must close the step without calling the handler.
  const auto step = std::dynamic_pointer_cast<ImageEditViewController>(editor->presentedViewController());
  ASSERT_NE(step, nullptr);
  QTest::mouseClick(step->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(editor->presentedViewController(), nullptr);
}

}  // namespace image_picker_test
