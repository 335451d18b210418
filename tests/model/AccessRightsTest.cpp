/*
 * Checks how the rights of the signed-in user on an item follow from ownership, group rights,
 * general rights and the item's parent. The first test writes a user into the shared settings and
 * builds a matching item for each row, then asks for one right. The others cover the answers given
 * where a scope holds no rights, and the texts that stand for the rights. The user object is
 * shared by the tests, so what one sets is still there for the next.
 */
#include "model/TaggableData.h"
#include "model/UserData.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

namespace access_rights_test {

namespace {

using Ids = QSet<QString>;

// One user, one item and one question. An absent userId means signed out, which differs from an
// empty one. In groups, the empty key holds the rights for items that have no group.
struct RightsCase {
  const char* name;
  std::optional<QString> userId;
  Ids general;
  std::map<QString, Ids> groups;
  std::optional<QString> creator;      // of the item
  std::optional<QString> group;        // of the item
  std::optional<QString> parentCreator;  // the item sits in a parent item when present
  AccessRight right;
  bool expected;
};

// Overwrites the id, the general rights and the group rights even when the row leaves them empty;
// otherwise rights from the previous row would leak into this one.
void signIn(const RightsCase& c) {
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(c.userId);
  user->setGeneralRights(UserData::RightData(c.general));
  std::map<QString, UserData::RightData> groups;
  for (const auto& [id, rights] : c.groups) groups.emplace(id, UserData::RightData(rights));
  user->setGroupRights(groups);
}

// An absent creator or group leaves the tag unset instead of writing an empty text, because the
// table treats no creator and an empty creator as separate cases.
std::shared_ptr<TaggableData> item(const std::optional<QString>& creator, const std::optional<QString>& group) {
  auto data = TaggableData::create();
  if (creator) data->setTagValue(TaggableData::creatorIdKey, creator);
  if (group) data->setTagValue("UserGroupId", group);
  return data;
}

}  // namespace

TEST(AccessRightsTest, CurrentUserRightsOnItems) {
  const QString me = "user-1";
  // Owning an item or being admin of its group gives edit and admin, but not cooperative,
  // developer or superAdmin, which must be granted by name; superAdmin does include developer. An
  // empty user id owns nothing, even where the creator is empty too. With a parent, owning the
  // parent is enough: group g grants only read, yet remove is allowed.
  const std::vector<RightsCase> cases{
      {"own item: edit", me, {}, {}, me, {}, {}, AccessRight::edit, true},
      {"own item: remove", me, {}, {}, me, {}, {}, AccessRight::remove, true},
      {"own item: extend", me, {}, {}, me, {}, {}, AccessRight::extend, true},
      {"own item: admin", me, {}, {}, me, {}, {}, AccessRight::admin, true},
      {"own item: no cooperation", me, {}, {}, me, {}, {}, AccessRight::cooperative, false},
      {"own item: cooperation from general rights", me, {"cooperative"}, {}, me, {}, {}, AccessRight::cooperative, true},
      {"own item gives no system role: superAdmin", me, {}, {}, me, {}, {}, AccessRight::superAdmin, false},
      {"own item gives no system role: developer", me, {}, {}, me, {}, {}, AccessRight::developer, false},
      {"signed out: nothing is own", {}, {}, {}, me, {}, {}, AccessRight::edit, false},
      {"empty user id owns no creator-less item", QString(""), {}, {}, {}, {}, {}, AccessRight::edit, false},
      {"empty user id owns no item with empty creator", QString(""), {}, {}, QString(""), {}, {}, AccessRight::edit,
       false},
      {"someone else's item", me, {}, {}, QString("user-2"), {}, {}, AccessRight::edit, false},
      {"group item inside own object: through the parent", me, {}, {}, {}, QString("g"), me, AccessRight::edit, true},
      {"group rights widened by the parent", me, {}, {{"g", {"read"}}}, {}, QString("g"), me, AccessRight::remove, true},
      {"group rights alone: read", me, {}, {{"g", {"read"}}}, {}, QString("g"), {}, AccessRight::read, true},
      {"group rights alone: no edit", me, {}, {{"g", {"read"}}}, {}, QString("g"), {}, AccessRight::edit, false},
      {"item without group uses the no-group rights", me, {}, {{"", {"edit"}}}, {}, {}, {}, AccessRight::edit, true},
      {"group admin: edit", me, {}, {{"g", {"admin"}}}, {}, QString("g"), {}, AccessRight::edit, true},
      {"group admin: isAdmin", me, {}, {{"g", {"admin"}}}, {}, QString("g"), {}, AccessRight::admin, true},
      {"group admin: no cooperation", me, {}, {{"g", {"admin"}}}, {}, QString("g"), {}, AccessRight::cooperative, false},
      {"group admin: no developer", me, {}, {{"g", {"admin"}}}, {}, QString("g"), {}, AccessRight::developer, false},
      {"group admin: no superAdmin", me, {}, {{"g", {"admin"}}}, {}, QString("g"), {}, AccessRight::superAdmin, false},
      {"group admin: other group", me, {}, {{"g", {"admin"}}}, {}, QString("h"), {}, AccessRight::edit, false},
      {"general admin: edit anywhere", me, {"admin"}, {}, {}, QString("g"), {}, AccessRight::remove, true},
      {"general admin: member", me, {"admin"}, {}, {}, {}, {}, AccessRight::member, true},
      {"general admin: no cooperation", me, {"admin"}, {}, {}, {}, {}, AccessRight::cooperative, false},
      {"general admin: no developer", me, {"admin"}, {}, {}, {}, {}, AccessRight::developer, false},
      {"general admin: no superAdmin", me, {"admin"}, {}, {}, {}, {}, AccessRight::superAdmin, false},
      {"general developer", me, {"developer"}, {}, {}, {}, {}, AccessRight::developer, true},
      {"general superAdmin is a developer", me, {"superAdmin"}, {}, {}, {}, {}, AccessRight::developer, true},
      {"general superAdmin edits", me, {"superAdmin"}, {}, {}, {}, {}, AccessRight::edit, true},
      {"no rights at all", me, {}, {}, {}, {}, {}, AccessRight::read, false},
  };
  for (const auto& c : cases) {
    signIn(c);
    auto tested = item(c.creator, c.group);
    // Declared outside the if so that the parent is still alive when the rights are checked below.
    std::shared_ptr<TaggableData> parent;
    if (c.parentCreator) {
      parent = item(c.parentCreator, {});
      tested->setParent(parent);
    }
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
    // tells them apart.
    EXPECT_EQ(tested->currentUserRights()->currentUserHasRight(c.right), c.expected) << c.name;
  }
}

TEST(AccessRightsTest, ChecksAnswerFromTheGeneralRightsWhereTheScopeHoldsNothing) {
  // This is the user the table above worked on. Its last row leaves the general rights empty, and
  // the first canEdit check here needs them so.
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(QString("user-1"));
  // Built before the general rights are set, yet canEdit turns true afterwards, so the answer is
  // worked out at the time of the call and not stored.
  const NoRights none;
  EXPECT_FALSE(none.hasRight(AccessRight::read));
  EXPECT_FALSE(none.canEdit());
  user->setGeneralRights(UserData::RightData({"edit", "remove"}));
  // hasRight looks only at the scope itself and stays false, while canEdit and canRemove also
  // accept the general rights.
  EXPECT_FALSE(none.hasRight(AccessRight::edit));
  EXPECT_TRUE(none.canEdit());
  EXPECT_TRUE(none.canRemove());
  // Each check asks for its own right: edit and remove together give neither extend nor admin.
  EXPECT_FALSE(none.canExtend());
  EXPECT_FALSE(none.isAdmin());
}

TEST(AccessRightsTest, RightTextsAreTheServerIds) {
  // These texts are how rights are held in RightData, so changing one would make rights already
  // granted under the old text stop matching.
  const std::vector<std::pair<AccessRight, QString>> texts{
      {AccessRight::read, "read"},           {AccessRight::create, "create"},   {AccessRight::remove, "remove"},
      {AccessRight::edit, "edit"},           {AccessRight::extend, "extend"},   {AccessRight::superAdmin, "superAdmin"},
      {AccessRight::admin, "admin"},         {AccessRight::cooperative, "cooperative"},
      {AccessRight::developer, "developer"}, {AccessRight::asOwn, "asOwn"},     {AccessRight::member, "member"}};
  for (const auto& [right, text] : texts) {
    EXPECT_EQ(rawValue(right), text);
    // Goes the other way: a set holding just this text must grant the right.
    EXPECT_TRUE(UserData::RightData({text}).hasRight(right)) << text.toStdString();
  }
}

}  // namespace access_rights_test
