/*
 * Checks the bar of Cancel and Done buttons that accompanies a text field while it is edited. The
 * fixture opens a real window whose focus starts on a second field, and edit() then moves the
 * focus to the field under test, which is what brings the bar up. The tests install a bar on the
 * field, move the focus or click, and read the bar's visibility, geometry and button texts. The
 * window must be active before focus means anything, so each setup waits for that first.
 */
#include "platform/ui/AccessoryToolbar.h"

#include "platform/ui/GlobalColor.h"
#include "support/Contrast.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace accessory_toolbar_test {

namespace {

// A window with a text field at its top, the field being edited.
class EditingWindow : public ::testing::Test {
 protected:
  // The focus goes to the second field first, so a later edit() is a real change of focus and no
  // test begins with its field already edited. A window that never becomes active fails the
  // ASSERT, and the test body is then not run.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Name"));
    layout->addWidget(field);
    layout->addWidget(other);
    layout->addStretch();
    window.resize(360, 640);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QCoreApplication::processEvents();
  }

  void edit() {
    field->setFocus();
    QCoreApplication::processEvents();
  }

  // The two fields are created without a parent. The layout hands them to the window in SetUp, and
  // the window deletes them with itself.
  QWidget window;
  QLineEdit* field = new QLineEdit;
  QLineEdit* other = new QLineEdit;
};

}  // namespace

TEST_F(EditingWindow, TheSwitchesInstallCancelOnTheLeftAndDoneOnTheRight) {
  AccessoryToolbar::setDoneAccessory(field, false);
  AccessoryToolbar::setCancelAccesory(field, false);
  EXPECT_EQ(AccessoryToolbar::of(field), nullptr) << "false installs nothing";
  AccessoryToolbar::setDoneAccessory(field, true);
  AccessoryToolbar* toolbar = AccessoryToolbar::of(field);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(toolbar->isVisible()) << "not before the editing";
  edit();
  EXPECT_TRUE(toolbar->isVisible());
  // The bar spans the window's width along its bottom edge: the window is 360 by 640, so the top
  // is at 640 less the bar's height.
  EXPECT_EQ(toolbar->geometry(), QRect(0, 640 - AccessoryToolbar::barHeight, 360, AccessoryToolbar::barHeight));
  EXPECT_EQ(toolbar->cancelButton()->text(), "Cancel");
  EXPECT_EQ(toolbar->doneButton()->text(), "Done");
  EXPECT_LT(toolbar->cancelButton()->x(), toolbar->doneButton()->x());
  // The bar lies over the white page; cancelling destroys nothing, so neither title is red.
  const QImage bar = Contrast::overPicture(*toolbar, Qt::white);
  for (QToolButton* button : {toolbar->cancelButton(), toolbar->doneButton()}) {
    EXPECT_FALSE(button->styleSheet().contains(GlobalColor::redColor().name())) << button->text().toStdString();
    EXPECT_GE(Contrast::inArea(bar, button->geometry()), 4.5) << button->text().toStdString();
  }
  Screenshots::saveAtPhoneSizes(window, "AccessoryToolbar", "editing");

  // From here the old pointer is only compared as an address, because the new bar has replaced
  // what it pointed to.
  AccessoryToolbar::setCancelAccesory(field, true);
  EXPECT_NE(AccessoryToolbar::of(field), toolbar) << "a second bar takes the place of the first";
}

TEST_F(EditingWindow, InstalledWhileTheFieldIsEditedTheBarShowsAtOnce) {
  edit();
  EXPECT_TRUE(AccessoryToolbar::setAccessoryToolbar(field)->isVisible());
}

TEST_F(EditingWindow, EitherDefaultButtonEndsTheEditing) {
  AccessoryToolbar* toolbar = AccessoryToolbar::setAccessoryToolbar(field);
  for (QToolButton* button : {toolbar->cancelButton(), toolbar->doneButton()}) {
    SCOPED_TRACE(button->text().toStdString());
    // The click of the previous round ended the editing, so each round starts it again. The same
    // bar has to come back for the second button.
    edit();
    ASSERT_TRUE(field->hasFocus());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(toolbar->isVisible());
  }
}

TEST_F(EditingWindow, GivenButtonsTakeThePlaceOfTheDefaultOnes) {
  QAction done("Save");
  QAction cancel("Discard");
  QStringList triggered;
  QObject::connect(&done, &QAction::triggered, [&triggered] { triggered.append("save"); });
  QObject::connect(&cancel, &QAction::triggered, [&triggered] { triggered.append("discard"); });
  // Done is passed before Cancel, the reverse of their order on the bar.
  AccessoryToolbar* toolbar = AccessoryToolbar::setAccessoryToolbar(field, &done, &cancel);
  edit();
  EXPECT_EQ(toolbar->doneButton()->text(), "Save");
  QTest::mouseClick(toolbar->cancelButton(), Qt::LeftButton);
  QTest::mouseClick(toolbar->doneButton(), Qt::LeftButton);
  EXPECT_EQ(triggered, (QStringList{"discard", "save"}));
  EXPECT_TRUE(field->hasFocus()) << "the given actions decide when the editing ends";
}

TEST_F(EditingWindow, TheBarGoesWhenAnotherFieldIsEditedAndFollowsTheWindow) {
  AccessoryToolbar* toolbar = AccessoryToolbar::setAccessoryToolbar(field);
  edit();
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_FALSE(toolbar->isVisible());
  edit();
  // The window is resized while the bar is showing, so the bar itself has to move: its top goes
  // from 640 to 860 less its height, and its width from 360 to 430.
  window.resize(430, 860);
  QCoreApplication::processEvents();
  EXPECT_EQ(toolbar->geometry(), QRect(0, 860 - AccessoryToolbar::barHeight, 430, AccessoryToolbar::barHeight));
}

TEST(AccessoryToolbarTest, TheBarDiesWithItsFieldAfterMovingToTheWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit;
  layout->addWidget(field);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QPointer<AccessoryToolbar> toolbar = AccessoryToolbar::setAccessoryToolbar(field);
  field->setFocus();
  QCoreApplication::processEvents();
  // Once editing starts the bar is a child of the window, no longer of the field, so deleting the
  // field does not remove it through Qt's parent ownership.
  ASSERT_EQ(toolbar->parentWidget(), &window);
  delete field;
  // Deletions requested with deleteLater() wait for an event loop, which this test does not run,
  // so they are delivered by hand before the QPointer is read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(toolbar.isNull());
}

}  // namespace accessory_toolbar_test
