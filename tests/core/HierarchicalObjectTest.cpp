/*
 * Tests a tree of objects in which a change travels from a node up to its ancestors, and in which
 * a node can also follow a master outside its own branch. A small node class supplies the names of
 * children, and the fixture links four nodes into a chain whose observers write to one journal.
 * Observers are told through the main queue, so a test changes a node, drains the queue and then
 * reads the journal. The last tests turn the chain into paths and back.
 */
#include "core/HierarchicalObject.h"

#include "core/RecordingObserver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace hierarchical_object_test {

namespace {

using Journal = RecordingObserver::Journal;

// Names its children the way containers do: by a key of its own choosing.
class TestNode : public HierarchicalObject {
 public:
  // The constructor is private, so nodes are made here and are owned by a shared pointer from the
  // start. std::make_shared could not reach the constructor.
  static std::shared_ptr<TestNode> create() { return std::shared_ptr<TestNode>(new TestNode()); }

  // Links both ways: the child under its name here, and this node as the child's parent. Both are
  // needed, since changes and paths go up through the parent while resolving goes down through the
  // names.
  void adopt(const QString& name, const std::shared_ptr<TestNode>& node) {
    _children[name] = node;
    node->setParent(sharedHierarchical());
  }

  std::optional<QString> childPathComponents(const HierarchicalObject& node) const override {
    // Searches by identity, not by name. A node that was given this parent without being adopted
    // is not found, and that makes its path fail.
    for (const auto& [name, candidate] : _children) {
      if (candidate.get() == &node) return name;
    }
    return std::nullopt;
  }

  std::shared_ptr<HierarchicalObject> child(const QString& pathComponent) const override {
    const auto found = _children.find(pathComponent);
    return found == _children.end() ? nullptr : found->second;
  }

  // Lets the base class do its work and then notes the arguments, so that a test can see how a
  // change arrived and not just that observers heard of it.
  void markChanged(bool fromChild, bool isUserAction) override {
    HierarchicalObject::markChanged(fromChild, isUserAction);
    marks.push_back({fromChild, isUserAction});
  }

  // (fromChild, isUserAction) of every change that reached this node's own override.
  std::vector<std::pair<bool, bool>> marks;

 private:
  TestNode() = default;
  std::map<QString, std::shared_ptr<TestNode>> _children;
};

// world > object > media container > entry, each watched under its own name into one journal.
class HierarchicalObjectTest : public ::testing::Test {
 protected:
  // The nodes are made by the member initialisers below, which run before this body, so they can
  // be linked here.
  HierarchicalObjectTest() {
    world->adopt("object:1", object);
    object->adopt("media", container);
    container->adopt("entry", entry);
  }

  // The tests hold on to the returned watcher until they end, also where they do not use it again.
  std::shared_ptr<RecordingObserver> watch(const std::shared_ptr<TestNode>& node, const QString& id) {
    auto watcher = std::make_shared<RecordingObserver>(journal);
    node->addObserver(id, watcher);
    return watcher;
  }

  // One journal for all watchers, so that the order of notices between different nodes can be
  // checked too.
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<TestNode> world = TestNode::create();
  std::shared_ptr<TestNode> object = TestNode::create();
  std::shared_ptr<TestNode> container = TestNode::create();
  std::shared_ptr<TestNode> entry = TestNode::create();
};

TEST_F(HierarchicalObjectTest, AChangeIsToldToTheItemAndThenToEachAncestorAsAChildChange) {
  const std::vector watchers{watch(entry, "entry"), watch(container, "container"), watch(object, "object"),
                             watch(world, "world")};

  entry->markChanged(false, true);
  drainMainQueue();

  // The flag tells whether the change came from a child: false for the entry itself, true for each
  // node above it.
  EXPECT_EQ(*journal, (Journal{{"entry", false}, {"container", true}, {"object", true}, {"world", true}}));
}

TEST_F(HierarchicalObjectTest, ABatchOnTheWorldHoldsBackOnlyTheWorld) {
  const std::vector watchers{watch(entry, "entry"), watch(object, "object"), watch(world, "world")};

  world->performChanges(false, false, [&] {
    entry->markChanged(false, true);
    // Draining inside the batch shows that the world's notice is really held back and not merely
    // still waiting in the queue.
    drainMainQueue();
    EXPECT_EQ(*journal, (Journal{{"entry", false}, {"object", true}}));
  });
  drainMainQueue();

  // The world is told once, after the batch has ended.
  EXPECT_EQ(*journal, (Journal{{"entry", false}, {"object", true}, {"world", true}}));
}

TEST_F(HierarchicalObjectTest, AMasterChangeIsAUserChangeOfTheItemAndReachesItsParent) {
  const auto master = TestNode::create();
  const std::vector watchers{watch(object, "object"), watch(world, "world")};
  object->setMaster(master);

  // The master's own change is no user action, yet it reaches the object as one.
  master->markChanged(false, false);
  drainMainQueue();

  EXPECT_EQ(*journal, (Journal{{"object", true}, {"world", true}}));
  // A single pair on each node: the master's {false, false} arrives at the object as {true, true}
  // and goes on to the world unchanged, once.
  const std::vector<std::pair<bool, bool>> userChangeFromChild{{true, true}};
  EXPECT_EQ(object->marks, userChangeFromChild);
  EXPECT_EQ(world->marks, userChangeFromChild);
}

TEST_F(HierarchicalObjectTest, TakingAnotherMasterMovesTheRegistration) {
  const auto first = TestNode::create();
  const auto second = TestNode::create();
  const auto watcher = watch(object, "object");

  object->setMaster(first);
  // Setting the same master again must not register twice; the one change below gives one notice.
  object->setMaster(first);
  first->markChanged(false, true);
  drainMainQueue();
  EXPECT_EQ(journal->size(), 1u);

  object->setMaster(second);
  // The former master's change no longer counts, so the journal stays at one entry.
  first->markChanged(false, true);
  drainMainQueue();
  EXPECT_EQ(journal->size(), 1u);
  EXPECT_TRUE(first->observers().empty());

  second->markChanged(false, true);
  drainMainQueue();
  EXPECT_EQ(journal->size(), 2u);
  EXPECT_EQ(object->master(), second);

  // Taking no master at all also removes the registration from the last one.
  object->setMaster(nullptr);
  EXPECT_TRUE(second->observers().empty());
}

TEST_F(HierarchicalObjectTest, OnlyTheMasterIdRaisesAChange) {
  const auto watched = TestNode::create();
  const auto watcher = watch(object, "object");
  // The object is registered here under an id other than the one setMaster uses, so the notice
  // reaches it but must not be taken for a change of its master.
  watched->addObserver("Selection", object);

  watched->markChanged(false, true);
  drainMainQueue();

  EXPECT_TRUE(journal->empty());
  EXPECT_EQ(object->changeCounter(), 0);
}

// One registration per master: the item that registered last is the one told.
TEST_F(HierarchicalObjectTest, TwoItemsOnOneMasterLeaveItToTheLastOne) {
  const auto master = TestNode::create();
  const auto other = TestNode::create();
  const auto first = TestNode::create();
  const auto second = TestNode::create();
  const std::vector watchers{watch(first, "first"), watch(second, "second")};
  first->setMaster(master);
  // Takes the place of the registration that first made on the same master.
  second->setMaster(master);

  master->markChanged(false, true);
  drainMainQueue();
  EXPECT_EQ(*journal, (Journal{{"second", true}}));

  journal->clear();
  // When first moves away, the master's one registration goes with it. From then on second hears
  // nothing from the master, although master() still returns it.
  first->setMaster(other);
  master->markChanged(false, true);
  drainMainQueue();
  EXPECT_TRUE(journal->empty());
  EXPECT_EQ(second->master(), master);
}

TEST_F(HierarchicalObjectTest, APathLeadsFromTheRootToTheItemAndBack) {
  const QStringList path{"object:1", "media", "entry"};

  EXPECT_EQ(entry->path(*world), path);
  EXPECT_EQ(container->path(*object), QStringList{"media"});
  // A node's path to itself is an empty list, which is different from having no path. Resolving an
  // empty path gives the node itself in the same way.
  EXPECT_EQ(world->path(*world), QStringList{});
  EXPECT_EQ(world->resolve(path), entry);
  EXPECT_EQ(world->resolve({}), world);
  // Every step has to name a direct child: entry lies under media, so leaving media out finds
  // nothing.
  EXPECT_EQ(world->resolve({"object:1", "entry"}), nullptr);
  EXPECT_EQ(world->resolve({"object:2", "media"}), nullptr);
}

TEST_F(HierarchicalObjectTest, NoPathWhereAParentCannotNameItsChildOrTheRootIsNotAnAncestor) {
  const auto stray = TestNode::create();
  // Sets the parent without adopt(), so the container has no name for this node.
  stray->setParent(container);

  EXPECT_EQ(stray->path(*world), std::nullopt);
  // The root asked for lies below the object, and in the next line it belongs to another tree.
  // Going up meets neither.
  EXPECT_EQ(object->path(*entry), std::nullopt);
  EXPECT_EQ(entry->path(*TestNode::create()), std::nullopt);
}

}  // namespace

}  // namespace hierarchical_object_test
