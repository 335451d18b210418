/*
 * Exercises the rules behind an object's activator list by calling ActivatorListModel's static
 * functions directly, without a screen. The fixture's withMaster builds an object that inherits M1
 * and M2 from a server master and owns the activators a test names; results are then read from the
 * model's return values and from the object's activators() map. Rights come from the creator id of
 * an activator and from the object's group, and the cases vary the two separately. The editing
 * setting is passed as a flag, so a case can switch it off without touching shared settings.
 */
#include "model/ActivatorLocalData.h"
#include "model/ApproxLocation.h"
#include "model/ChangeScope.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "ui/activators/ActivatorListModel.h"
#include "ui/tageditor/TagEditorFixture.h"

#include <QFile>

namespace activator_list_model_test {

namespace {

using Model = ActivatorListModel;
using Header = ActivatorListModel::HeaderAction;
using Swipe = ActivatorListModel::SwipeAction;
using Kind = ActivatorListModel::NewActivatorKind;

// The expectations rest on the signed-in user ME, who may edit and extend in group G but not
// remove there until a test grants that right as well.
class ActivatorListModelTest : public TagEditorFixture {
 protected:
  // An object of group "G" whose server master holds the activators "M1" and "M2".
  static std::shared_ptr<ObjectLocalData> withMaster(const std::vector<PreviewObjects::Activator>& own) {
    // M1 and M2 are put into the master's JSON and not added to the local copy, so the object has
    // them by inheritance.
    auto json = PreviewObjects::objectJson(
        "O", {{ObjectData::userGroupIdTag, "G"}}, {},
        {{"M1", {{ActivatorData::activatorTypeKey, "code"}}}, {"M2", {{ActivatorData::activatorTypeKey, "location"}}}});
    json.insert("serverRevision", 1);
    const auto server = ObjectServerData::create();
    server->decode(json, CodingContext::file());
    WorldServerData::shared()->addObject(server);
    auto object = ObjectLocalData::createLocalCopy(server);
    object->performChanges(false, false, [&] {
      for (const auto& activator : own) {
        // An own activator gets all its tags before the object receives it, so the object is not
        // handed one that still lacks its creator.
        auto added = ActivatorLocalData::create(activator.activatorId);
        for (const auto& [key, value] : activator.tags) added->setTagValue(key, value);
        object->addNewActivator(added);
      }
    });
    return object;
  }
  // Keeps the order of the entries, so comparing the result with a list checks the sorting as well
  // as the content.
  static QStringList ids(const Model::Entries& entries) {
    QStringList list;
    for (const auto& entry : entries) list.append(entry.activatorId);
    return list;
  }
  // The id must be in the object's map, since at() throws for a missing one. A removal marker is a
  // null entry and comes back as null.
  static std::shared_ptr<ActivatorLocalData> activator(const ObjectLocalData& object, const QString& activatorId) {
    return std::dynamic_pointer_cast<ActivatorLocalData>(object.activators().at(activatorId));
  }

  // As a member it exists before SetUp runs and is destroyed only after TearDown.
  TemporaryHome temporaryHome;
};

}  // namespace

// A is the object's own, M1 and M2 are inherited, and M2 is removed, which leaves two of three.
// Listing again must give the same ids in the same order, so that a refresh does not shuffle the
// rows.
TEST_F(ActivatorListModelTest, ListsOwnAndInheritedActivatorsOnceInAStableOrderWithoutRemovalMarkers) {
  const auto object = withMaster({{"A", {{TaggableData::creatorIdKey, "ME"}}}});
  object->removeActivator("M2");
  const auto entries = Model::entries(object);
  // Ones without a creation time stand first; a removed one is not listed.
  EXPECT_EQ(ids(entries), (QStringList{"A", "M1"}));
  // A key alone does not prove that M1 is still there, because a removed inherited activator keeps
  // its key with a null value.
  ASSERT_TRUE(object->activators().count("M1"));
  EXPECT_NE(object->activators().at("M1"), nullptr);
  EXPECT_EQ(ids(Model::entries(object)), ids(entries));
  EXPECT_TRUE(Model::entries(nullptr).empty());
}

TEST_F(ActivatorListModelTest, HeaderButtonsFollowTheSettingTheSelectionAndTheRights) {
  const auto object = withMaster({{"A", {{TaggableData::creatorIdKey, "ME"}}}, {"B", {{TaggableData::creatorIdKey, "ME"}}}});
  const auto own = activator(*object, "A");
  // Inherited from the group: editable, not removable.
  const auto inherited = std::dynamic_pointer_cast<ActivatorLocalData>(object->findActivator("M1"));
  struct Case {
    bool selecting;
    Model::Activators selected;
    bool editing;
    std::vector<Header> expected;
  };
  // Picks count only in selection mode: with the mode off, a picked activator changes nothing, and
  // with it on, the add button stays until something is picked. One inherited activator among the
  // picks takes the remove button away for all of them.
  const std::vector<Case> cases{
      {false, {}, true, {Header::add, Header::showQrMenu}},
      {true, {}, true, {Header::add, Header::showQrMenu}},
      {false, {own}, true, {Header::add, Header::showQrMenu}},
      {true, {own}, true, {Header::edit, Header::remove}},
      {true, {own, inherited}, true, {Header::edit}},
      {false, {}, false, {Header::showQrMenu}},
      {true, {own}, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Model::headerActions(c.selecting, c.selected, object, c.editing), c.expected)
        << c.selecting << " " << c.selected.size() << " " << c.editing;
  }
  // An object of a group without rights may not be extended.
  const auto foreign = PreviewObjects::make("F", {{ObjectData::userGroupIdTag, "X"}});
  EXPECT_EQ(Model::headerActions(false, {}, foreign, true), std::vector<Header>{Header::showQrMenu});
  for (const Header action : {Header::add, Header::showQrMenu, Header::edit, Header::remove})
    EXPECT_EQ(Model::headerAction(Model::identifier(action)), action);
  // The round trip above would pass with any distinct words, so the one identifier that differs
  // from its enumerator's name is pinned here.
  EXPECT_EQ(Model::identifier(Header::remove), "delete");
  // An unknown identifier gives no action instead of falling back to some default.
  EXPECT_FALSE(Model::headerAction("other"));
}

// Editing depends on the activator, cloning on the object that would receive the copy. So ME's own
// activator in a foreign object offers only edit, and without an object there is nothing to extend
// and clone is left out.
TEST_F(ActivatorListModelTest, SwipeActionsNeedTheSettingAndEachTheirOwnRight) {
  const auto object = withMaster({{"A", {{TaggableData::creatorIdKey, "ME"}}}});
  const auto foreign = PreviewObjects::make("F", {{ObjectData::userGroupIdTag, "X"}});
  const auto own = activator(*object, "A");
  const auto inherited = object->findActivator("M1");
  // Has no creator and belongs to no object, so nothing grants editing it; cloning it into the
  // user's object is still offered.
  const auto stranger = ActivatorLocalData::create("S");
  EXPECT_EQ(Model::leadingSwipeActions(*own, object, true), (std::vector<Swipe>{Swipe::edit, Swipe::clone}));
  EXPECT_EQ(Model::trailingSwipeActions(*own, true), std::vector<Swipe>{Swipe::remove});
  EXPECT_EQ(Model::leadingSwipeActions(*own, foreign, true), std::vector<Swipe>{Swipe::edit});
  EXPECT_EQ(Model::leadingSwipeActions(*stranger, object, true), std::vector<Swipe>{Swipe::clone});
  EXPECT_TRUE(Model::trailingSwipeActions(*inherited, true).empty());
  EXPECT_TRUE(Model::leadingSwipeActions(*own, object, false).empty());
  EXPECT_TRUE(Model::trailingSwipeActions(*own, false).empty());
  EXPECT_TRUE(Model::leadingSwipeActions(*own, nullptr, true) == std::vector<Swipe>{Swipe::edit});
}

TEST_F(ActivatorListModelTest, NewActivatorsCarryTheirKindsTagsAndTheCreator) {
  const auto object = withMaster({});
  auto position = ApproxLocation::create();
  position->latitude = 48.1;
  position->longitude = 11.5;
  struct Case {
    Kind kind;
    std::shared_ptr<ApproxLocation> position;
    QString type;
    std::optional<QString> beaconId;
    std::optional<QString> coords;
  };
  // A position reaches the tags only for places and directions, written with six decimals and a
  // radius of 5: 48.1 becomes 48.100000. A beacon gets an id and no coordinates, even with a
  // position at hand.
  const std::vector<Case> cases{
      {Kind::beacon, position, "location", "1", std::nullopt},
      {Kind::code, position, "code", std::nullopt, std::nullopt},
      {Kind::location, position, "location", std::nullopt, "lat:48.100000,lon:11.500000,rad:5.000000"},
      {Kind::direction, position, "direction", std::nullopt, "lat:48.100000,lon:11.500000,rad:5.000000"},
      {Kind::driveThru, nullptr, "driveThru", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto added = Model::addActivator(*object, c.kind, "ME", c.position, true);
    ASSERT_TRUE(added) << c.type.toStdString();
    // Compares pointers: the caller must get the very instance the object holds, or later edits
    // would go to a copy.
    EXPECT_EQ(object->activators().at(added->activatorId()), added);
    EXPECT_EQ(added->tagValue(ActivatorData::activatorTypeKey), c.type);
    EXPECT_EQ(added->tagValue(ActivatorData::beaconIdKey), c.beaconId) << c.type.toStdString();
    EXPECT_EQ(added->tagValue(ActivatorData::objectCoordsKey), c.coords) << c.type.toStdString();
    EXPECT_FALSE(added->tagValue(ActivatorData::foreignCodeKey)) << c.type.toStdString();
    EXPECT_EQ(added->tagValue(TaggableData::creatorIdKey), "ME");
    EXPECT_TRUE(added->creationTime());
  }
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(ActivatorListModelTest, AddingAndCloningAreRefusedWithoutTheRightTheSettingOrAUser) {
  const auto object = withMaster({{"A", {{TaggableData::creatorIdKey, "ME"}}}});
  const auto foreign = PreviewObjects::make("F", {{ObjectData::userGroupIdTag, "X"}});
  const auto source = activator(*object, "A");
  const auto count = object->activators().size();
  // Each of the six calls breaks a single condition, first for adding and then for cloning: the
  // setting is off, the user id is null, or the object's group grants no right.
  EXPECT_FALSE(Model::addActivator(*object, Kind::code, "ME", nullptr, false));
  EXPECT_FALSE(Model::addActivator(*object, Kind::code, QString(), nullptr, true));
  EXPECT_FALSE(Model::addActivator(*foreign, Kind::code, "ME", nullptr, true));
  EXPECT_TRUE(Model::cloneActivators(*object, {source}, "ME", false).empty());
  EXPECT_TRUE(Model::cloneActivators(*object, {source}, QString(), true).empty());
  EXPECT_TRUE(Model::cloneActivators(*foreign, {source}, "ME", true).empty());
  // An empty result alone would not show that something had been added without being reported.
  EXPECT_EQ(object->activators().size(), count);
  EXPECT_TRUE(foreign->activators().empty());
}

// The source belongs to SOMEONE, so the test can tell a creator that was set anew from one that
// was copied along. Its own creator must stay, which shows that the two do not share their tags.
TEST_F(ActivatorListModelTest, ACloneHasANewIdTheSameTagsAndTheSignedInUserAsCreator) {
  const auto object = withMaster({{"A",
                                   {{TaggableData::creatorIdKey, "SOMEONE"},
                                    {ActivatorData::activatorTypeKey, "direction"},
                                    {TaggableData::commentKey, "gate"}}}});
  const auto source = activator(*object, "A");
  const auto clones = Model::cloneActivators(*object, {source}, "ME", true);
  ASSERT_EQ(clones.size(), 1u);
  const auto& clone = clones.front();
  EXPECT_NE(clone->activatorId(), "A");
  EXPECT_EQ(object->activators().at(clone->activatorId()), clone);
  EXPECT_EQ(clone->tagValue(ActivatorData::activatorTypeKey), "direction");
  EXPECT_EQ(clone->tagValue(TaggableData::commentKey), "gate");
  EXPECT_EQ(clone->tagValue(TaggableData::creatorIdKey), "ME");
  EXPECT_EQ(source->tagValue(TaggableData::creatorIdKey), "SOMEONE");
}

// The result counts what was really removed: of C, M1 and A only the two own ones go, and the
// refused M1 does not stop A after it. With the setting off nothing goes. Once the group grants
// remove, M1 goes too, and an unknown id counts as 0.
TEST_F(ActivatorListModelTest, RemovalActsOnTheGivenIdsAsTheRightsAllowAndMarksTheObjectChanged) {
  const auto object = withMaster({{"A", {{TaggableData::creatorIdKey, "ME"}}},
                                  {"B", {{TaggableData::creatorIdKey, "ME"}}},
                                  {"C", {{TaggableData::creatorIdKey, "ME"}}}});
  // Only a user with the right to remove in the group may drop inherited activators.
  EXPECT_EQ(Model::removeActivators(*object, {"C", "M1", "A"}, true), 2);
  EXPECT_EQ(ids(Model::entries(object)), (QStringList{"B", "M1", "M2"}));
  EXPECT_EQ(Model::removeActivators(*object, {"B"}, false), 0);
  SettingsManager::shared()->userData()->setGroupRights({{"G", UserData::RightData({"edit", "extend", "remove"})}});
  EXPECT_EQ(Model::removeActivators(*object, {"M1"}, true), 1);
  // The inherited one leaves a marker, so that the removal is saved and published.
  ASSERT_TRUE(object->activators().count("M1"));
  EXPECT_EQ(object->activators().at("M1"), nullptr);
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));
  EXPECT_EQ(ids(Model::entries(object)), (QStringList{"B", "M2"}));
  EXPECT_EQ(Model::removeActivators(*object, {"unknown"}, true), 0);
}

// The public prefix already ends in a slash and the id is appended to it, while the other links
// add their own path. Reserved characters in an id are escaped, so "a&b=c" becomes "a%26b%3Dc" and
// cannot be read as a path, a query or a fragment.
TEST_F(ActivatorListModelTest, LinksEncodeServerValuesAndAnEmptyPublicIdCountsAsNone) {
  EXPECT_EQ(Model::objectLink("https://admin.example", "O-1"), "https://admin.example/play/?O-1");
  EXPECT_EQ(Model::publicLink("https://p.example/", "ab12"), "https://p.example/ab12");
  EXPECT_EQ(Model::qrCodePage("https://admin.example", "ab12"), "https://admin.example/qrcode?ab12");
  EXPECT_EQ(Model::publicLink("https://p.example/", "../x?y#z&w"), "https://p.example/..%2Fx%3Fy%23z%26w");
  EXPECT_EQ(Model::qrCodePage("https://admin.example", "a&b=c"), "https://admin.example/qrcode?a%26b%3Dc");
  EXPECT_FALSE(Model::publicId(*PreviewObjects::make("P", {{"PublicId", ""}})));
  EXPECT_FALSE(Model::publicId(*PreviewObjects::make("P", {})));
  EXPECT_EQ(Model::publicId(*PreviewObjects::make("P", {{"PublicId", "ab12"}})), "ab12");
}

}  // namespace activator_list_model_test
