/*
 * Focuses objects that belong to a content group and checks whether they are presented or held
 * back behind a sheet asking for a decision about the group. A held-back object leaves a sheet in
 * the custom alert queue; AlertsOnScreen brings it up, and tapping a row writes to the group, to
 * the playing filter, or to the screen's browser requests. The confirmation of the group and the
 * id of the accepted terms are stored separately, and many checks turn on that difference. Groups,
 * user rights and filter are shared state, so the tests that loop over cases reset them at each
 * turn.
 */
#include "playback/AlertsOnScreen.h"
#include "playback/PreviewFixture.h"

#include "model/UserData.h"
#include "model/UserServerData.h"
#include "model/WorldQueries.h"
#include "server/ServerCommunicationManager.h"

#include <thread>

namespace group_subscription_test {

namespace {

const QString terms = QStringLiteral("https://museum.example.org/terms");

class GroupSubscriptionTest : public PreviewFixture {
 protected:
  // The sheet's texts are compared in English, hence the fixed language. "OTHER" has no group and
  // serves as a neutral object to move the focus to, or as the root object.
  void SetUp() override {
    PreviewFixture::SetUp();
    SettingsManager::shared()->setCurrentLanguageId("en");
    addServerObject("OTHER");
  }
  // A group "MUSEUM" with terms that must be confirmed, and one of its objects.
  std::shared_ptr<UserGroupServerData> addMuseum(std::map<QString, QString> tags = {}) {
    // emplace leaves a key alone that is already there, so a tag passed by the test wins over
    // these defaults. With licenseConfirmRequiredKey given as "false", the "true" below is not
    // stored.
    tags.emplace(UserGroupData::licenseUrlKey, terms);
    tags.emplace(UserGroupData::licenseIdKey, "L2");
    tags.emplace(UserGroupData::licenseConfirmRequiredKey, "true");
    tags.emplace("Description", "Town museum");
    const auto group = addGroup("MUSEUM", tags);
    // The case loops call this again and again: the group is added anew with the tags of the case,
    // but its two objects only the first time.
    if (!findObjectInWorlds("EXHIBIT")) {
      addServerObject("EXHIBIT", {{"UserGroupId", "MUSEUM"}});
      addServerObject("EXHIBIT2", {{"UserGroupId", "MUSEUM"}});
    }
    return group;
  }
  // The descriptions run against the ids on purpose: P2 is "a" and P1 is "b". A sheet listing a,
  // b, c is thus ordered by description and not by id.
  static void addPresets(UserGroupServerData& group) {
    for (const auto& [id, description] : {std::pair{"P1", "b"}, std::pair{"P2", "a"}, std::pair{"P3", "c"}})
      group.contentFlagPresets[id] = UserGroupData::ContentPresetData{description, {}};
  }
  // The id of the sheet ends in the group's id, so each group has its own entry in the queue and
  // this one speaks for MUSEUM alone.
  static bool sheetPending() { return AlertQueue::custom().isPending("PresetSelectionMUSEUM"); }
  // Focusing only queues the sheet; customAlert() brings it up. The result can be null when the
  // object was let through, so callers assert on it first.
  CustomAlertView* showSheet(AlertsOnScreen& screenAlerts) {
    manager()->focus(selection("EXHIBIT"));
    return screenAlerts.customAlert();
  }
};

TEST_F(GroupSubscriptionTest, TheFirstRuleThatAppliesDecidesWhetherTheSheetIsShown) {
  struct Case {
    const char* name;
    std::map<QString, QString> tags;
    bool member;
    bool confirmed;
    std::optional<QString> confirmedLicenseId;
    // Whether the object is presented, not the sheet: the sheet is expected exactly when this is
    // false.
    bool shown;
  };
  // Membership lets the object through although nothing is confirmed. "SubscribeQuiet" counts only
  // as "true" in these letters, so "True" holds the object back. For a confirmed group the
  // accepted id must equal the current terms "L2": "L1" is out of date and brings the sheet back.
  // In the last case the id matches, but the group itself was never confirmed, and that is not
  // enough.
  const std::vector<Case> cases{
      {"member of the group", {}, true, false, std::nullopt, true},
      {"quiet", {{"SubscribeQuiet", "true"}}, false, false, std::nullopt, true},
      {"quiet in other letters", {{"SubscribeQuiet", "True"}}, false, false, std::nullopt, false},
      {"confirmed, an empty terms address", {{"LicenseUrl", ""}}, false, true, std::nullopt, false},
      {"confirmed, these terms", {}, false, true, QString("L2"), true},
      {"confirmed, older terms", {}, false, true, QString("L1"), false},
      {"never confirmed", {}, false, false, QString("L2"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A sheet left over from the previous case would otherwise count as pending in this one.
    AlertQueue::custom().clear();
    const auto group = addMuseum(c.tags);
    group->isGroupConfirmed = c.confirmed;
    group->confirmedLicenseId = c.confirmedLicenseId;
    const auto user = SettingsManager::shared()->userData();
    std::map<QString, UserData::RightData> rights;
    if (c.member) rights.emplace("MUSEUM", UserData::RightData(QSet<QString>{"member"}));
    // Set for non-members too, since an empty map takes away the membership granted by the first
    // case.
    user->setGroupRights(std::move(rights));
    screen->presentations.clear();
    // Moves the focus off the exhibits, so that focusing them is a real change in every case.
    manager()->focus(selection("OTHER"));
    manager()->focus(selection("EXHIBIT", std::nullopt, false, false, false));
    manager()->focus(selection("EXHIBIT2", std::nullopt, false, false, false));
    // Looks for the one id instead of comparing the list, because "OTHER" and "EXHIBIT2" are
    // focused in the same turn.
    EXPECT_EQ(screen->presentedIds().contains("EXHIBIT"), c.shown);
    EXPECT_EQ(sheetPending(), !c.shown);
    EXPECT_LE(AlertQueue::custom().count(), 1u) << "objects of one group raise one sheet";
  }
}

// The sheet is made later, on the main thread; it shows what it was asked for, whatever the caller's variables
// hold by then.
TEST_F(GroupSubscriptionTest, ASheetAskedForOnAnotherThreadShowsTheGroupItWasAskedFor) {
  AlertsOnScreen screenAlerts;
  auto group = addGroup("FIRST", {{"Description", "First museum"}});
  const MainPreviewManager::Continuation answer = [](bool) {};
  // The lambda holds the variable "group" by reference, and the next statement makes it point to
  // another group before the sheet is brought up. Had the manager kept a reference instead of its
  // own pointer, the sheet would show "Second museum". The join makes sure the request is complete
  // before the variable changes.
  std::thread([&] { manager()->askGroupSubscription(group, answer); }).join();
  group = addGroup("SECOND", {{"Description", "Second museum"}});
  auto* sheet = screenAlerts.customAlert();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->subtitleLabel()->text().contains("First museum")) << sheet->subtitleLabel()->text().toStdString();
}

TEST_F(GroupSubscriptionTest, AConfirmedGroupWithoutATermsPageOrTermsIdPasses) {
  const auto group = addGroup("PLAIN");
  // Neither a terms address nor a terms id is set and no accepted id is stored, so the
  // confirmation alone decides.
  group->isGroupConfirmed = true;
  addServerObject("THING", {{"UserGroupId", "PLAIN"}});
  manager()->focus(selection("THING"));
  EXPECT_EQ(screen->presentedIds(), QStringList{"THING"});

  group->setTagValue(UserGroupData::licenseUrlKey, terms);
  // An optional that holds an empty string, which is not the same as one without a value. The
  // group has a terms address now but still no terms id, and the two count as equal.
  group->confirmedLicenseId = QString();
  // A second object makes the pass visible as a new presentation, as "THING" has been presented
  // already.
  addServerObject("THING2", {{"UserGroupId", "PLAIN"}});
  manager()->focus(selection("THING2"));
  EXPECT_EQ(screen->presentedIds().last(), "THING2") << "no terms id matches a confirmed empty one";
}

TEST_F(GroupSubscriptionTest, UnconfirmedTermsMustBeAcceptedBeforeAnyChoiceCanBeTaken) {
  const auto group = addMuseum({{"ProjectUrl", "https://museum.example.org"}});
  addPresets(*group);
  AlertsOnScreen screenAlerts;
  auto* sheet = showSheet(screenAlerts);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->alertStyle(), AlertStyle::sheet);
  EXPECT_EQ(sheet->titleLabel()->text(), "New content group");
  EXPECT_EQ(sheet->subtitleLabel()->text(), "\nTown museum");
  // The homepage row comes from "ProjectUrl". The presets are listed before the terms are
  // accepted, but they are inactive, so they can be seen and not chosen.
  EXPECT_EQ(AlertsOnScreen::cellTitles(sheet), (QStringList{"Group homepage", "Read and accept the terms of use",
                                                            "On: a", "On: b", "On: c", "Off", "Cancel"}));
  EXPECT_FALSE(AlertsOnScreen::cell(sheet, "On: a")->isActive());
  screenAlerts.saveAlert("PresetSelection-termsFirst");

  AlertsOnScreen::tap(AlertsOnScreen::cell(sheet, "Read and accept the terms of use"));
  ASSERT_EQ(screen->browserRequests.size(), 1u);
  EXPECT_EQ(screen->browserRequests[0].url, QUrl(terms));
  EXPECT_TRUE(screen->browserRequests[0].needConfirmation);
  // The test plays the part of the browser page: the handler gets false when the user leaves
  // without confirming and true when the terms are accepted. It is called twice to check both ends
  // with one request.
  screen->browserRequests[0].finalHandler(false);
  EXPECT_FALSE(group->confirmedLicenseId) << "leaving without confirming changes nothing";
  screen->browserRequests[0].finalHandler(true);
  EXPECT_EQ(group->confirmedLicenseId, "L2");
  // Accepting the terms stores only their id. The group stays unconfirmed until a preset, "On" or
  // "Off" is chosen.
  EXPECT_FALSE(group->isGroupConfirmed);
  EXPECT_TRUE(screen->presentations.empty());
  EXPECT_FALSE(manager()->focusedObjectInfo()) << "the home button works again";
}

TEST_F(GroupSubscriptionTest, ChoosingAPresetSubscribesWithItAndShowsTheObject) {
  const auto group = addMuseum();
  // With the current terms already accepted the preset rows can be tapped at once, and the terms
  // row changes to plain "Terms of use".
  group->confirmedLicenseId = "L2";
  addPresets(*group);
  AlertsOnScreen screenAlerts;
  auto* sheet = showSheet(screenAlerts);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->subtitleLabel()->text(), "Choose how to turn on the content of “Town museum”:");
  EXPECT_EQ(AlertsOnScreen::cellTitles(sheet),
            (QStringList{"Terms of use", "On: a", "On: b", "On: c", "Off", "Cancel"}));
  screenAlerts.saveAlert("PresetSelection-presets");
  AlertsOnScreen::tap(AlertsOnScreen::cell(sheet, "On: b"));

  const auto filter = SettingsManager::shared()->playingFilter();
  // The row "On: b" belongs to P1, and the filter stores that id and not the description.
  EXPECT_EQ(filter->flagPresetId("MUSEUM"), "P1");
  EXPECT_TRUE(filter->isGroupEnabled("MUSEUM"));
  EXPECT_TRUE(group->isGroupConfirmed);
  EXPECT_EQ(group->confirmedLicenseId, "L2");
  EXPECT_EQ(screen->presentedIds(), QStringList{"EXHIBIT"});
}

TEST_F(GroupSubscriptionTest, EnablingAndDisablingStoreTheDecisionAndOnlyEnablingShowsTheObject) {
  struct Case {
    const char* row;
    bool enabled;
    bool confirmed;
    bool shown;
  };
  for (const auto& c : {Case{"On", true, true, true}, Case{"Off", false, false, false}}) {
    SCOPED_TRACE(c.row);
    // Without required confirmation "On" and "Off" can be used before the terms have been opened.
    const auto group = addMuseum({{UserGroupData::licenseConfirmRequiredKey, "false"}});
    // The first case has stored its decision in the group and would let the second pass without a
    // sheet.
    group->isGroupConfirmed = false;
    group->confirmedLicenseId.reset();
    const auto filter = SettingsManager::shared()->playingFilter();
    // A preset chosen earlier must be dropped by both rows, since neither plain "On" nor "Off"
    // stands for a preset.
    filter->setFlagPresetId("MUSEUM", QString("OLD"));
    screen->presentations.clear();
    AlertsOnScreen screenAlerts;
    auto* sheet = showSheet(screenAlerts);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(AlertsOnScreen::cellTitles(sheet), (QStringList{"Terms of use", "On", "Off", "Cancel"}));
    AlertsOnScreen::tap(AlertsOnScreen::cell(sheet, c.row));
    EXPECT_FALSE(filter->flagPresetId("MUSEUM"));
    EXPECT_EQ(filter->isGroupEnabled("MUSEUM"), c.enabled);
    EXPECT_EQ(group->isGroupConfirmed, c.confirmed);
    // Both rows record the terms id, even "Off", which leaves the group unconfirmed.
    EXPECT_EQ(group->confirmedLicenseId, "L2");
    EXPECT_EQ(!screen->presentations.empty(), c.shown);
    EXPECT_FALSE(manager()->focusedObjectInfo());
  }
}

TEST_F(GroupSubscriptionTest, TermsThatNeedNoConfirmationCountAsReadOnceOpened) {
  addMuseum({{UserGroupData::licenseConfirmRequiredKey, "false"}});
  AlertsOnScreen screenAlerts;
  auto* sheet = showSheet(screenAlerts);
  ASSERT_NE(sheet, nullptr);
  AlertsOnScreen::tap(AlertsOnScreen::cell(sheet, "Terms of use"));
  ASSERT_EQ(screen->browserRequests.size(), 1u);
  EXPECT_FALSE(screen->browserRequests[0].needConfirmation);
  // Even false, the answer for leaving without confirming, stores the terms id here, unlike in the
  // test where confirmation is required.
  screen->browserRequests[0].finalHandler(false);
  EXPECT_EQ((*WorldServerData::shared()->groups())["MUSEUM"]->confirmedLicenseId, "L2");
}

TEST_F(GroupSubscriptionTest, CancelOnlyClosesTheSheetAndLeavesTheHomeButtonWorking) {
  const auto link = ServerCommunicationManager::create(false);
  SharedInstance<ServerCommunicationManager>::replace(link);
  // Gives the manager a root object to fall back on. Without one, an unwanted jump to it after
  // "Cancel" could not show up in the presentations.
  link->persistentData().rootObjectId = "OTHER";
  addMuseum();
  AlertsOnScreen screenAlerts;
  auto* sheet = showSheet(screenAlerts);
  ASSERT_NE(sheet, nullptr);
  AlertsOnScreen::tap(AlertsOnScreen::cell(sheet, "Cancel"));
  EXPECT_TRUE(screen->presentations.empty()) << "not even the root object";
  EXPECT_FALSE(manager()->focusedObjectInfo());
  EXPECT_FALSE(sheetPending());

  // Goes to the root object the way the home button does. An object still in focus or a sheet
  // still pending could get in its way, which is why both are checked first.
  manager()->performChanges(false, true, [] { manager()->goToRootObject(false, false); });
  EXPECT_EQ(screen->presentedIds(), QStringList{"OTHER"}) << "the home button";
  // Takes the replaced instance out again, so that no later test finds "OTHER" as its root object.
  SharedInstance<ServerCommunicationManager>::reset();
}

TEST_F(GroupSubscriptionTest, OnlyWebPagesBecomeRows) {
  // Both addresses come from group tags and neither is a web page, so the homepage row and the
  // terms row are left out and just the decisions and "Cancel" remain.
  addMuseum({{"ProjectUrl", "javascript:alert(1)"}, {UserGroupData::licenseUrlKey, "file:///etc/passwd"}});
  AlertsOnScreen screenAlerts;
  auto* sheet = showSheet(screenAlerts);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(AlertsOnScreen::cellTitles(sheet), (QStringList{"On", "Off", "Cancel"}));
}

}  // namespace

}  // namespace group_subscription_test
