/*
 * Checks the order in which a media container hands out its entries, and the way back from a
 * wanted order to the link tags that produce it. The table tests fill a container and compare the
 * ids that orderedMediaEntries returns with the expected ones. The drag tests run in a circle:
 * shown reads the order, moved or afterDrag makes the wanted one, linksForOrder answers the links,
 * write stores them and shown reads again. Links stay in a container from drag to drag, so a later
 * drag starts from what the earlier ones left. movesNeeded works out the limit of ten
 * rearrangements without asking the container, so the two can be compared.
 */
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

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace media_entry_ordering_test {

namespace {

using MediaType = MediaEntryData::MediaType;
using Tags = TaggableData::Tags;

struct Entry {
  QString mediaId;
  // The tags carry the kind, the preferred neighbours, the parent and the automatic play setting.
  // Left empty, the entry counts as speak, has no links and may play automatically.
  Tags tags;
  // The rating when the ordering is asked with a filter.
  FilterConformity rating = FilterConformity::fullMatch;
  // Multiplies the score. Without a rank 0.5 is used, so an entry ranked 0.2 sorts behind an
  // unranked one, and one ranked 1.0 before it.
  std::optional<double> rank = std::nullopt;
};

// The defaults ask for speak entries with no other condition, so a case spells out just what it is
// about.
struct Query {
  // Without a value, entries of all kinds are returned, grouped by kind.
  std::optional<MediaType> kind = MediaType::speak;
  // When false, a null filter is passed and the ratings of the entries have no influence.
  bool withFilter = false;
  // Switches between two separate sets: with an id, the entries naming it as their parent; without
  // one, the entries that have no parent.
  std::optional<QString> parentId = std::nullopt;
  // Compared with the score after weighing by the rank, and inclusive: at 0.5 an unranked full
  // match stays, while one ranked 0.3 drops out.
  std::optional<double> minScore = std::nullopt;
  // Three states: unset does not look at content, true keeps entries that have it, false keeps
  // those that lack it.
  std::optional<bool> contentAvailable = std::nullopt;
  // Three states as well. Only the exact text "false" forbids automatic play, so an entry tagged
  // "False" is found by asking for true, not for false.
  std::optional<bool> autoPlay = std::nullopt;
};

struct OrderCase {
  const char* name;
  std::vector<Entry> entries;
  Query query;
  // The complete answer, compared id by id, so an extra or a missing entry fails the case too.
  QStringList expected;
};

const QString prev = MediaEntryData::prefPrevSpeakIdKey;
const QString next = MediaEntryData::prefNextSpeakIdKey;
const QString type = MediaEntryData::mediaTypeKey;
const QString parent = MediaEntryData::parentSoundtrackKey;
const QString autoPlay = MediaEntryData::allowAutoPlayKey;

// Some cases depend on exact numbers. For the preferred next, C at 0.81 is pulled past B at 0.85,
// but at 0.75 it stays behind. Where A and B both name the other as previous, they keep changing
// places until the limit; ten changes are an even number, so A ends up in front again. An odd
// limit would turn the expected order round.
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
      // The rating is handed in ready-made, so the cases control score and criteria directly
      // instead of having the filter work them out.
      const auto item = RatedMediaEntry::create(entry.mediaId, entry.rating, entry.tags);
      item->setContentRank(entry.rank);
      container->addMediaEntry(item);
    }
    const auto& query = orderCase.query;
    // Taken after the container is filled, so that only the reading below lies between the two
    // counts.
    const auto changes = container->changeCounter();
    EXPECT_EQ(container->orderedMediaEntries(query.kind, query.withFilter ? filter.get() : nullptr, query.parentId,
                                             query.minScore, query.contentAvailable, query.autoPlay),
              orderCase.expected);
    // Reading an order must not count as a change to the container.
    EXPECT_EQ(container->changeCounter(), changes);
  }
}

// Offered as content under a filter, a related object must be known and fit the filter itself: "FIT" is
// enabled, "OFF" is not, "GONE" is held by neither world.
TEST(MediaEntryOrderingTest, RelatedObjectsOfferedAsContentFitTheFilter) {
  // The worlds are shared by the whole process, so objects left by another test could make "GONE"
  // known or alter "OFF".
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(UserGroupData::noGroupId));
  // "FIT" goes into the local world and "OFF" into the server world, so the lookup has to find
  // objects in both.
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
  // This condition is what separates "FIT" from "OFF"; without it both would fit the filter.
  filter->setEnabledOnly(true);
  struct Case {
    const char* name;
    // Not owned: it points to the filter created above, which outlives the loop. Null asks without
    // a filter.
    const FilterData* filter;
    bool contentAvailable;
    QStringList expected;
  };
  // "E-OFF" is missing from both answers given under the filter. Its object is known, so its
  // content does not count as missing, but the object does not fit, so it is not offered either.
  for (const auto& c : std::vector<Case>{{"with the filter", filter.get(), true, {"E-FIT"}},
                                         {"without a filter", nullptr, true, {"E-FIT", "E-OFF"}},
                                         {"asking for missing content", filter.get(), false, {"E-GONE"}}}) {
    EXPECT_EQ(container->orderedMediaEntries(MediaType::relatedObj, c.filter, std::nullopt, std::nullopt,
                                             c.contentAvailable, std::nullopt),
              c.expected)
        << c.name;
  }
  // Leaves empty worlds for the tests that follow. The loop uses EXPECT, which carries on after a
  // failure, so this point is reached even then; an ASSERT there would return before it.
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
}

namespace {

// Entries "T-000" onwards, which without links and ranks read back in that order.
std::shared_ptr<MediaContainerData> numberedEntries(int count) {
  const auto container = MediaContainerData::create();
  for (int index = 0; index < count; ++index) {
    // The number is padded to three digits because ids sort as text: "T-10" would come before
    // "T-2", but "T-002" comes before "T-010". This holds for up to 1000 entries.
    container->addMediaEntry(RatedMediaEntry::create(QStringLiteral("T-%1").arg(index, 3, 10, QLatin1Char('0')),
                                                     FilterConformity::fullMatch));
  }
  return container;
}

// Asks for all kinds with no filter or condition, so only ranks, ids and links decide. Soundtracks
// would be left out, but the numbered entries have no parent.
QStringList shown(const MediaContainerData& container) {
  return container.orderedMediaEntries(std::nullopt, nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Sets one tag for each link and leaves other tags as they are. The id of a link must belong to
// the container, since the entry found is used at once.
void write(MediaContainerData& container, const std::vector<MediaContainerData::OrderLink>& links) {
  for (const auto& link : links) container.mediaEntry(link.mediaId)->setTagValue(link.key, link.value);
}

// Works on its own copy, so the caller's order stays intact. The target is the place in the
// finished list, after the entry was taken out: moving 0 to 2 in A B C D gives B C A D. Both
// places must lie within the list.
QStringList moved(QStringList order, qsizetype from, qsizetype to) {
  order.move(from, to);
  return order;
}

}  // namespace

// The links an order needs, written, read back as that order; those already leading there stay, so that a move asks
// for a link or two. What cannot be read back within ten rearrangements (passing more than ten entries to the top) is
// answered as such.
TEST(MediaEntryOrderingTest, AnOrderIsReachedByTheLinksItNeeds) {
  struct Case {
    const char* name;
    int count;
    // Changes the container before the first reading; an empty function leaves the entries without
    // links and ranks.
    std::function<void(MediaContainerData&)> prepare;
    // Both places refer to the order as shown after the preparation, not to the numbers in the
    // ids.
    qsizetype from;
    qsizetype to;
    bool reachable;
    // An upper bound, not the exact count. It is not looked at when the order is unreachable.
    size_t mostLinksChanged;
  };
  // Links neighbours in both directions. For 12 entries that makes 11 previous and 11 next links,
  // which is where the bound of 22 in its case comes from.
  const auto chainInSortedOrder = [](MediaContainerData& container) {
    // Read once before any link is written, so the links cannot shift the order while it is being
    // walked.
    const auto order = shown(container);
    for (qsizetype index = 0; index < order.size(); ++index) {
      const auto entry = container.mediaEntry(order[index]);
      if (index > 0) entry->setTagValue(prev, order[index - 1]);
      if (index + 1 < order.size()) entry->setTagValue(next, order[index + 1]);
    }
  };
  const auto rankTheLast = [](MediaContainerData& container) {
    // 0.7 against the 0.5 of the unranked entries sorts "T-011" first, so the case that moves
    // place 0 to 5 moves this entry.
    container.mediaEntry(QStringLiteral("T-011"))->setContentRank(0.7);
  };
  // The number of moves counts, not the length of the list. Bringing "T-011" behind "T-000" takes
  // one link, as equal scores let a preferred next be pulled forward. For the top there is no
  // entry before it to pull from, so those in front have to be pushed behind it: ten in a list of
  // 11, which just fits, and eleven in a list of 12, which does not.
  const std::vector<Case> cases{
      {"the last of 12 after the first", 12, {}, 11, 1, true, 1},
      {"the first of 12 to the end", 12, {}, 0, 11, true, 1},
      {"the last of 11 to the top, past ten", 11, {}, 10, 0, true, 10},
      {"the last of 12 to the top, past eleven", 12, {}, 11, 0, false, 0},
      {"of 200, the 41st onto the 11th", 200, {}, 40, 10, true, 1},
      {"of 200, the 11th onto the 41st", 200, {}, 10, 40, true, 1},
      {"12 linked one after the other before", 12, chainInSortedOrder, 11, 1, true, 22},
      {"a better ranked entry is not pulled down to its place", 12, rankTheLast, 0, 5, true, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto container = numberedEntries(c.count);
    if (c.prepare) c.prepare(*container);
    const QStringList before = shown(*container);
    const QStringList wanted = moved(before, c.from, c.to);
    const auto links = container->linksForOrder(wanted, std::nullopt);
    // Checked in both directions: an order marked unreachable must be refused, not answered with
    // links that lead elsewhere.
    ASSERT_EQ(links.has_value(), c.reachable);
    if (!links) continue;
    EXPECT_LE(links->size(), c.mostLinksChanged);
    write(*container, *links);
    EXPECT_EQ(shown(*container), wanted);
  }
}

// A long run of drags over one group, each building on the links the ones before left: every order asked for reads
// back as asked, or nothing changes (once the orders asked for depart from the sorted one by more than ten
// rearrangements can mend).
TEST(MediaEntryOrderingTest, DragAfterDragEachOrderReadsBackAsAsked) {
  const auto container = numberedEntries(40);
  // A fixed seed repeats the same drags on each run with the same standard library. The
  // expectation for the first eight drags rests on what is drawn here, so a changed seed or range
  // needs that number checked again.
  std::mt19937 random(7);
  // Both bounds are included, so they match the 40 places. Equal draws are possible and ask for
  // the order already shown.
  std::uniform_int_distribution<qsizetype> place(0, 39);
  for (int drag = 0; drag < 60; ++drag) {
    SCOPED_TRACE(drag);
    const QStringList before = shown(*container);
    const qsizetype from = place(random);
    const qsizetype to = place(random);
    const QStringList wanted = moved(before, from, to);
    const auto links = container->linksForOrder(wanted, std::nullopt);
    if (drag < 8) {
      EXPECT_TRUE(links) << "the first drags, none to the top, find room in the ten rearrangements";
    }
    // A refusal must leave the container as it was. The next drag then starts from the same order.
    if (!links) {
      EXPECT_EQ(shown(*container), before);
      continue;
    }
    write(*container, *links);
    // Stops at the first mismatch, because the later drags would build on a wrong order.
    ASSERT_EQ(shown(*container), wanted);
  }
}

namespace {

// Drags one after the other, each of an entry onto another, by their ids.
struct Drag {
  QString dragged;
  QString droppedOn;
};

// The dragged entry takes the place the other one had before. Dragged down it therefore lands
// behind that entry, dragged up in front of it: "T-003" onto "T-004" gives "T-004", "T-003". Both
// ids must be in the order, as indexOf answers -1 for an unknown one.
QStringList afterDrag(const QStringList& before, const Drag& drag) {
  return moved(before, before.indexOf(drag.dragged), before.indexOf(drag.droppedOn));
}

// How many entries a reading must move for the order: all but the longest run, in the order, of entries that keep
// their sorted order among themselves and begin with the first one ("T-000" onwards sort by their number).
qsizetype movesNeeded(const QStringList& order) {
  const auto count = order.size();
  // For each place, the length of the longest run that starts at the top and ends there. 0 means
  // that no such run reaches it.
  std::vector<qsizetype> run(static_cast<size_t>(count), 0);
  qsizetype longest = 0;
  for (qsizetype place = 0; place < count; ++place) {
    // Only the first place may start a run. For "T-001", "T-000", "T-002" the lengths are 1, 0 and
    // 2, so one entry has to move.
    run[static_cast<size_t>(place)] = place == 0 ? 1 : 0;
    for (qsizetype earlier = 0; earlier < place; ++earlier) {
      // Places with 0 are skipped; extending them would let a run begin below the top.
      if (run[static_cast<size_t>(earlier)] > 0 && order[earlier] < order[place])
        run[static_cast<size_t>(place)] = std::max(run[static_cast<size_t>(place)], run[static_cast<size_t>(earlier)] + 1);
    }
    longest = std::max(longest, run[static_cast<size_t>(place)]);
  }
  return count - longest;
}

}  // namespace

// Drags that each land where they are dropped, as long as the order they make moves ten entries at most from the
// sorted one, however the drags before left the links: here up to ten.
TEST(MediaEntryOrderingTest, EveryDropWithinTenMovesLands) {
  struct Case {
    const char* name;
    int count;
    std::vector<Drag> drags;
  };
  // The three cases of 12 end exactly at ten moves, so they test the limit itself. In the list of
  // 8, "T-007" on top leaves a run of one and needs seven.
  const std::vector<Case> cases{
      {"of 12, the 11th on top, then the 4th onto the 5th", 12, {{"T-010", "T-000"}, {"T-003", "T-004"}}},
      {"of 12, the last three on top one after the other",
       12,
       {{"T-010", "T-000"}, {"T-011", "T-001"}, {"T-008", "T-002"}}},
      {"of 12, two swaps, then the 10th on top", 12, {{"T-010", "T-011"}, {"T-003", "T-002"}, {"T-009", "T-000"}}},
      {"of 8, the last on top, then two inside", 8, {{"T-007", "T-000"}, {"T-001", "T-005"}, {"T-005", "T-003"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One container for all drags of a case, since the links left by the earlier drags are part of
    // what is tested.
    const auto container = numberedEntries(c.count);
    for (const auto& drag : c.drags) {
      SCOPED_TRACE(drag.dragged.toStdString() + " onto " + drag.droppedOn.toStdString());
      const QStringList wanted = afterDrag(shown(*container), drag);
      // Guards the table: a drag added here that needs more than ten moves fails at this line, not
      // as a refusal by the container.
      ASSERT_LE(movesNeeded(wanted), 10);
      const auto links = container->linksForOrder(wanted, std::nullopt);
      ASSERT_TRUE(links);
      write(*container, *links);
      ASSERT_EQ(shown(*container), wanted);
    }
  }
}

// Random drags over lists of 12 and of 40: an order is refused exactly when it moves more than ten entries from the
// sorted one, and every other lands and reads back as asked.
TEST(MediaEntryOrderingTest, OnlyAnOrderMovingMoreThanTenEntriesIsRefused) {
  for (const int count : {12, 40}) {
    for (unsigned seed = 0; seed < 20; ++seed) {
      SCOPED_TRACE(QStringLiteral("%1 entries, seed %2").arg(count).arg(seed).toStdString());
      // Fresh for each seed, so links pile up over 12 drags at most and a failure can be repeated
      // from its count and seed alone.
      const auto container = numberedEntries(count);
      std::mt19937 random(seed);
      std::uniform_int_distribution<qsizetype> place(0, count - 1);
      for (int drag = 0; drag < 12; ++drag) {
        const QStringList before = shown(*container);
        const QStringList wanted = moved(before, place(random), place(random));
        const auto links = container->linksForOrder(wanted, std::nullopt);
        // Compares both answers as booleans, so refusing an order of exactly ten moves fails just
        // as accepting one of eleven does.
        ASSERT_EQ(links.has_value(), movesNeeded(wanted) <= 10) << wanted.join(' ').toStdString();
        // A refused order writes nothing, so the next drag goes on from the same order and links.
        if (!links) continue;
        write(*container, *links);
        ASSERT_EQ(shown(*container), wanted);
      }
    }
  }
}

// A wanted order must hold exactly the entries of the container, each once. The last two lists
// have the right length, so comparing sizes would not be enough to refuse them.
TEST(MediaEntryOrderingTest, AnOrderOfOtherEntriesIsNotReached) {
  const auto container = numberedEntries(3);
  EXPECT_FALSE(container->linksForOrder({"T-000", "T-001"}, std::nullopt)) << "one left out";
  EXPECT_FALSE(container->linksForOrder({"T-000", "T-001", "T-001"}, std::nullopt)) << "one twice";
  EXPECT_FALSE(container->linksForOrder({"T-000", "T-001", "X"}, std::nullopt)) << "one unknown";
}

}  // namespace media_entry_ordering_test
