/*
 * Checks the two headers that sit on an alert: a click on a header's button takes the alert down
 * and hands the answer to the callback given at construction. Each round presents a fresh alert
 * over a window, clicks, and then reads both the alert and the reported value.
 */
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "platform/ui/Window.h"
#include "ui/preview/FavouriteSetHeaderController.h"
#include "ui/preview/UserFeedbackHeaderController.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace feedback_header_controllers_test {

namespace {

// A failed presentation is recorded but does not stop the caller, since a function that returns a
// value cannot use ASSERT.
std::shared_ptr<SequencedAlert> shownAlert() {
  auto alert = SequencedAlert::alertControllerWithTitle("Night watch", {}, SequencedAlert::Style::alert);
  EXPECT_TRUE(alert->present());
  return alert;
}

}  // namespace

TEST(FavouriteSetHeaderControllerTest, TheButtonAsksForTheOppositeStateAndClosesTheAlert) {
  Window window;
  for (const bool isFavourite : {true, false}) {
    SCOPED_TRACE(isFavourite);
    auto alert = shownAlert();
    std::optional<FavouriteSetHeaderController::FeedbackType> reported;
    FavouriteSetHeaderController header(alert, "The night watch", isFavourite,
                                        [&](auto type) { reported = type; });
    header.view();
    EXPECT_EQ(header.descriptionLabel()->text(), "The night watch");
    EXPECT_EQ(header.favouriteButton()->accessibleName(),
              localizedString(isFavourite ? "favouriteOnAccText" : "favouriteOffAccText", "HomeView"));
    header.favouriteButton()->click();
    EXPECT_FALSE(alert->isPresented());
    // reported starts each round empty, so a callback that did not run fails here too. For
    // isFavourite true the expected answer is favouriteOff.
    EXPECT_EQ(reported, isFavourite ? FavouriteSetHeaderController::FeedbackType::favouriteOff
                                    : FavouriteSetHeaderController::FeedbackType::favouriteOn);
  }
}

TEST(UserFeedbackHeaderControllerTest, EachButtonReportsItsAnswerAlsoWhenTheAlertIsGone) {
  Window window;
  using Type = UserFeedbackHeaderController::FeedbackType;
  for (const Type type : {Type::like, Type::dislike}) {
    auto alert = shownAlert();
    std::optional<Type> reported;
    UserFeedbackHeaderController header(alert, "The night watch", false, [&](Type answer) { reported = answer; });
    header.view();
    EXPECT_EQ(header.textLabel()->text(), localizedString("feedbackAlertLabel", "HomeView"));
    EXPECT_EQ(header.descriptionLabel()->text(), "The night watch");
    (type == Type::like ? header.likeButton() : header.dislikeButton())->click();
    EXPECT_FALSE(alert->isPresented());
    EXPECT_EQ(reported, type);

    // Cleared so that the click's answer cannot pass for this one, which comes from calling
    // sendFeedback directly after the test gives up its alert.
    reported.reset();
    alert.reset();
    header.sendFeedback(type);
    EXPECT_EQ(reported, type) << "the alert already released";
  }

  // A null callback is allowed; there is nothing to compare, so the click passes by returning.
  UserFeedbackHeaderController silent(shownAlert(), "The night watch", false, nullptr);
  silent.view();
  silent.likeButton()->click();
}

}  // namespace feedback_header_controllers_test
