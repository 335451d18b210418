/*
 * Checks how uses, likes and favourites are gathered, reported to the server and, for the first
 * two, kept in a file. Most tests fill the maps directly, call setExperience or setFavourites,
 * wait for the logged response and compare the payload sent with what is left in the maps. An
 * entry leaves its map once the server has accepted it, unless the user has changed it meanwhile.
 * Where answers are delayed, the changes between the report and the wait are the point of the
 * test, so the order of the statements matters.
 */
#include "core/FileStore.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace usage_feedback_test {

using namespace std::chrono_literals;

namespace {

using ObjectOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>>;
using Info = ServerCommunicationManager::UserFeedbackInfo;

}  // namespace

// The server world holds "OBJ-1"; the stand-in answers the reports at once unless told otherwise.
class UsageFeedbackTest : public DataRequestFixture {
 protected:
  // A fatal failure inside the base set-up returns only from that function, so it is passed on
  // explicitly. Fetching OBJ-1 puts it into the server world, without which its favourite mark
  // would not be reported.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    ObjectOutcome outcome;
    request->objectData("OBJ-1", outcome.handler());
    ASSERT_TRUE(outcome.wait());
  }

  static std::shared_ptr<ServerCommunicationManager> link() { return ServerCommunicationManager::shared(); }
  // Refers to the live map, so tests can both fill it and watch it shrink. An entry is a use count
  // and an optional like: {1, std::nullopt} means used once with no opinion given, {0, true} liked
  // without a counted use.
  static std::map<QString, Info>& usage() { return link()->persistentData().userExperienceData; }
  // The value is the state still to be reported: true for an object newly marked, false for one
  // taken back. Unlike favourites(), which returns a set by value, this can be written through.
  static std::map<QString, bool>& pendingFavourites() { return SettingsManager::shared()->pendingFavObjectIds(); }
  static QSet<QString> favourites() { return SettingsManager::shared()->userData()->favouriteObjectIds(); }

  // Counts all matching lines logged so far. A test that expects a further response has to pass
  // the earlier number plus one, or an old line would satisfy the wait at once.
  bool answered(const QString& event, qsizetype count = 1) {
    const QString prefix = QStringLiteral("Got response for %1: ").arg(event);
    return waitUntil([&] { return log.lines().filter(prefix).size() >= count; }, 15s);
  }

  void answerWith(const QString& event, const QJsonValue& answer) {
    server->send({{"changeAnswers", QJsonObject{{event, answer}}}});
  }

  // Holds back each acknowledgement for 400 ms, which gives a test time to change things between a
  // report and its answer.
  void delayAnswers() { server->send({{"set", QJsonObject{{"ackDelayMs", 400}}}}); }
};

// A counter is sent only when it is above 0 and a like only when one was given: {0, true} becomes
// {"like": true}, and {3, false} becomes both keys. An entry with neither is removed and not sent.
TEST_F(UsageFeedbackTest, TheUsageReportCarriesCountsAndLikesAndDropsEmptyEntries) {
  usage() = {{"object:A", {1, std::nullopt}},
             {"object:B", {0, true}},
             {"object:C", {3, false}},
             {"object:D", {0, std::nullopt}}};
  link()->setExperience();
  EXPECT_EQ(usage().count("object:D"), 0u) << "an entry with nothing to tell is dropped at once";
  ASSERT_TRUE(answered("set experiance"));
  const QJsonObject report{{"object:A", QJsonObject{{"counter", 1}}},
                           {"object:B", QJsonObject{{"like", true}}},
                           {"object:C", QJsonObject{{"counter", 3}, {"like", false}}}};
  // The whole list of payloads is compared, so this also proves that exactly one report went out.
  EXPECT_EQ(payloadsOf("setExperience"), QList<QJsonObject>{report});
  EXPECT_TRUE(usage().empty());

  // Only an empty entry is left, so after it has been dropped there is no report to send. The
  // queue is drained before the checks so that anything posted to it would have run.
  usage() = {{"object:D", {0, std::nullopt}}};
  link()->setExperience();
  link()->setFavourites();
  drainMainQueue();
  EXPECT_TRUE(usage().empty());
  EXPECT_EQ(payloadsOf("setExperience").size(), 1) << "nothing left to report, so nothing is sent";
  EXPECT_FALSE(received("setFavourites"));
}

// An accepted report takes off what it carried: A had 2 uses, gained 1, and 3 - 2 leaves 1. B's
// like was sent but is a dislike by now, so the dislike stays; C is unchanged and goes. A refused
// report takes off nothing, so A stays at 3 and C remains. D came later and is kept either way.
TEST_F(UsageFeedbackTest, UsesAndLikesGivenWhileTheReportWaitsAreKept) {
  struct Case {
    const char* name;
    QJsonValue answer;
    std::map<QString, Info> after;
  };
  // Reported: A seen twice, B liked, C disliked. While the report waits: A seen once more, B disliked, D liked.
  const std::vector<Case> cases{
      {"accepted", "Ok", {{"object:A", {1, std::nullopt}}, {"object:B", {0, false}}, {"object:D", {0, true}}}},
      {"refused", "Failed",
       {{"object:A", {3, std::nullopt}}, {"object:B", {0, false}}, {"object:C", {0, false}},
        {"object:D", {0, true}}}},
  };
  delayAnswers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    answerWith("setExperience", c.answer);
    usage() = {{"object:A", {2, std::nullopt}}, {"object:B", {0, true}}, {"object:C", {0, false}}};
    // The log and the recorded payloads run on from case to case, so each case measures from the
    // numbers it finds.
    const qsizetype answersBefore = log.lines().filter("Got response for set experiance: ").size();
    const qsizetype reportsBefore = payloadsOf("setExperience").size();
    link()->setExperience();
    link()->incrementCallCounter({"object:A"});
    link()->setUserFeedback(false, {"object:B"});
    link()->setUserFeedback(true, {"object:D"});
    // The first answer is still outstanding, so this call must send nothing. A second report would
    // carry the two uses of A again and count them twice.
    link()->setExperience();
    ASSERT_TRUE(answered("set experiance", answersBefore + 1));
    EXPECT_EQ(payloadsOf("setExperience").size(), reportsBefore + 1) << "no second report while one waits";
    EXPECT_TRUE(log.contains("Got response for set experiance: " + c.answer.toString()));
    // The size is compared first because userFeedbackInfo hands out a writable entry and is also
    // used to make new ones, so asking it for a missing path could change the map.
    ASSERT_EQ(usage().size(), c.after.size());
    for (const auto& [path, expected] : c.after) {
      SCOPED_TRACE(path.toStdString());
      EXPECT_EQ(link()->userFeedbackInfo({path}).callCounter, expected.callCounter);
      EXPECT_EQ(link()->userFeedback({path}), expected.userFeedback);
    }
  }
  // The refused report goes out again with the counts as they have grown.
  answerWith("setExperience", QJsonValue());
  // The map still holds what the refused case left. This time the report is accepted, which
  // empties it.
  link()->setExperience();
  ASSERT_TRUE(waitUntil([this] { return usage().empty(); }, 15s));
  EXPECT_EQ(payloadsOf("setExperience").last().value("object:A"), (QJsonObject{{"counter", 3}}));
}

// A pending mark remains only while the user's wish differs from what the server has confirmed.
// Taken back after "Ok", the mark waits as false; taken back after a refusal, wish and confirmed
// state agree again and nothing is pending.
TEST_F(UsageFeedbackTest, FavouritesOfObjectsTheServerHoldsAreReportedAndTheAnswerKeepsLaterChanges) {
  struct Case {
    const char* name;
    QJsonValue answer;
    // What the user does while the report waits; null: nothing.
    std::optional<bool> meanwhile;
    // Whether the confirmed list holds the object, which is not always what the user sees: in the
    // second case this is true while the object itself no longer shows as a favourite.
    bool isFavourite;
    std::optional<bool> pending;
  };
  const std::vector<Case> cases{
      {"accepted", "Ok", std::nullopt, true, std::nullopt},
      {"accepted, but taken back meanwhile", "Ok", false, true, false},
      {"refused", "Failed", std::nullopt, false, true},
      {"refused, and taken back meanwhile", "Failed", false, false, std::nullopt},
  };
  delayAnswers();
  const auto object = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
  ASSERT_TRUE(object);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsManager::shared()->userData()->setFavouriteObjectIds({});
    // Replaces the whole map, so it must come before setFavourite, whose entry for OBJ-1 would
    // otherwise be lost. ONLY-HERE was never fetched from the server and so stays out of the
    // payload.
    pendingFavourites() = {{"ONLY-HERE", true}};
    object->setFavourite(true);
    answerWith("setFavourites", c.answer);
    const qsizetype answersBefore = log.lines().filter("Got response for set favourites: ").size();
    link()->setFavourites();
    // Tests whether a change is given, not its value: false still counts as one and takes the mark
    // back.
    if (c.meanwhile) object->setFavourite(*c.meanwhile);
    ASSERT_TRUE(answered("set favourites", answersBefore + 1));

    EXPECT_EQ(payloadsOf("setFavourites").last(), (QJsonObject{{"OBJ-1", true}}));
    EXPECT_EQ(favourites().contains("OBJ-1"), c.isFavourite);
    const auto pending = pendingFavourites().find("OBJ-1");
    EXPECT_EQ(pending != pendingFavourites().end() ? std::optional<bool>(pending->second) : std::nullopt, c.pending);
    EXPECT_EQ(pendingFavourites().count("ONLY-HERE"), 1u) << "an object the server does not hold waits";
    // The object shows the user's last wish, whatever the answer was. In the third case it stays a
    // favourite although the report was refused.
    EXPECT_EQ(object->isFavourite(), c.meanwhile.value_or(true));
  }
}

// Ada marks the hall while her favourites wait to be reported, and signs out; Bob signs in on the same device. Her
// mark is not reported as his, and goes to the server once she is signed in again.
TEST_F(UsageFeedbackTest, FavouritesWaitingToBeReportedBelongToTheUserWhoMarkedThem) {
  // Favourites go out only for objects of the server world. Without OBJ-2 there, the check that
  // nothing is reported for Bob would pass for the wrong reason.
  ObjectOutcome outcome;
  request->objectData("OBJ-2", outcome.handler());
  ASSERT_TRUE(outcome.wait());
  // The completion is ignored; what counts is that the user data carries the e-mail and a server
  // revision above 0, which means that the user's record has arrived and not just the address.
  const auto signIn = [this](const QString& email, const QString& hash) {
    request->userLogin(std::nullopt, email, hash,
                       [](DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>) {});
    return waitUntil([&email] { return SettingsManager::shared()->userData()->email() == email &&
                                       SettingsManager::shared()->userData()->serverRevision() > 0; }, 15s);
  };
  // As the link's periodic run does; the answer to a request sent after it shows that whatever it sent has arrived.
  const auto reportFavourites = [this] {
    link()->setFavourites();
    ObjectOutcome later;
    request->objectData("OBJ-1", later.handler());
    return later.wait();
  };
  ASSERT_TRUE(signIn("ada@example.org", passwordHash));
  WorldLocalData::shared()->findOrCreateLocalObject("OBJ-2")->setFavourite(true);
  // Nobody waits for the logout itself. The next signIn returns only when the new user's data is
  // in place.
  request->userLogout([](DataRequestStatus, std::optional<QString>) {});
  ASSERT_TRUE(signIn("bob@example.org", "9f9d51bc70ef21ca5c14f307980a29d8"));
  EXPECT_FALSE(WorldLocalData::shared()->findOrCreateLocalObject("OBJ-2")->isFavourite()) << "Bob marked nothing";
  ASSERT_TRUE(reportFavourites());
  EXPECT_TRUE(payloadsOf("setFavourites").isEmpty()) << "nothing of Bob's to report";

  request->userLogout([](DataRequestStatus, std::optional<QString>) {});
  ASSERT_TRUE(signIn("ada@example.org", passwordHash));
  EXPECT_TRUE(WorldLocalData::shared()->findOrCreateLocalObject("OBJ-2")->isFavourite());
  ASSERT_TRUE(reportFavourites());
  // The list covers the whole test, so the mark was reported once, and only while Ada was signed
  // in.
  EXPECT_EQ(payloadsOf("setFavourites"), (QList<QJsonObject>{QJsonObject{{"OBJ-2", true}}}));
  // The confirmed list and the pending map change with the answer, so it has to be in before they
  // are read.
  ASSERT_TRUE(answered("set favourites"));
  EXPECT_TRUE(favourites().contains("OBJ-2"));
  EXPECT_TRUE(pendingFavourites().empty());
}

// Each manager made here is separate from the shared one, so what the reader knows can come only
// from the file the writer saved.
TEST_F(UsageFeedbackTest, TheUsageFileKeepsLikesAndCopiesAsideOneReadInPart) {
  const auto writer = ServerCommunicationManager::create(false);
  writer->userFeedbackInfo({"object:A"}) = {2, true};
  writer->userFeedbackInfo({"object:B"}) = {1, std::nullopt};
  // Leaves the use data as the only content, so that the file can be compared as a whole. B has no
  // like, and its key is then left out, not written as null.
  writer->persistentData().rootObjectId.reset();
  writer->savePersistentData();
  const QString path = *writer->userExperienceFileUrl();
  EXPECT_EQ(QJsonDocument::fromJson(*FileStore::read(path)).object(),
            (QJsonObject{{"userExperienceData", QJsonObject{{"object:A", QJsonObject{{"callCounter", 2},
                                                                                      {"userFeedback", true}}},
                                                            {"object:B", QJsonObject{{"callCounter", 1}}}}}}));

  const auto reader = ServerCommunicationManager::create(false);
  reader->loadPersistentData();
  EXPECT_EQ(reader->userFeedback({"object:A"}), true);
  EXPECT_EQ(reader->userFeedbackInfo({"object:A"}).callCounter, 2);
  EXPECT_EQ(reader->userFeedback({"object:B"}), std::nullopt);
  EXPECT_FALSE(reader->persistentData().rootObjectId);

  // A like that cannot be read costs only itself: the use it counted stays.
  const QByteArray malformed = R"({"userExperienceData":{"object:C":{"callCounter":1,"userFeedback":"yes"}}})";
  // "yes" is not a boolean, so the like of C is dropped while its count of 1 is kept. As the file
  // could be read only in part, its bytes are copied to a second file ending in ".damaged", and
  // the first one stays as it was.
  ASSERT_TRUE(FileStore::writeAtomically(path, malformed));
  reader->loadPersistentData();
  EXPECT_EQ(reader->userFeedbackInfo({"object:C"}).callCounter, 1);
  EXPECT_EQ(reader->userFeedback({"object:C"}), std::nullopt);
  EXPECT_EQ(FileStore::read(path), malformed);
  EXPECT_EQ(FileStore::read(path + ".damaged"), malformed);
}

}  // namespace usage_feedback_test
