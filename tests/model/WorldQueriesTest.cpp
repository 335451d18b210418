/*
 * Checks how objects are found and walked across two shared worlds, a local one and a server one,
 * where the local copy of an id stands in for the server's. Fixtures put objects into both worlds,
 * a lookup or walk then reports what it met as short strings, and these are compared with the rows
 * of a case table. Walk results are mostly sorted first, as the visiting order is no part of what
 * is expected. The worlds are process-wide singletons, so they are reset around each test, and
 * rows that need other contents reset them again before filling them. The last test follows parent
 * ids through both worlds instead.
 */
#include "model/WorldQueries.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <vector>

#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/TestObjectData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

namespace world_queries_test {

namespace {

const QString fromLocal = QStringLiteral("local");
const QString fromServer = QStringLiteral("server");

// A test object that counts how often its activators are looked up, and tells by its comment which world
// it was put in.
class CountingObject : public TestObjectData {
 public:
  // The constructor is private, so objects come from here already owned by a shared_ptr. The
  // children are linked only after that, and the origin goes into the comment tag, where
  // originOf() reads it back.
  static std::shared_ptr<CountingObject> create(const QString& objectId, const QString& origin) {
    std::shared_ptr<CountingObject> object(new CountingObject(objectId));
    object->linkChildren();
    object->setOwnTag(commentKey, origin);
    return object;
  }

  // Counts the call and then hands on to the base class, so the result is the same as for an
  // uncounted object.
  std::shared_ptr<ActivatorData> findActivator(const QString& activatorId) override {
    ++activatorLookups;
    return TestObjectData::findActivator(activatorId);
  }

  // Adds up over the object's whole life; a test that wants the lookups of a single walk sets it
  // to 0 just before.
  int activatorLookups = 0;

 private:
  explicit CountingObject(const QString& objectId) : TestObjectData(std::nullopt, objectId) {}
};

// Gives the id and the origin in one string, such as "A:local". An object without a comment tag
// would show as "A:?", which matches no expected value instead of crashing on an empty optional.
QString originOf(const std::shared_ptr<ObjectData>& object) {
  return object->objectId() + ":" + object->tagValue(TaggableData::commentKey).value_or("?");
}

// Takes the list by value, so the caller's own list keeps its order.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// Both worlds start empty; the server world knows the default group, so that objects pass content flags.
class WorldQueriesTest : public ::testing::Test {
 protected:
  // The reset has to come first: it discards the server world, and the default group with it. For
  // the same reason, rows that call resetShared() themselves run without that group.
  void SetUp() override {
    resetShared();
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(UserGroupData::noGroupId));
  }
  void TearDown() override { resetShared(); }

  // Settings are reset along with the worlds, so that nothing set by an earlier test can influence
  // what a walk shows.
  static void resetShared() {
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  // Returns the object held by the world, so that a test can still give it tags or activators
  // after it was added.
  static std::shared_ptr<CountingObject> addLocal(const QString& objectId) {
    auto object = CountingObject::create(objectId, fromLocal);
    WorldLocalData::shared()->addObject(object);
    return object;
  }
  static std::shared_ptr<CountingObject> addServer(const QString& objectId) {
    auto object = CountingObject::create(objectId, fromServer);
    WorldServerData::shared()->addObject(object);
    return object;
  }
  // An id named in both lists yields two separate objects, one in each world, told apart only by
  // their origin.
  static void fill(const QStringList& localIds, const QStringList& serverIds) {
    for (const auto& id : localIds) addLocal(id);
    for (const auto& id : serverIds) addServer(id);
  }

  // Runs the walk for live objects and lists each visit with its origin. An id visited twice would
  // appear twice, as duplicates are not removed.
  static QStringList visitAll() {
    QStringList visited;
    forEachObjectInWorlds(false, [&](const std::shared_ptr<ObjectData>& object) { visited.append(originOf(object)); });
    return sorted(visited);
  }
};

TEST_F(WorldQueriesTest, FindsTheLocalCopyBeforeTheServerCopy) {
  struct Case {
    const char* name;
    QStringList localIds;
    QStringList serverIds;
    // An empty optional means that the lookup has to return a null pointer.
    std::optional<QString> found;
  };
  const std::vector<Case> cases{
      {"local only", {"A"}, {}, "A:local"},
      {"server only", {}, {"A"}, "A:server"},
      {"held by both", {"A"}, {"A"}, "A:local"},
      {"held by neither", {"B"}, {"C"}, std::nullopt},
  };
  for (const auto& c : cases) {
    resetShared();
    fill(c.localIds, c.serverIds);
    const auto object = findObjectInWorlds("A");
    // The null check comes before originOf(), which dereferences its argument. With "A" in both
    // worlds the result is "A:local"; with only "B" and "C" held, both sides are empty optionals
    // and compare equal.
    EXPECT_EQ(object ? std::optional(originOf(object)) : std::nullopt, c.found) << c.name;
  }
}

TEST_F(WorldQueriesTest, WalkVisitsEveryIdOnceAsItsLocalCopyWhereThereIsOne) {
  struct Case {
    const char* name;
    QStringList localIds;
    QStringList serverIds;
    QStringList visited;
  };
  // In the last row the worlds hold five objects under three ids, and three visits are expected: A
  // and B from the local world, C from the server.
  const std::vector<Case> cases{
      {"both worlds empty", {}, {}, {}},
      {"disjoint worlds", {"A"}, {"B", "C"}, {"A:local", "B:server", "C:server"}},
      {"shared ids", {"A", "B"}, {"A", "B", "C"}, {"A:local", "B:local", "C:server"}},
  };
  for (const auto& c : cases) {
    resetShared();
    fill(c.localIds, c.serverIds);
    EXPECT_EQ(visitAll(), c.visited) << c.name;
  }
}

// The first visited object takes every other object out of the local world, and out of the server world too
// when asked: ids gone from both are skipped, ids gone from the local world only show their server copy.
TEST_F(WorldQueriesTest, WalkResolvesEachIdWhenItsTurnComes) {
  struct Case {
    bool alsoFromServer;
    QStringList origins;
  };
  // Both worlds hold A and B, so the first visit is a local copy whichever id comes first. If the
  // other id is then removed from both worlds, the walk ends with {"local"}; if only its local
  // copy goes, the server copy follows and gives {"local", "server"}.
  for (const auto& c : std::vector<Case>{{true, {"local"}}, {false, {"local", "server"}}}) {
    resetShared();
    fill({"A", "B"}, {"A", "B"});
    QStringList origins;
    forEachObjectInWorlds(false, [&](const std::shared_ptr<ObjectData>& object) {
      // The list is empty only during the first visit, as the append comes at the end of the body.
      // The removal therefore happens once, in the middle of a running walk, which has to cope
      // with both worlds changing under it.
      if (origins.isEmpty()) {
        for (const QString id : {"A", "B"}) {
          // The visited object itself stays. Skipping it by id keeps the test independent of which
          // of the two is visited first.
          if (id == object->objectId()) continue;
          WorldLocalData::shared()->removeObject(id);
          if (c.alsoFromServer) WorldServerData::shared()->removeObject(id);
        }
      }
      origins.append(*object->tagValue(TaggableData::commentKey));
    });
    EXPECT_EQ(origins, c.origins) << (c.alsoFromServer ? "gone from both" : "gone from the local world");
  }
}

// The user's copies of server objects "L" and "M", the second marked for deletion; a marked object "N" that was
// never published; "S" on the server only.
class MarkedObjectsWalkTest : public WorldQueriesTest {
 protected:
  void SetUp() override {
    WorldQueriesTest::SetUp();
    addCopy("L");
    // Only the local copy is marked. The server's "M" stays unmarked, so a walk of live objects
    // could wrongly show it in place of the hidden local one.
    addCopy("M")->setToBeDeleted(true);
    const auto neverPublished = ObjectLocalData::create();
    neverPublished->setToBeDeleted(true);
    WorldLocalData::shared()->addObject(neverPublished);
    // create() is given no id here, so the id is read back for visitedAs() to recognise the object
    // by.
    neverPublishedId = neverPublished->objectId();
    WorldServerData::shared()->addObject(ObjectServerData::create("S"));
  }

  // Puts an object into the server world and a local copy made from it into the local world, both
  // under the same id. The local copy is returned, so that the caller can mark it.
  static std::shared_ptr<ObjectLocalData> addCopy(const QString& objectId) {
    const auto serverObject = ObjectServerData::create(objectId);
    WorldServerData::shared()->addObject(serverObject);
    const auto copy = ObjectLocalData::createLocalCopy(serverObject);
    WorldLocalData::shared()->addObject(copy);
    return copy;
  }

  // The id, named "N" for the never published object, and the world the visited copy came from.
  QString visitedAs(const std::shared_ptr<ObjectData>& object) const {
    const QString id = object->objectId() == neverPublishedId ? QStringLiteral("N") : object->objectId();
    // The concrete type tells the world here, not a comment tag: these are real local and server
    // objects, and the local world is filled with ObjectLocalData only.
    return id + (std::dynamic_pointer_cast<ObjectLocalData>(object) ? ":local" : ":server");
  }

  QString neverPublishedId;
};

TEST_F(MarkedObjectsWalkTest, MarkedLocalObjectsAndTheirServerCopiesAreWalkedOnlyWhenAskedFor) {
  struct Case {
    bool includeDeleted;
    QStringList visited;
  };
  // Without deleted objects "M" is missing altogether: the marked local copy is skipped, and its
  // server copy does not take its place. With them it shows once, as "M:local", and "N" appears
  // although no server object belongs to it.
  const std::vector<Case> cases{
      {false, {"L:local", "S:server"}},
      {true, {"L:local", "M:local", "N:local", "S:server"}},
  };
  const auto filter = FilterData::create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.includeDeleted ? "including deleted" : "live only");
    QStringList objects;
    forEachObjectInWorlds(c.includeDeleted,
                          [&](const std::shared_ptr<ObjectData>& object) { objects.append(visitedAs(object)); });
    EXPECT_EQ(sorted(objects), c.visited) << "objects";
    QStringList rated;
    // The same body receives accepted and rejected objects, so the list shows which objects the
    // activator walk reaches, whatever the filter makes of them.
    const WorldObjectBody collect = [&](const std::shared_ptr<ObjectData>& object) { rated.append(visitedAs(object)); };
    forEachActivatorInWorlds(c.includeDeleted, *filter, collect, nullptr, collect,
                             [](const std::shared_ptr<ActivatorData>&, const std::shared_ptr<ObjectData>&) {});
    EXPECT_EQ(sorted(rated), c.visited) << "activators";
  }
  // A lookup has no switch for deleted objects. It has to return the marked local "M", not the
  // unmarked server one.
  EXPECT_TRUE(std::dynamic_pointer_cast<ObjectLocalData>(findObjectInWorlds("M"))) << "a lookup finds marked copies";
}

// Local "L" hides the server's "L"; server "S" is enabled, server "X" is not. "L" has an enabled and a
// disabled activator.
class ActivatorWalkTest : public WorldQueriesTest {
 protected:
  void SetUp() override {
    WorldQueriesTest::SetUp();
    local = addLocal("L");
    local->addActivator(ActivatorData::create("L1"));
    local->addActivator(disabled(ActivatorData::create("L2")));
    // This activator is in none of the expected lists. If it turns up, the server's "L" was walked
    // although a local "L" exists.
    addServer("L")->addActivator(ActivatorData::create("hidden"));
    addServer("S")->addActivator(ActivatorData::create("S1"));
    rejected = disabled(addServer("X"));
    rejected->addActivator(ActivatorData::create("X1"));
  }

  // Works for objects and activators alike and hands back the pointer with its own type, so that
  // the call can be nested in an assignment or in addActivator().
  template <class Item>
  static std::shared_ptr<Item> disabled(std::shared_ptr<Item> item) {
    item->setTagValue(TaggableData::isEnabledKey, TaggableData::falseValue);
    return item;
  }

  std::shared_ptr<CountingObject> local;
  // Server object "X", kept for its lookup counter.
  std::shared_ptr<CountingObject> rejected;
};

TEST_F(ActivatorWalkTest, SplitsObjectsByTheirScoreAndTheAcceptedObjectsActivatorsByTheirs) {
  struct Case {
    const char* name;
    bool enabledOnly;
    // False passes a null body for the rejected activators instead of one that collects them.
    bool withRejectedActivators;
    QStringList objectsAccepted;
    QStringList objectsRejected;
    QStringList activatorsAccepted;
    QStringList activatorsRejected;
  };
  // With enabledOnly, "L2" is rejected for its own tag, while "X1", which is not disabled itself,
  // is rejected because its object "X" is. "L" stays accepted although one of its activators is
  // not.
  const std::vector<Case> cases{
      {"no criterion: all accepted", false, true, {"L", "S", "X"}, {}, {"L/L1", "L/L2", "S/S1", "X/X1"}, {}},
      {"enabled only", true, true, {"L", "S"}, {"X"}, {"L/L1", "S/S1"}, {"L/L2", "X/X1"}},
      {"enabled only, no body for rejected activators", true, false, {"L", "S"}, {"X"}, {"L/L1", "S/S1"}, {}},
  };
  for (const auto& c : cases) {
    auto filter = FilterData::create();
    filter->setEnabledOnly(c.enabledOnly);
    QStringList objectsAccepted, objectsRejected, activatorsAccepted, activatorsRejected;
    // Builds a body that appends to the given list. The list is captured by reference, so it has
    // to outlive the walk; the four lists are locals of the same loop pass and do.
    const auto objectBody = [](QStringList& into) {
      return [&into](const std::shared_ptr<ObjectData>& object) { into.append(object->objectId()); };
    };
    // The return type is spelled out because the call below chooses between this body and nullptr,
    // and a bare lambda type has no common type with nullptr.
    const auto activatorBody = [](QStringList& into) -> WorldActivatorBody {
      return [&into](const std::shared_ptr<ActivatorData>& activator, const std::shared_ptr<ObjectData>& object) {
        into.append(object->objectId() + "/" + activator->activatorId());
      };
    };
    // The same "X" serves all rows, so lookups from earlier ones have to be cleared before this
    // walk is measured.
    rejected->activatorLookups = 0;
    forEachActivatorInWorlds(false, *filter, objectBody(objectsRejected),
                             c.withRejectedActivators ? activatorBody(activatorsRejected) : nullptr,
                             objectBody(objectsAccepted), activatorBody(activatorsAccepted));
    EXPECT_EQ(sorted(objectsAccepted), c.objectsAccepted) << c.name;
    EXPECT_EQ(sorted(objectsRejected), c.objectsRejected) << c.name;
    EXPECT_EQ(sorted(activatorsAccepted), c.activatorsAccepted) << c.name;
    EXPECT_EQ(sorted(activatorsRejected), c.activatorsRejected) << c.name;
    // Without a body for them, the rejected activators need not be looked up at all. A count above
    // 0 would mean wasted work for each rejected object.
    if (!c.withRejectedActivators) {
      EXPECT_EQ(rejected->activatorLookups, 0) << c.name;
    }
  }
}

TEST_F(ActivatorWalkTest, EveryBodyButTheAcceptedActivatorsMayBeLeftOut) {
  auto filter = FilterData::create();
  filter->setEnabledOnly(true);
  QStringList activators;
  // The null bodies stand for rejected objects, rejected activators and accepted objects, in that
  // order. The walk still has to sort out "L2" and "X1" by itself, so only "L1" and "S1" arrive.
  forEachActivatorInWorlds(false, *filter, nullptr, nullptr, nullptr,
                           [&](const std::shared_ptr<ActivatorData>& activator, const std::shared_ptr<ObjectData>&) {
                             activators.append(activator->activatorId());
                           });
  EXPECT_EQ(sorted(activators), (QStringList{"L1", "S1"}));
}

// Ancestors are named by the first 36 characters of "ParentObjectId"; the chain is read local copies first.
TEST_F(WorldQueriesTest, AncestorsAreFoundAcrossBothWorldsAndLoopsEndTheSearch) {
  // These ids are exactly 36 characters long, so text appended to one, as in a + " (old)", falls
  // outside the part that is read as the parent's id.
  const QString a = "AAAAAAAA-0000-0000-0000-000000000000";
  const QString b = "BBBBBBBB-0000-0000-0000-000000000000";
  const QString c = "CCCCCCCC-0000-0000-0000-000000000000";
  const QString start = "00000000-0000-0000-0000-000000000000";
  struct Node {
    QString id;
    // An empty optional leaves the object without a parent, which ends the chain there.
    std::optional<QString> parent;
  };
  struct Case {
    const char* name;
    std::vector<Node> local;
    std::vector<Node> server;
    std::optional<QString> parentOfStart;
    QSet<QString> wanted;
    bool found;
  };
  // A parent's id is compared before the parent is looked up, so a wanted parent that no world
  // holds still counts, while an unknown one further down breaks the chain. In "the local copy's
  // parent counts", local b leads to a and server b to c; c is not found, as the server's b is
  // never followed. In the loop rows the search has to end by itself: b and c name each other, and
  // a is never reached.
  const std::vector<Case> cases{
      {"no parent", {}, {}, std::nullopt, {a}, false},
      {"direct parent", {}, {}, b, {b}, true},
      {"wanted parent that no world holds", {}, {}, a, {a}, true},
      {"grandparent across the worlds", {{b, a}}, {{a, std::nullopt}}, b, {a}, true},
      {"text after the parent's id", {{b, a + " (old)"}}, {}, b + "#1", {a}, true},
      {"chain broken by an unknown parent", {}, {{a, std::nullopt}}, b, {a}, false},
      {"own id is not an ancestor", {}, {}, std::nullopt, {start}, false},
      {"loop back to the start", {{b, start}}, {}, b, {c}, false},
      {"loop above the start", {{b, c}, {c, b}}, {}, b, {a}, false},
      {"start named as its own ancestor through a loop", {{b, start}}, {}, b, {start}, false},
      {"the local copy's parent counts", {{b, a}}, {{b, c}, {c, std::nullopt}}, b, {c}, false},
      {"the server copy's parent when there is no local one", {}, {{b, c}, {c, std::nullopt}}, b, {c}, true},
  };
  for (const auto& k : cases) {
    resetShared();
    for (const auto& node : k.local) addLocal(node.id)->setOwnTag(ObjectData::parentObjectIdTag, node.parent);
    for (const auto& node : k.server) addServer(node.id)->setOwnTag(ObjectData::parentObjectIdTag, node.parent);
    // The start object is put into neither world. The search begins with its own tag and uses the
    // worlds only for the steps above it.
    auto object = TestObjectData::create(start);
    object->setOwnTag(ObjectData::parentObjectIdTag, k.parentOfStart);
    EXPECT_EQ(object->hasAncestor(k.wanted), k.found) << k.name;
  }
}

}  // namespace

}  // namespace world_queries_test
