#include "ui/components/ImagePicker.h"

#include "core/SequencedAlert.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Window.h"
#include "platform/ui/ZoomableImageView.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/components/ImageEditViewController.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace image_picker_test {

namespace {

class Editor : public ViewController {};

class ImagePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setRootViewController(editor);
    window.show();
  }

  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<Editor> editor = std::make_shared<Editor>();
  std::shared_ptr<SequencedAlert> sheet =
      SequencedAlert::alertControllerWithTitle("Picture", "", SequencedAlert::Style::actionSheet);
  std::vector<QImage> chosen;
  ImagePicker picker{editor, *sheet, [this](const QImage& picture) { chosen.push_back(picture); }};
};

}  // namespace

TEST_F(ImagePickerTest, ItsChoicesComeFirstCameraThenFiles) {
  sheet->addAction(SequencedAlert::Action::create("Cancel", SequencedAlert::Action::Style::cancel, {}));
  ASSERT_EQ(sheet->actions().size(), 3u);
  EXPECT_EQ(sheet->actions()[0]->title(), "Take a photo");
  EXPECT_EQ(sheet->actions()[1]->title(), "Choose a picture");
  EXPECT_EQ(sheet->actions()[2]->title(), "Cancel");
}

TEST_F(ImagePickerTest, WithoutACameraTheCameraChoiceDoesNothing) {
  if (ImagePicker::isSourceAvailable(ImagePicker::Source::camera)) GTEST_SKIP() << "this machine has a camera";
  sheet->actions()[0]->perform();
  EXPECT_EQ(editor->presentedViewController(), nullptr);
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ImagePickerTest, AChosenFileIsFramedAndHandedOver) {
  picker.chooseFile = [] { return fixturePath(QStringLiteral("codes/qr-object-id.png")); };
  sheet->actions()[1]->perform();
  const auto step = std::dynamic_pointer_cast<ImageEditViewController>(editor->presentedViewController());
  ASSERT_NE(step, nullptr);
  EXPECT_FALSE(step->imageView()->image().isNull());
  Screenshots::saveAtPhoneSizes(window, "ImageEditViewController", "framing");
  QTest::mouseClick(step->chooseButton(), Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1u);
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
  EXPECT_TRUE(log.lines().filter("Picture could not be read: ").size() == 1);

  picker.chooseFile = [] { return fixturePath(QStringLiteral("codes/qr-https-link.png")); };
  picker.startPicker(ImagePicker::Source::photoLibrary);
  const auto step = std::dynamic_pointer_cast<ImageEditViewController>(editor->presentedViewController());
  ASSERT_NE(step, nullptr);
  QTest::mouseClick(step->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(editor->presentedViewController(), nullptr);
}

}  // namespace image_picker_test
