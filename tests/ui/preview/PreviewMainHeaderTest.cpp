/*
 * Checks the preview's main header against the shared manager, worlds, settings and alert queues.
 * Each test starts with a fresh header over two objects, presents one through the preview manager,
 * and reads the outcome from the header's buttons, the usage data, the browser requests or the
 * queue counts. Change notices travel through the main queue, so an effect that depends on one can
 * be read only after that queue is drained. The alerts are mostly built directly by the header's
 * static functions, which need no header on screen. Since the queues and settings are shared,
 * tests compare with earlier counts and tear down what they queued.
 */
#include "core/AlertQueue.h"
#include "core/CustomAlert.h"
#include "core/SequencedAlert.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/LabelButton.h"
#include "playback/PreviewFixture.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/preview/PreviewMainHeader.h"
#include "ui/preview/PreviewObjects.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace preview_main_header_test {

namespace {

using Feedback = PreviewMainHeader::Feedback;

// The header over a published painting (with a beacon that found it) and the visitor's own, unpublished
// sketch, both in the local world.
class PreviewMainHeaderTest : public PreviewFixture {
 protected:
  // The base fixture goes first because the objects, the selections and the header built here rest
  // on it. The language is fixed to English so that answers and menu entries can be found by their
  // titles. The header comes last, when both objects exist but neither is shown, which is the
  // state the first checks of several tests rely on.
  void SetUp() override {
    PreviewFixture::SetUp();
    SettingsManager::shared()->setCurrentLanguageId("en");
    addServerObject("PAINTING", {{"Description", "The night watch"}, {"Comment", "1642"}}, {{"BEACON", {}}});
    painting = localObject("PAINTING");
    sketch = PreviewObjects::add("SKETCH", {{"Description", "My sketch"}}, {}, {{"PHOTO", {}}});
    header = new PreviewMainHeader();
  }
  // The queues outlive the fixture, so alerts left in them would count in the next test. The
  // header may already be null here, in which case the delete does nothing.
  void TearDown() override {
    delete header;
    AlertQueue::custom().clear();
    AlertQueue::sequenced().clear();
  }
  // Focusing takes effect through the main queue, hence the drain before the check. The assertion
  // leaves only this helper when it fails; the calling test goes on.
  void show(const QString& objectId, std::optional<QString> activatorId = std::nullopt) {
    manager()->focus(selection(objectId, std::move(activatorId), true));
    drainMainQueue();
    ASSERT_EQ(manager()->presentedObjectInfo()->objectId, objectId);
  }
  static std::optional<bool> feedbackAt(const QStringList& path) {
    return ServerCommunicationManager::shared()->userFeedback(path);
  }
  // Chooses an answer of the like or dislike question about the shown object.
  static void answer(Feedback feedback, const QString& objectId, std::optional<QString> activatorId,
                     const QString& choice) {
    const auto object = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
    const auto alert = PreviewMainHeader::makeReasonAlert(feedback, "title", object,
                                                          selection(objectId, std::move(activatorId), true));
    for (size_t index = 0; index < alert->actions().size(); ++index)
      if (alert->actions()[index]->title() == choice) return alert->actions()[index]->perform();
    ADD_FAILURE() << "no answer " << choice.toStdString();
  }
  // Lists the menu's cells in the order the view holds them. A cell without a title button stands
  // as "[image]", so it still counts in the comparison.
  static QStringList titles(const std::shared_ptr<CustomAlert>& menu) {
    QStringList texts;
    for (const auto* cell : menu->view()->findChildren<ActionableView*>())
      texts.append(cell->titleButton() ? cell->titleButton()->text() : QStringLiteral("[image]"));
    return texts;
  }

  TemporaryHome home;
  std::shared_ptr<ObjectLocalData> painting;
  std::shared_ptr<ObjectLocalData> sketch;
  PreviewMainHeader* header = nullptr;
};

}  // namespace

TEST_F(PreviewMainHeaderTest, ItFollowsTheLanguageTheFavouriteAndTheHistory) {
  EXPECT_TRUE(header->favouriteButton()->icon().isNull()) << "nothing shown, no favourite mark";
  EXPECT_FALSE(header->backButton()->isEnabled());
  // With no object presented the click has nothing to mark; the test only needs it to pass without
  // harm.
  header->favouriteButton()->click();

  SettingsManager::shared()->setCurrentLanguageId("de");
  // The header learns of the new language from this notice, which is delivered when show() drains
  // the queue.
  SettingsManager::shared()->markChanged(false, true);
  show("PAINTING");
  EXPECT_EQ(header->languageButton()->text(), "Language: German");
  // QIcon has no equality operator, so the cache keys are compared; copies of one icon share the
  // same key.
  EXPECT_EQ(header->favouriteButton()->icon().cacheKey(), GlobalIcon::favouriteOff().cacheKey());
  EXPECT_FALSE(header->backButton()->isEnabled());

  header->favouriteButton()->click();
  EXPECT_TRUE(painting->isFavourite());
  // There is no drain between the click and this check, so the icon has to change within the click
  // itself.
  EXPECT_EQ(header->favouriteButton()->icon().cacheKey(), GlobalIcon::favouriteOn().cacheKey())
      << "at once, without a notice";

  // A second object gives the history something to go back to; after the first one alone the back
  // button was still disabled.
  show("SKETCH");
  EXPECT_TRUE(header->backButton()->isEnabled());
  header->backButton()->click();
  drainMainQueue();
  EXPECT_EQ(manager()->presentedObjectInfo()->objectId, "PAINTING");
}

TEST_F(PreviewMainHeaderTest, LikesAndDislikesReachTheUsageDataUnderTheItemsPath) {
  struct Case {
    Feedback feedback;
    QString objectId;
    std::optional<QString> activatorId;
    QString choice;
    QStringList path;
    bool stored;
  };
  // The cases run in order on the same store. The first puts true under object:PAINTING, the
  // second turns it to false, and the third writes true one level deeper, under activator:BEACON,
  // so the entry of the painting must still be false after the loop.
  const std::vector<Case> cases{
      {Feedback::like, "PAINTING", std::nullopt, "The description", {"object:PAINTING"}, true},
      {Feedback::dislike, "PAINTING", std::nullopt, "The description", {"object:PAINTING"}, false},
      {Feedback::like, "PAINTING", "BEACON", "Quick recognition", {"object:PAINTING", "activator:BEACON"}, true},
      {Feedback::dislike, "SKETCH", "PHOTO", "Wrong recognition", {"object:SKETCH", "activator:PHOTO"}, false},
      {Feedback::like, "SKETCH", std::nullopt, "The description", {"object:SKETCH"}, true},
  };
  for (const auto& test : cases) {
    answer(test.feedback, test.objectId, test.activatorId, test.choice);
    EXPECT_EQ(feedbackAt(test.path), test.stored) << test.path.join('/').toStdString();
  }
  EXPECT_EQ(feedbackAt({"object:PAINTING"}), false) << "the recognition answer leaves the object's own entry";
  // The path is asked of the published object itself, so the literal used above is checked against
  // the name the server world gives.
  const auto published = WorldServerData::shared()->findObject("PAINTING");
  EXPECT_EQ(feedbackAt({"object:PAINTING"}), feedbackAt(*published->path(*WorldServerData::shared())))
      << "published objects are named as the server names them";
}

TEST_F(PreviewMainHeaderTest, TheRecognitionAnswerNeedsAnActivatorOfTheObject) {
  // One case has no activator, the other names one the painting doesn't have. Both must leave two
  // actions with the description first, so the recognition answer is not offered.
  for (const std::optional<QString>& activatorId : {std::optional<QString>(), std::optional<QString>("ELSEWHERE")}) {
    const auto alert = PreviewMainHeader::makeReasonAlert(Feedback::like, "title", painting,
                                                          selection("PAINTING", activatorId, true));
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "The description");
  }
}

TEST_F(PreviewMainHeaderTest, TheLikeQuestionIsGreenAndTheDislikeQuestionRed) {
  for (const auto& [feedback, tint] : {std::pair{Feedback::like, QColor(0, 128, 0)},
                                       std::pair{Feedback::dislike, QColor(128, 0, 0)}}) {
    const auto alert = PreviewMainHeader::makeReasonAlert(feedback, "title", painting, selection("PAINTING"));
    EXPECT_EQ(alert->tintColor(), tint);
  }
}

TEST_F(PreviewMainHeaderTest, TheMenuOffersOnlyWebPagesOfTheGroupAndOpensThemInTheGuide) {
  const auto group = (*WorldServerData::shared()->groups())[QString()];
  // Both homepage tags are set to different addresses, so the tap below shows which one wins: the
  // one with the suffix of the current language. The licence address has the file scheme, and the
  // expected titles hold no entry for it.
  group->setTagValue("ProjectUrl_en", "https://example.org/museum");
  group->setTagValue("ProjectUrl", "https://example.org/elsewhere");
  group->setTagValue("LicenseUrl", "file:///etc/passwd");
  const auto menu = PreviewMainHeader::makeActionMenu("The night watch", {"1642"}, painting, selection("PAINTING"));
  EXPECT_EQ(menu->view()->subtitleLabel()->text(), "1642");
  EXPECT_EQ(titles(menu), QStringList({"Group homepage", "[image]", "[image]", "Cancel"}));

  // The first cell is the homepage entry, as the titles just checked show.
  menu->view()->findChildren<ActionableView*>().first()->handleTap();
  ASSERT_EQ(screen->browserRequests.size(), 1u);
  EXPECT_EQ(screen->browserRequests[0].url, QUrl("https://example.org/museum"));
  EXPECT_FALSE(screen->browserRequests[0].needConfirmation);
}

TEST_F(PreviewMainHeaderTest, TheActionButtonQueuesOneMenuAndOnlyForAnEnabledObject) {
  header->actionButton()->click();
  EXPECT_FALSE(AlertQueue::custom().isPending(PreviewMainHeader::actionMenuAlertId)) << "nothing shown";

  show("SKETCH");
  // The tag is changed after the sketch is already shown, so the button has to look at the
  // object's state at the moment of the click.
  sketch->setTagValue("IsEnabled", "false");
  header->actionButton()->click();
  EXPECT_FALSE(AlertQueue::custom().isPending(PreviewMainHeader::actionMenuAlertId)) << "a disabled object";

  show("PAINTING");
  // Other alerts may already be waiting, so the count is taken as a base. Two clicks may add only
  // one to it, because the menu is queued under a fixed id.
  const size_t queued = AlertQueue::custom().count();
  header->actionButton()->click();
  header->actionButton()->click();
  EXPECT_TRUE(AlertQueue::custom().isPending(PreviewMainHeader::actionMenuAlertId));
  EXPECT_EQ(AlertQueue::custom().count(), queued + 1);

  const size_t questions = AlertQueue::sequenced().count();
  PreviewMainHeader::queueReasonAlert(Feedback::like, "title", painting, selection("PAINTING"));
  PreviewMainHeader::queueReasonAlert(Feedback::like, "title", painting, selection("PAINTING"));
  EXPECT_EQ(AlertQueue::sequenced().count(), questions + 1);
}

TEST_F(PreviewMainHeaderTest, ItObservesUnderItsOwnIdUntilItGoes) {
  // Adds the registrations at the settings and at the manager: 2 means one at each, and 0 means
  // that both were withdrawn with the header.
  const auto observing = [this] {
    return SettingsManager::shared()->observers().count(PreviewMainHeader::observerId) +
           manager()->observers().count(PreviewMainHeader::observerId);
  };
  EXPECT_EQ(observing(), 2u);
  delete header;
  // TearDown deletes the header again, which is harmless only for a null pointer.
  header = nullptr;
  EXPECT_EQ(observing(), 0u);
}

}  // namespace preview_main_header_test
