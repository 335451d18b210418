/*
 * Checks which objects FilteredObjectsManager lists from the local and the server world, and in
 * which order. Each test fills the shared worlds, asks through the fixture's list helper and
 * compares the ids of the result, with the comments where two copies share an id. The worlds and
 * the settings are shared instances, so the fixture drops them around each test. Two small
 * subclasses fix an object's score and a filter's supported criteria, which leaves only the
 * manager's own treatment to be tested.
 */
#include "settings/FilteredObjectsManager.h"

#include "model/FilterData.h"
#include "model/ObjectLocalData.h"
#include "model/TestObjectData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace filtered_objects_manager_test {

namespace {

// Answers a fixed rating, so that the list's treatment of each score can be told apart.
class ScoredObject : public TestObjectData {
 public:
  // The private constructor makes this the way in, so an object is held by a shared pointer before
  // linkChildren is called on it. The id doubles as the comment, which is the sort key, so
  // expected lists are simply the ids in alphabetical order.
  static std::shared_ptr<ScoredObject> create(const QString& objectId, std::optional<double> score) {
    std::shared_ptr<ScoredObject> object(new ScoredObject(objectId, score));
    object->linkChildren();
    object->setOwnTag(commentKey, objectId);
    return object;
  }
  // Neither the filter nor the subitems change the answer. An empty score stands for an object
  // that the filter does not rate.
  FilterConformity filterScore(const FilterData& /*filter*/, bool /*withSubitems*/) const override {
    return {_score, 0};
  }

 private:
  ScoredObject(const QString& objectId, std::optional<double> score)
      : TestObjectData(std::nullopt, objectId), _score(score) {}
  std::optional<double> _score;
};

// A filter with no criterion in force, not even content flags.
class InactiveFilter : public FilterData {
 public:
  static std::shared_ptr<InactiveFilter> create() { return std::shared_ptr<InactiveFilter>(new InactiveFilter()); }
  // Answering no for each kind is what makes a list under this filter equal to one without a
  // filter: even an object scored -1 stays in it.
  bool supportsFilterType(FilterType /*kind*/) const override { return false; }

 private:
  InactiveFilter() : FilterData(std::nullopt, LanguageDefaultMode::enabled) {}
};

// The comment tells which copy of an id was taken: "A:a local" and "A:a server" would look the
// same by id alone.
QStringList listed(const std::vector<std::shared_ptr<ObjectData>>& objects) {
  QStringList ids;
  for (const auto& object : objects) ids.append(object->objectId() + ":" + object->tagValue("Comment").value_or("?"));
  return ids;
}

QStringList idsOf(const std::vector<std::shared_ptr<ObjectData>>& objects) {
  QStringList ids;
  for (const auto& object : objects) ids.append(object->objectId());
  return ids;
}

class FilteredObjectsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { resetShared(); }
  void TearDown() override { resetShared(); }

  // Done before a test as well as after it, because anything else in the same process may have
  // left objects in the shared worlds.
  static void resetShared() {
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  static std::shared_ptr<TestObjectData> add(const std::shared_ptr<WorldData>& world, const QString& objectId,
                                             const QString& comment) {
    auto object = TestObjectData::create(objectId);
    object->setOwnTag(TaggableData::commentKey, comment);
    world->addObject(object);
    return object;
  }

  static std::vector<std::shared_ptr<ObjectData>> list(const std::shared_ptr<FilterData>& filter = nullptr,
                                                       bool includeToBeDeleted = false,
                                                       const QSet<QString>& excludedIds = {}) {
    return FilteredObjectsManager::shared()->filteredObjects(filter, includeToBeDeleted, excludedIds);
  }
};

}  // namespace

// Local "A" hides the server's "A"; the local object marked for deletion hides its server copy unless asked for.
TEST_F(FilteredObjectsManagerTest, TakesEachIdOnceAndSkipsDeletedAndExcludedObjects) {
  const auto local = WorldLocalData::shared();
  const auto server = WorldServerData::shared();
  add(local, "A", "a local");
  add(server, "A", "a server");
  add(server, "B", "b server");
  add(server, "E", "e server");
  // The local object brings its own id, so the server copy is given that id further down instead
  // of a fixed one.
  auto deleted = ObjectLocalData::create();
  deleted->setTagValue(TaggableData::commentKey, QStringLiteral("d local"));
  deleted->setToBeDeleted(true);
  local->addObject(deleted);
  add(server, deleted->objectId(), "d server");
  const QString d = deleted->objectId();

  struct Case {
    const char* name;
    bool includeToBeDeleted;
    QSet<QString> excludedIds;
    QStringList listed;
  };
  // Lists are sorted by comment, so the place of the deleted object between "b server" and "e
  // server" does not depend on its id. The third case asks for deleted objects too, so there it is
  // the exclusion alone that removes it.
  const std::vector<Case> cases{
      {"deleted left out", false, {}, {"A:a local", "B:b server", "E:e server"}},
      {"deleted asked for", true, {}, {"A:a local", "B:b server", d + ":d local", "E:e server"}},
      {"excluded ids", true, {"A", "E", d}, {"B:b server"}},
      {"all excluded", false, {"A", "B", "E"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed(list(nullptr, c.includeToBeDeleted, c.excludedIds)), c.listed) << c.name;
  }
}

TEST_F(FilteredObjectsManagerTest, KeepsObjectsTheFilterDoesNotRateBelowOrAtZero) {
  for (const auto& [id, score] : std::vector<std::pair<QString, std::optional<double>>>{
           {"negative", -1.0}, {"unrated", std::nullopt}, {"zero", 0.0}, {"half", 0.5}, {"full", 1.0}}) {
    WorldServerData::shared()->addObject(ScoredObject::create(id, score));
  }
  struct Case {
    const char* name;
    std::shared_ptr<FilterData> filter;
    QStringList listed;
  };
  // Without a filter, or without criteria in force, the scores are not used and -1 stays. Under
  // the plain filter -1 and 0 drop out, 0.5 and 1 stay, and the unrated object stays because
  // having no score is not the same as scoring 0.
  const std::vector<Case> cases{
      {"no filter", nullptr, {"full", "half", "negative", "unrated", "zero"}},
      {"filter without criteria in force", InactiveFilter::create(), {"full", "half", "negative", "unrated", "zero"}},
      {"plain filter", FilterData::create(), {"full", "half", "unrated"}},
  };
  for (const auto& c : cases) EXPECT_EQ(idsOf(list(c.filter)), c.listed) << c.name;
}

// Expected order: the empty key, a date (digits), capitals, small letters, then code points beyond ASCII in
// scalar order; a decomposed "é" counts as the composed one.
TEST_F(FilteredObjectsManagerTest, SortsByCommentElseTitleElseCreationTimeByCodePoint) {
  const auto server = WorldServerData::shared();
  // The master is not added to the world, so it is not listed itself.
  const auto master = TestObjectData::create("MASTER");
  master->setOwnTag(TaggableData::commentKey, "0 master comment");

  server->addObject(TestObjectData::create("no-text"));
  auto dated = TestObjectData::create("dated");
  dated->setCreationTime(QDateTime::fromString("2020-01-15T12:00:00Z", Qt::ISODate));
  server->addObject(dated);
  auto commented = TestObjectData::create("comment-over-title");
  commented->setOwnTag(TaggableData::commentKey, "M");
  commented->setOwnTag(TaggableData::descriptionKey, "A title");
  server->addObject(commented);
  auto hidden = TestObjectData::create("own-empty-comment");
  // The own comment is explicitly empty, so the title "N title" counts and puts the object between
  // "M" and "Zebra". If the master's "0 master comment" were inherited, the object would come
  // before the dated one.
  hidden->setOwnTag(TaggableData::commentKey, std::nullopt);
  hidden->setOwnTag(TaggableData::descriptionKey, "N title");
  hidden->setMaster(master);
  server->addObject(hidden);
  add(server, "small", "apple");
  add(server, "capital", "Zebra");
  add(server, "f", "f");
  // Compared as written, the key would start with a plain "e" and come before "f". Composed it is
  // U+00E9, which comes after.
  add(server, "decomposed", QStringLiteral("e\u0301"));
  add(server, "fullwidth", QStringLiteral("\uFF5A"));
  // In UTF-16 this character starts with the unit D83D, which is below FF5A, so comparing units
  // would put it before the fullwidth letter. Comparing code points puts 1F600 last.
  add(server, "emoji", QString::fromUcs4(U"\U0001F600"));

  EXPECT_EQ(idsOf(list()), QStringList({"no-text", "dated", "comment-over-title", "own-empty-comment", "capital",
                                        "small", "f", "decomposed", "fullwidth", "emoji"}));
}

TEST_F(FilteredObjectsManagerTest, EmptyWorldsGiveAnEmptyList) { EXPECT_TRUE(list(FilterData::create()).empty()); }

}  // namespace filtered_objects_manager_test
