#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/RatedMediaEntry.h"
#include "model/TestObjectData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"

#include <gtest/gtest.h>

#include <vector>

namespace media_entry_ordering_test {

namespace {

using MediaType = MediaEntryData::MediaType;
using Tags = TaggableData::Tags;

struct Entry {
  QString mediaId;
  Tags tags;
  // The rating when the ordering is asked with a filter.
  FilterConformity rating = FilterConformity::fullMatch;
  std::optional<double> rank = std::nullopt;
};

struct Query {
  std::optional<MediaType> kind = MediaType::speak;
  bool withFilter = false;
  std::optional<QString> parentId = std::nullopt;
  std::optional<double> minScore = std::nullopt;
  std::optional<bool> contentAvailable = std::nullopt;
  std::optional<bool> autoPlay = std::nullopt;
};

struct OrderCase {
  const char* name;
  std::vector<Entry> entries;
  Query query;
  QStringList expected;
};

const QString prev = MediaEntryData::prefPrevSpeakIdKey;
const QString next = MediaEntryData::prefNextSpeakIdKey;
const QString type = MediaEntryData::mediaTypeKey;
const QString parent = MediaEntryData::parentSoundtrackKey;
const QString autoPlay = MediaEntryData::allowAutoPlayKey;

const std::vector<OrderCase> orderCases{
    {"an empty container", {}, {}, {}},
    {"a kind without entries", {{"A", {}}}, {.kind = MediaType::icon}, {}},
    {"by media id without filter or ranks", {{"C", {}}, {"A", {}}, {"B", {}}}, {}, {"A", "B", "C"}},
    {"kinds in their fixed order, a missing or unknown kind as speak",
     {{"B", {{type, "icon"}}},
      {"W", {{type, "webLink"}}},
      {"R", {{type, "relatedObj"}}},
      {"P", {{type, "plan"}}},
      {"S", {{type, "video"}}},
      {"A", {}},
      {"M", {{type, "textDoc"}}},
      {"Z", {{type, "avatar"}}}},
     {.kind = std::nullopt},
     {"Z", "M", "A", "S", "P", "R", "W", "B"}},
    {"more filled criteria first, then the higher score",
     {{"Z", {}, {0.8, 1}}, {"Y", {}, {1.0, 1}}, {"X", {}, {0.5, 2}}},
     {.withFilter = true},
     {"X", "Y", "Z"}},
    {"a rank weighs the score, an absent rank as 0.5",
     {{"A", {}, FilterConformity::fullMatch, 0.2}, {"B", {}}, {"C", {}, FilterConformity::fullMatch, 1.0}},
     {},
     {"C", "B", "A"}},
    {"a rating of 0 is left out, an absent rating stays with score 0",
     {{"A", {}, {0.0, 0}}, {"B", {}, FilterConformity::unrated}, {"C", {}, {1.0, 0}}},
     {.withFilter = true},
     {"C", "B"}},
    {"an absent rating goes below a minimum score",
     {{"A", {}, {0.0, 0}}, {"B", {}, FilterConformity::unrated}, {"C", {}, {1.0, 0}}},
     {.withFilter = true, .minScore = 0.1},
     {"C"}},
    {"the minimum score applies to the weighted score and keeps an equal one",
     {{"A", {}, FilterConformity::fullMatch, 0.3}, {"B", {}}},
     {.minScore = 0.5},
     {"B"}},
    {"a waiting preferred previous pushes an entry behind it", {{"A", {{prev, "C"}}}, {"B", {}}, {"C", {}}}, {},
     {"B", "C", "A"}},
    {"an emitted preferred previous has no effect", {{"A", {}}, {"B", {}}, {"C", {{prev, "A"}}}}, {},
     {"A", "B", "C"}},
    {"a preferred next stays behind a clearly better entry",
     {{"A", {{next, "C"}}, FilterConformity::fullMatch, 0.9},
      {"B", {}, FilterConformity::fullMatch, 0.85},
      {"C", {}, FilterConformity::fullMatch, 0.75}},
     {},
     {"A", "B", "C"}},
    {"a preferred next within 0.1 is pulled forward",
     {{"A", {{next, "C"}}, FilterConformity::fullMatch, 0.9},
      {"B", {}, FilterConformity::fullMatch, 0.85},
      {"C", {}, FilterConformity::fullMatch, 0.81}},
     {},
     {"A", "C", "B"}},
    {"entries preferring each other stop moving after ten rearrangements",
     {{"A", {{prev, "B"}}}, {"B", {{prev, "A"}}}, {"C", {}}, {"D", {}}},
     {},
     {"A", "B", "C", "D"}},
    {"an entry naming itself keeps its place", {{"A", {{prev, "A"}}}, {"B", {{next, "B"}}}, {"C", {}}}, {},
     {"A", "B", "C"}},
    {"a preference for an entry that was not selected has no effect",
     {{"A", {{prev, "Z"}}}, {"B", {{next, "P"}}}, {"C", {}}, {"P", {{type, "plan"}}}},
     {},
     {"A", "B", "C"}},
    {"with a parent id only that entry's soundtracks",
     {{"P", {}}, {"c2", {{parent, "P"}}}, {"c1", {{parent, "P"}}}, {"q1", {{parent, "Q"}}}},
     {.parentId = QStringLiteral("P")},
     {"c1", "c2"}},
    {"without a parent id no soundtracks", {{"P", {}}, {"c1", {{parent, "P"}}}}, {}, {"P"}},
    {"automatic play forbidden only by the exact text false",
     {{"A", {{autoPlay, "False"}}}, {"B", {{autoPlay, "false"}}}, {"C", {}}},
     {.autoPlay = true},
     {"A", "C"}},
    {"asking for entries that forbid automatic play",
     {{"A", {{autoPlay, "False"}}}, {"B", {{autoPlay, "false"}}}, {"C", {}}},
     {.autoPlay = false},
     {"B"}},
    {"only entries with content",
     {{"L1", {{type, "webLink"}, {MediaEntryData::linkUrlKey, "https://example.org"}}}, {"L2", {{type, "webLink"}}}},
     {.kind = MediaType::webLink, .contentAvailable = true},
     {"L1"}},
    {"only entries without content",
     {{"L1", {{type, "webLink"}, {MediaEntryData::linkUrlKey, "https://example.org"}}}, {"L2", {{type, "webLink"}}}},
     {.kind = MediaType::webLink, .contentAvailable = false},
     {"L2"}},
};

}  // namespace

TEST(MediaEntryOrderingTest, OrdersTheSelectedEntries) {
  const auto filter = FilterData::create();
  for (const auto& orderCase : orderCases) {
    SCOPED_TRACE(orderCase.name);
    const auto container = MediaContainerData::create();
    for (const auto& entry : orderCase.entries) {
      const auto item = RatedMediaEntry::create(entry.mediaId, entry.rating, entry.tags);
      item->setContentRank(entry.rank);
      container->addMediaEntry(item);
    }
    const auto& query = orderCase.query;
    const auto changes = container->changeCounter();
    EXPECT_EQ(container->orderedMediaEntries(query.kind, query.withFilter ? filter.get() : nullptr, query.parentId,
                                             query.minScore, query.contentAvailable, query.autoPlay),
              orderCase.expected);
    EXPECT_EQ(container->changeCounter(), changes);
  }
}

// Offered as content under a filter, a related object must be known and fit the filter itself: "FIT" is
// enabled, "OFF" is not, "GONE" is held by neither world.
TEST(MediaEntryOrderingTest, RelatedObjectsOfferedAsContentFitTheFilter) {
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(UserGroupData::noGroupId));
  WorldLocalData::shared()->addObject(TestObjectData::create("FIT"));
  auto disabled = TestObjectData::create("OFF");
  disabled->setOwnTag(TaggableData::isEnabledKey, TaggableData::falseValue);
  WorldServerData::shared()->addObject(disabled);

  const auto container = MediaContainerData::create();
  for (const QString relatedId : {"FIT", "OFF", "GONE"}) {
    container->addMediaEntry(RatedMediaEntry::create(
        "E-" + relatedId, FilterConformity::fullMatch,
        {{type, "relatedObj"}, {MediaEntryData::relatedObjectIdKey, relatedId}}));
  }
  auto filter = FilterData::create();
  filter->setEnabledOnly(true);
  struct Case {
    const char* name;
    const FilterData* filter;
    bool contentAvailable;
    QStringList expected;
  };
  for (const auto& c : std::vector<Case>{{"with the filter", filter.get(), true, {"E-FIT"}},
                                         {"without a filter", nullptr, true, {"E-FIT", "E-OFF"}},
                                         {"asking for missing content", filter.get(), false, {"E-GONE"}}}) {
    EXPECT_EQ(container->orderedMediaEntries(MediaType::relatedObj, c.filter, std::nullopt, std::nullopt,
                                             c.contentAvailable, std::nullopt),
              c.expected)
        << c.name;
  }
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
}

}  // namespace media_entry_ordering_test
