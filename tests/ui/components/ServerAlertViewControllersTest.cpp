/*
 * Checks the two alerts that the shared ServerAlertViewControllers builds: the publish alert,
 * which asks for a comment, and the plain confirmation alert. Most tests work on the alert object
 * itself, editing its text field and performing its actions, and then read what the handler was
 * given. Tests that need real widgets create a Window before they present the alert or drain the
 * queue that shows it. The lookups by index rely on Cancel being the first action and OK the
 * second.
 */
#include "ui/components/ServerAlertViewControllers.h"

#include "core/AlertQueue.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace server_alert_view_controllers_test {

namespace {

using Style = SequencedAlert::Action::Style;

// Holds the latest answer of the alert together with the number of answers so far, so that a test
// can tell one answer from none or from two.
struct Answer {
  bool confirmed = false;
  std::optional<QString> comment;
  int calls = 0;
};

class PublishAlertTest : public ::testing::Test {
 protected:
  // The handler writes to `answer`, which is declared after this member and so constructed later.
  // It may run only once the fixture is complete, which holds as long as answers come from
  // performed actions.
  std::shared_ptr<SequencedAlert> alert = ServerAlertViewControllers::shared()->publishAlert(
      [this](bool confirmed, std::optional<QString> comment) {
        // The new value is built from the old count before it is assigned, so the count goes on
        // from 0 to 1 while the other two members are replaced.
        answer = {confirmed, std::move(comment), answer.calls + 1};
      });
  Answer answer;

  std::shared_ptr<SequencedAlert::Action> cancel() const { return alert->actions().at(0); }
  std::shared_ptr<SequencedAlert::Action> ok() const { return alert->actions().at(1); }
  // Replaces the whole text of the field instead of adding to it: typing "abcd" after "abcde"
  // leaves four characters.
  void type(const QString& text) const { alert->textFields().front()->editText(text); }
};

}  // namespace

TEST_F(PublishAlertTest, ANewAlertAsksForAnEmptyCommentWithOkDisabled) {
  EXPECT_EQ(alert->title(), "Publish changes");
  EXPECT_EQ(alert->preferredStyle(), SequencedAlert::Style::alert);
  ASSERT_EQ(alert->textFields().size(), 1u);
  const auto& field = *alert->textFields().front();
  EXPECT_EQ(field.text(), QString(""));
  EXPECT_EQ(field.placeholder, "Comment (at least 5 characters)");
  EXPECT_TRUE(field.showsClearButton);
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(cancel()->title(), "Cancel");
  EXPECT_EQ(cancel()->style(), Style::cancel);
  EXPECT_EQ(ok()->title(), "OK");
  EXPECT_EQ(ok()->style(), Style::defaultStyle);
  EXPECT_FALSE(ok()->isEnabled());
  // The shared object keeps track of the OK action of the alert it built last, and it has to be
  // the same instance, not an equal one.
  EXPECT_EQ(ServerAlertViewControllers::shared()->alertAction(), ok());
}

TEST_F(PublishAlertTest, OkNeedsFiveUserPerceivedCharacters) {
  const QString accented = QStringLiteral("e\u0301");  // one character of two code points
  const QString thumb = QStringLiteral("\U0001F44D");  // one character of two UTF-16 units
  // The entries run in order on one alert, so OK has to be disabled again as well as enabled. Four
  // accented letters and four thumbs are eight UTF-16 units each, so counting units instead of
  // visible characters would wrongly enable OK for both.
  const std::vector<std::pair<QString, bool>> typed{
      {"abcd", false},         {"abcde", true},          {"abcd", false},     {accented.repeated(4), false},
      {accented.repeated(5), true}, {thumb.repeated(4), false}, {thumb.repeated(5), true}, {"", false},
  };
  for (const auto& [text, enabled] : typed) {
    SCOPED_TRACE(text.toStdString());
    type(text);
    EXPECT_EQ(ok()->isEnabled(), enabled);
  }
}

TEST_F(PublishAlertTest, CancelAnswersNoCommentWhateverWasTyped) {
  type("A long comment");
  cancel()->perform();
  EXPECT_EQ(answer.calls, 1);
  EXPECT_FALSE(answer.confirmed);
  // A cancelled alert gives no comment at all, which differs from an empty one.
  EXPECT_EQ(answer.comment, std::nullopt);
}

TEST_F(PublishAlertTest, OkAnswersTheTypedComment) {
  type("Fixed the dates");
  ok()->perform();
  EXPECT_EQ(answer.calls, 1);
  EXPECT_TRUE(answer.confirmed);
  EXPECT_EQ(answer.comment, QString("Fixed the dates"));
}

TEST_F(PublishAlertTest, OkOfAReleasedAlertAnswersWithoutComment) {
  // Holding the action separately keeps it alive when the alert goes.
  const auto okAction = ok();
  type("Fixed the dates");
  okAction->setEnabled(true);
  // Drops the fixture's reference to the alert. The action must not keep the alert alive itself,
  // or the typed text would still be found below.
  alert.reset();
  EXPECT_EQ(ServerAlertViewControllers::shared()->alertAction(), okAction) << "the action itself is still held";

  okAction->perform();
  EXPECT_TRUE(answer.confirmed);
  // The confirmation still arrives, but the comment was to be read from the alert and is gone with
  // it.
  EXPECT_EQ(answer.comment, std::nullopt);
}

TEST_F(PublishAlertTest, TheTrackedOkEmptiesWithItsAlert) {
  // The field outlives its alert here, so its edit handling has to cope with an OK action that no
  // longer exists.
  const auto field = alert->textFields().front();
  alert.reset();
  EXPECT_EQ(ServerAlertViewControllers::shared()->alertAction(), nullptr);
  field->editText("abcdef");  // nothing left to enable
  EXPECT_EQ(answer.calls, 0);
}

TEST_F(PublishAlertTest, TypingOnScreenEnablesAndDisablesOk) {
  Window window;
  ASSERT_TRUE(alert->present());
  auto* edit = alert->dialog()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  const auto okButton = alert->dialog()->findChildren<QPushButton*>().at(1);
  for (const QChar letter : QStringLiteral("abcde")) {
    // The key code is 0 because the line edit inserts the text that the event carries.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
    QApplication::sendEvent(edit, &key);
  }
  EXPECT_TRUE(okButton->isEnabled());
  // Made disabled, once enabled it reads in the accent as the Cancel beside it does.
  const auto cancelButton = alert->dialog()->findChildren<QPushButton*>().at(0);
  EXPECT_EQ(okButton->palette().color(QPalette::Active, QPalette::ButtonText),
            cancelButton->palette().color(QPalette::Active, QPalette::ButtonText));
  Screenshots::saveAtPhoneSizes(window, "ServerAlertViewControllers", "publish-typed");
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  // Takes the text from five characters back to four, just below the limit.
  QApplication::sendEvent(edit, &backspace);
  EXPECT_FALSE(okButton->isEnabled());
}

TEST_F(PublishAlertTest, TwoRequestsUnderOneIdShowOneAlert) {
  Window window;
  int builds = 0;
  const auto request = [&builds] {
    // The closure builds the alert only when it is called, so `builds` counts the alerts really
    // made and not the requests.
    enqueueSequencedAlert("SendAlert", [&builds] {
      ++builds;
      return ServerAlertViewControllers::shared()->publishAlert([](bool, std::optional<QString>) {});
    });
  };
  request();
  request();  // still queued
  drainMainQueue();
  // The first alert has left the queue by now, so its id must also block a repeat while the alert
  // is showing. Three requests therefore lead to one build.
  request();  // on screen
  drainMainQueue();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(window.findChildren<QDialog*>().size(), 1);
}

TEST(ConfirmationAlertTest, CancelComesFirstAndEachActionAnswersItsChoice) {
  std::vector<bool> answers;
  const auto alert = ServerAlertViewControllers::shared()->confirmationAlert(
      "Revert", "Revert your changes?", [&answers](bool confirmed) { answers.push_back(confirmed); });
  EXPECT_EQ(alert->title(), "Revert");
  EXPECT_EQ(alert->message(), "Revert your changes?");
  EXPECT_EQ(alert->preferredStyle(), SequencedAlert::Style::alert);
  EXPECT_TRUE(alert->textFields().empty());
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
  EXPECT_EQ(alert->actions()[0]->style(), Style::cancel);
  EXPECT_EQ(alert->actions()[1]->title(), "OK");
  EXPECT_EQ(alert->actions()[1]->style(), Style::destructive);
  EXPECT_TRUE(alert->actions()[1]->isEnabled());

  // Performing both actions on one alert, OK first, shows that each carries its own answer and
  // that the order of the answers follows the calls.
  alert->actions()[1]->perform();
  alert->actions()[0]->perform();
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST(ConfirmationAlertTest, OnScreenCancelStandsLeftOfOk) {
  Window window;
  const auto alert = ServerAlertViewControllers::shared()->confirmationAlert("Revert", "Revert your changes?",
                                                                             [](bool) {});
  ASSERT_TRUE(alert->present());
  const auto buttons = alert->dialog()->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // Looks the buttons up by label, since their order among the dialog's children says nothing
  // certain about where they stand on screen.
  const auto byText = [&buttons](const QString& text) {
    return *std::find_if(buttons.begin(), buttons.end(), [&text](QPushButton* b) { return b->text() == text; });
  };
  EXPECT_LT(byText("Cancel")->mapToGlobal(QPoint()).x(), byText("OK")->mapToGlobal(QPoint()).x());
  Screenshots::saveAtPhoneSizes(window, "ServerAlertViewControllers", "confirmation");
}

}  // namespace server_alert_view_controllers_test
