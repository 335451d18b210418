/*
 * Checks the collection of user groups that the shared server world holds: how groups are stored
 * and replaced, what a replacement takes over, and how far their changes are announced. Most tests
 * insert into the collection fetched by the fixture, one builds its own from a ready map. Groups
 * are looked up by key, and each stored group refers back to the collection as its parent. The
 * collection belongs to a singleton, so the world is discarded after each test.
 */
#include "model/WorldServerData.h"

#include "core/RecordingObserver.h"
#include "model/UserGroupServerData.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace world_server_data_groups_test {

namespace {

class WorldServerDataGroupsTest : public ::testing::Test {
 protected:
  void TearDown() override { SharedInstance<WorldServerData>::reset(); }

  // Fetched while the fixture is constructed, which creates the world if the previous test's
  // TearDown() has discarded it.
  std::shared_ptr<WorldServerData::Groups> groups = WorldServerData::shared()->groups();
};

}  // namespace

TEST_F(WorldServerDataGroupsTest, SharedWorldStartsWithoutGroups) {
  EXPECT_EQ(WorldServerData::shared(), WorldServerData::shared());
  EXPECT_TRUE(groups->data().empty());
  EXPECT_EQ((*groups)[UserGroupData::noGroupId], nullptr);
}

TEST_F(WorldServerDataGroupsTest, InsertStoresUnderTheIdAndBecomesTheParent) {
  const auto museum = UserGroupServerData::initWithGroupId("museum");
  groups->insert(museum);

  EXPECT_EQ((*groups)["museum"], museum);
  EXPECT_EQ((*groups)["zoo"], nullptr);
  EXPECT_EQ(museum->parent(), groups);

  // A second group with the same id takes the place of the first; the size stays 1.
  const auto replacement = UserGroupServerData::initWithGroupId("museum");
  groups->insert(replacement);
  EXPECT_EQ((*groups)["museum"], replacement);
  EXPECT_EQ(groups->data().size(), 1u);
}

TEST_F(WorldServerDataGroupsTest, AGroupFetchedAgainKeepsTheUsersSubscription) {
  const auto subscribed = UserGroupServerData::initWithGroupId("museum");
  subscribed->isGroupConfirmed = true;
  subscribed->confirmedLicenseId = "L1";
  groups->insert(subscribed);

  // The new group has no subscription of its own. insert() has to carry both fields over from the
  // group it replaces, or fetching groups again would lose them.
  const auto refreshed = UserGroupServerData::initWithGroupId("museum");
  groups->insert(refreshed);

  EXPECT_EQ((*groups)["museum"], refreshed);
  EXPECT_TRUE(refreshed->isGroupConfirmed);
  EXPECT_EQ(refreshed->confirmedLicenseId, "L1");
}

TEST_F(WorldServerDataGroupsTest, GroupsMadeFromAStoreKnowTheirParentAndAreWalked) {
  const auto museum = UserGroupServerData::initWithGroupId("museum");
  const auto zoo = UserGroupServerData::initWithGroupId("zoo");
  // The second key differs from its group's id on purpose: create() keeps the given keys, whereas
  // insert() uses the group's id.
  const auto made = WorldServerData::Groups::create({{"museum", museum}, {"cached-zoo", zoo}});

  EXPECT_EQ(museum->parent(), made);
  EXPECT_EQ(zoo->parent(), made);
  EXPECT_EQ((*made)["cached-zoo"], zoo) << "the store's key, not the group's id";

  QStringList walked;
  made->forEach([&walked](const std::shared_ptr<UserGroupData>& group) { walked.append(group->groupId()); });
  // Sorted, so the test does not depend on the order of the walk.
  walked.sort();
  EXPECT_EQ(walked, (QStringList{"museum", "zoo"}));

  made->removeAll();
  EXPECT_EQ((*made)["museum"], nullptr);
}

TEST_F(WorldServerDataGroupsTest, GroupChangeBubblesToGroupsAndStopsThere) {
  // Both observers write to one journal, so a single entry named "groups" also proves that the
  // world's observer stayed silent.
  const auto journal = std::make_shared<RecordingObserver::Journal>();
  const auto groupsObserver = std::make_shared<RecordingObserver>(journal);
  const auto worldObserver = std::make_shared<RecordingObserver>(journal);
  groups->addObserver("groups", groupsObserver);
  WorldServerData::shared()->addObserver("world", worldObserver);
  const auto museum = UserGroupServerData::initWithGroupId("museum");
  groups->insert(museum);

  museum->setTagValue(TaggableData::descriptionKey, QString("Museum"));
  // Notifications are delivered through the main queue, so the journal is complete only after
  // draining it.
  drainMainQueue();

  EXPECT_EQ(*journal, (RecordingObserver::Journal{{"groups", true}}));
}

}  // namespace world_server_data_groups_test
