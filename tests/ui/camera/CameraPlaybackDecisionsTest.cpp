/*
 * Checks two decisions taken around playback: which speak entry comes next and whether a headset
 * is required. Both read tags from objects set up through CameraWorld, where a local copy can hold
 * values of its own and otherwise takes them from its master. The speak tests pass a container and
 * a current id and compare the resulting id and position; the headset tests pass a selected
 * object's info and depend on silent mode and the signed-in user in the shared SettingsManager.
 */
#include "ui/camera/CameraPlaybackDecisions.h"

#include "model/MediaContainerData.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraWorld.h"

#include <gtest/gtest.h>

namespace camera_playback_decisions_test {

namespace {

using SpeakPosition = CameraPlaybackDecisions::SpeakPosition;
const QString autoPlay = MediaEntryData::allowAutoPlayKey;
const QString parentSoundtrack = MediaEntryData::parentSoundtrackKey;

struct NextCase {
  const char* name;
  std::optional<QString> currentId;
  bool includeCurrent;
  bool wrapAround;
  bool autoPlayOnly;
  // Top-level speaks "A", "B", "C" in this order; these say "AllowAutoPlay" "false" on the server copy.
  QStringList refusingAutoPlay;
  // The number is the place among all candidates, including those passed over: when B refuses
  // autoplay, the answer after A is C at 2, not at 1.
  std::optional<SpeakPosition> expected;
};

// Wrapping goes round once at most. With A and C refusing, a search from B passes C and A and
// comes back to B itself; with all three refusing it ends with nothing instead of going on for
// ever.
const std::vector<NextCase> nextCases{
    {"no current entry starts at the first", std::nullopt, false, false, false, {}, SpeakPosition{"A", 0}},
    {"the entry after the current one", "A", false, false, false, {}, SpeakPosition{"B", 1}},
    {"the current entry itself when it is included", "B", true, false, false, {}, SpeakPosition{"B", 1}},
    {"nothing after the last without wrapping", "C", false, false, false, {}, std::nullopt},
    {"the first after the last when wrapping", "C", false, true, false, {}, SpeakPosition{"A", 0}},
    {"an unknown current entry starts at the first", "X", false, false, false, {}, SpeakPosition{"A", 0}},
    {"an entry refusing autoplay is passed over", "A", false, false, true, {"B"}, SpeakPosition{"C", 2}},
    {"autoplay is not asked for without autoPlayOnly", "A", false, false, false, {"B"}, SpeakPosition{"B", 1}},
    {"every entry refusing autoplay gives nothing after one pass", std::nullopt, false, true, true,
     {"A", "B", "C"}, std::nullopt},
    {"the search ends at the last entry without wrapping", "A", false, false, true, {"B", "C"}, std::nullopt},
    {"after a full wrap the current entry itself comes back", "B", false, true, true, {"A", "C"},
     SpeakPosition{"B", 1}},
};

class NextSpeakEntry : public ::testing::TestWithParam<NextCase> {
 protected:
  void SetUp() override { CameraWorld::prepare(); }
};

TEST_P(NextSpeakEntry, FollowsTheCandidatesInOrder) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  std::vector<CameraWorld::Entry> entries;
  for (const auto* id : {"A", "B", "C"}) {
    CameraWorld::Tags tags;
    if (test.refusingAutoPlay.contains(id)) tags[autoPlay] = "false";
    entries.push_back({id, tags});
  }
  // A sub speak of A, which must not count as a top-level candidate. If it did, the row that
  // starts at C without wrapping would find it instead of nothing.
  entries.push_back({"SUB", {{parentSoundtrack, "A"}}});
  CameraWorld::addObject("OBJ", {}, entries);
  // The local copy stores none of the tags itself: a refusal comes from its master.
  const auto object = CameraWorld::localCopy("OBJ");
  ASSERT_TRUE(object);

  // No parent id is passed, which asks for the top-level speaks.
  EXPECT_EQ(CameraPlaybackDecisions::nextSpeakEntry(*object->mediaContainer(), test.currentId, std::nullopt,
                                                    test.includeCurrent, test.wrapAround, test.autoPlayOnly),
            test.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NextSpeakEntry, ::testing::ValuesIn(nextCases));

TEST(NextSpeakEntryUnderParent, ListsOnlyTheParentsSpeaksAndHonoursAnOwnValue) {
  CameraWorld::prepare();
  CameraWorld::addObject("OBJ", {},
                         {{"MAIN", {}}, {"S1", {{parentSoundtrack, "MAIN"}}}, {"S2", {{parentSoundtrack, "MAIN"}}}});
  const auto object = CameraWorld::localCopy("OBJ");
  ASSERT_TRUE(object);
  const auto& container = *object->mediaContainer();
  // Positions count within the parent's speaks: S2 is the third entry of the object but has
  // position 1 under MAIN.
  EXPECT_EQ(CameraPlaybackDecisions::nextSpeakEntry(container, "S1", "MAIN", false, false, true),
            (SpeakPosition{"S2", 1}));

  // Set on the local copy, where an own value counts too. S2 is now refused, so the wrapping
  // search from S1 goes round to S1 at position 0.
  container.mediaEntry("S2")->setTagValue(autoPlay, "false");
  EXPECT_EQ(CameraPlaybackDecisions::nextSpeakEntry(container, "S1", "MAIN", false, true, true),
            (SpeakPosition{"S1", 0}));
  // A parent without speaks gives no candidates, and the search has to end there even with
  // wrapping on.
  EXPECT_EQ(CameraPlaybackDecisions::nextSpeakEntry(container, std::nullopt, "NONE", false, true, false),
            std::nullopt);
}

// Ids of 36 characters, as the parent reference compares only that many.
const QString objectId = "0B1EC700-0000-4000-8000-000000000001";
const QString parentId = "0B1EC700-0000-4000-8000-000000000002";
const QString spotId = "0B1EC700-0000-4000-8000-000000000003";
const QString requireHeadset = TaggableData::requireHeadsetKey;
const CameraWorld::Tags requiring{{TaggableData::requireHeadsetKey, "true"}};

// The tags go to four places: the object, its parent, the activator "ACT" of the object, and the
// spot that an activator can name as its activation object. A row fills in just the ones its rule
// needs.
struct HeadsetCase {
  const char* name;
  bool silentMode;
  bool manual;
  CameraWorld::Tags objectTags;
  CameraWorld::Tags parentTags;
  std::optional<QString> activatorId;
  CameraWorld::Tags activatorTags;
  CameraWorld::Tags spotTags;
  bool expected;
};

// The text after the id lies beyond the 36 compared characters, so the parent is still found.
const CameraWorld::Tags childOfParent{{"ParentObjectId", parentId + "/extra"}};
const CameraWorld::Tags activatesSpot{{"ActivationObjectId", spotId}};
const CameraWorld::Tags disabledRequiring{{TaggableData::requireHeadsetKey, "true"}, {"IsEnabled", "false"}};

// The rows fix the order of the rules: silent mode is asked before the exemption for manual
// selections, and that exemption before the tags. Hence silent and manual together give true,
// while manual with the tag in all four places gives false.
const std::vector<HeadsetCase> headsetCases{
    {"nothing asks for one", false, false, {}, {}, std::nullopt, {}, {}, false},
    {"silent mode asks even for a manual selection", true, true, {}, {}, std::nullopt, {}, {}, true},
    {"a manual selection is exempt from every tag", false, true, requiring, requiring, "ACT", requiring, requiring,
     false},
    {"the object's own tag", false, false, requiring, {}, std::nullopt, {}, {}, true},
    {"the tag compares exactly", false, false, {{TaggableData::requireHeadsetKey, "True"}}, {}, std::nullopt, {}, {},
     false},
    {"the parent named by its first 36 characters", false, false, childOfParent, requiring, std::nullopt, {}, {},
     true},
    {"a disabled parent does not count", false, false, childOfParent, disabledRequiring, std::nullopt, {}, {}, false},
    {"the activator's tag", false, false, {}, {}, "ACT", requiring, {}, true},
    {"an unknown activator", false, false, {}, {}, "OTHER", requiring, {}, false},
    {"the activation object of the activator", false, false, {}, {}, "ACT", activatesSpot, requiring, true},
    {"the activation object without the activator", false, false, {}, {}, std::nullopt, activatesSpot, requiring,
     false},
    {"a disabled activation object does not count", false, false, {}, {}, "ACT", activatesSpot, disabledRequiring,
     false},
};

class HeadsetRequirement : public ::testing::TestWithParam<HeadsetCase> {};

TEST_P(HeadsetRequirement, TakesTheFirstRuleThatApplies) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  CameraWorld::addObject(parentId, test.parentTags);
  CameraWorld::addObject(spotId, test.spotTags);
  // The activator is always added as "ACT", so the row that selects through "OTHER" names one the
  // object does not have, and its tag must not count.
  CameraWorld::addObject(objectId, test.objectTags, {}, {{"ACT", test.activatorTags}});
  // Set in both directions for each row, because the setting is shared and could otherwise still
  // be on from an earlier test.
  SettingsManager::shared()->setSilentModeEnabled(test.silentMode);

  EXPECT_EQ(CameraPlaybackDecisions::isHeadsetRequired({objectId, test.activatorId, test.manual, {}}),
            test.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HeadsetRequirement, ::testing::ValuesIn(headsetCases));

// The object is looked up before silent mode matters: the same setting gives true in the table,
// where the object exists.
TEST(HeadsetRequirementWithoutObject, IsNotRequiredEvenInSilentMode) {
  SettingsManager::shared()->setSilentModeEnabled(true);
  EXPECT_FALSE(CameraPlaybackDecisions::isHeadsetRequired({"MISSING", std::nullopt, false, {}}));
}

// Ada asks for a headset in her unpublished changes to the object: whoever else is signed in hears it as published.
TEST(HeadsetRequirementOfADraft, BindsItsAuthorAlone) {
  CameraWorld::prepare();
  CameraWorld::addObject(objectId, {});
  const auto user = SettingsManager::shared()->userData();
  // Ada has to be signed in before the tag is set, since the change to the local copy is bound to
  // the user who makes it.
  user->setUserId(QStringLiteral("ADA"));
  CameraWorld::localCopy(objectId)->setTagValue(requireHeadset, "true");
  struct Signed {
    const char* who;
    std::optional<QString> userId;
    bool required;
  };
  // Nothing but the user id changes between the rounds. Ada comes last to show that her change is
  // still there after the others were signed in, and was hidden from them and not dropped.
  for (const Signed& signedIn : {Signed{"nobody", std::nullopt, false}, Signed{"Ben", QStringLiteral("BEN"), false},
                                 Signed{"Ada again", QStringLiteral("ADA"), true}}) {
    SCOPED_TRACE(signedIn.who);
    user->setUserId(signedIn.userId);
    EXPECT_EQ(CameraPlaybackDecisions::isHeadsetRequired({objectId, std::nullopt, false, {}}), signedIn.required);
  }
}

}  // namespace

}  // namespace camera_playback_decisions_test
