/*
 * Checks which actions a CameraActionList offers for a selected object, its media entries, the
 * history and an exclusive spot. A table row builds its objects through CameraWorld, the test
 * copies the row's inputs into the list's fields, and enumerateActions hands the actions to a
 * callback that turns them into lines of text to compare. The same list is then asked for its
 * counts and its universal action, so all three answers are held against one state.
 * CameraWorld::prepare has to run before the objects are added.
 */
#include "ui/camera/CameraActionList.h"

#include "core/AppUtilities.h"
#include "playback/MainPreviewManager.h"
#include "ui/camera/CameraWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace camera_action_list_test {

namespace {

MainPreviewManager::SelectedObjectInfo spotInfo(const QString& objectId) {
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = objectId;
  return info;
}

using ActionInfo = CameraActionList::ActionInfo;
using ActionRole = CameraActionList::ActionRole;
using CameraWorld::addObject;

const QString described = TaggableData::descriptionKey;
const QString parentTag = "ParentObjectId";
const QString type = MediaEntryData::mediaTypeKey;
const QString parentSoundtrack = MediaEntryData::parentSoundtrackKey;
// An id of full length: a parent reference compares only its first 36 characters.
const QString parentId = "PA000000-0000-4000-8000-000000000000";

// The tags arrive by value and the title is written last, so it replaces a description that was
// already among them.
CameraWorld::Tags titled(const QString& title, CameraWorld::Tags tags = {}) {
  tags[described] = title;
  return tags;
}

// The type and the target are written over the caller's tags; the relation type and the parent
// soundtrack stay the caller's business, which is how R3 below becomes a relation without a key.
CameraWorld::Entry relation(const QString& mediaId, const QString& target, CameraWorld::Tags tags) {
  tags[type] = "relatedObj";
  tags[MediaEntryData::relatedObjectIdKey] = target;
  return {mediaId, tags};
}

// The URL ends in the media id, so an expected line shows which entry it came from. Without a link
// type the tag is left out altogether instead of being stored empty.
CameraWorld::Entry link(const QString& mediaId, std::optional<QString> linkType, CameraWorld::Tags tags = {}) {
  tags[type] = "webLink";
  tags[MediaEntryData::linkUrlKey] = "https://example.org/" + mediaId;
  if (linkType) tags[MediaEntryData::linkTypeKey] = *linkType;
  return {mediaId, tags};
}

CameraSelectedObjectInfo seen(const QString& objectId, std::optional<QString> activatorId = std::nullopt) {
  return {objectId, std::move(activatorId), false, {}};
}

// One action as "role|id|description", with "|activator" when it has one; the flag after a speak's title
// is left out.
QString line(const ActionInfo& action) {
  // Text up to the first tab is kept, so "Intro", a tab and a flag become "Intro". An action with
  // an empty id shows as two bars in a row, as in "leaveSpot||Leave spot".
  auto text = CameraActionList::rawValue(action.role) + "|" + action.id + "|" + action.description.section('\t', 0, 0);
  if (action.activatorId) text += "|" + *action.activatorId;
  return text;
}

// The world is a function, not data, because the table is built before the tests run and the
// objects may be added only after SetUp. The last two fields have defaults, so a row that expects
// no universal action and no links can end after its expected lines.
struct ListCase {
  const char* name;
  std::function<void()> world;
  std::optional<QString> selected;
  std::optional<QString> lastMain;
  std::optional<QString> lastSub;
  std::vector<CameraSelectedObjectInfo> history;
  std::optional<QString> spot;
  QStringList expected;
  std::optional<QString> universal = std::nullopt;
  int linkCount = 0;
};

const std::vector<ListCase> listCases{
    {"children in code-point order, siblings left out",
     [] {
       addObject(parentId, titled("Hall"));
       addObject("SEL", titled("Selected", {{parentTag, parentId}}));
       addObject("C1", titled("apple", {{parentTag, "SEL"}}));
       // "Zebra" comes before "apple" because 'Z' is code point 90 and 'a' is 97; an order that
       // ignores case would turn them round.
       addObject("C2", titled("Zebra", {{parentTag, "SEL"}}));
       // Shares the parent of SEL but must not be listed: siblings stand in only when the selected
       // object has no children, as the next row shows.
       addObject("SIB", titled("Sibling", {{parentTag, parentId}}));
     },
     "SEL", {}, {}, {}, {},
     {"goToChild|C2|Zebra", "goToChild|C1|apple", "goToParent|" + parentId + "|Hall"},
     "goToParent"},
    {"siblings without children, never the selected object",
     [] {
       addObject(parentId, titled("Hall"));
       addObject("SEL", titled("Selected", {{parentTag, parentId}}));
       addObject("S2", titled("b", {{parentTag, parentId}}));
       // The reference goes on past the 36 characters of the id and still makes S1 a sibling. S1
       // is added after S2 yet expected first, so the title decides and not the order of adding.
       addObject("S1", titled("a", {{parentTag, parentId + "-room 2"}}));
     },
     "SEL", {}, {}, {}, {},
     {"goToChild|S1|a", "goToChild|S2|b", "goToParent|" + parentId + "|Hall"},
     "goToParent"},
    {"a parent reference longer than an id finds the parent, which the history then leaves out",
     [] {
       addObject(parentId, titled("Hall"));
       addObject("SEL", titled("Selected", {{parentTag, parentId + "#room"}}));
     },
     "SEL", {}, {}, {seen(parentId)}, {},
     {"goToParent|" + parentId + "|Hall"},
     "goToParent"},
    {"relations: the main speak's hides the object's of the same key, keyless and disabled ones drop out",
     [] {
       addObject("A1", titled("Ann"));
       addObject("A2", titled("Bob"));
       addObject("G1", titled("Next room"));
       addObject("X1", titled("Untyped"));
       addObject("D1", titled("Hidden style", {{TaggableData::isEnabledKey, "false"}}));
       // R1 belongs to the main speak M and R2 to the object itself, both with the key "author",
       // so Ann is listed and Bob is not. R3 has no relation type and R5 points at a disabled
       // object, which leaves R4 as the one other relation in the list.
       addObject("SEL", titled("Selected"),
                 {{"M", titled("Intro")},
                  relation("R1", "A1", {{parentSoundtrack, "M"}, {MediaEntryData::relationTypeKey, "author"}}),
                  relation("R2", "A2", {{MediaEntryData::relationTypeKey, "author"}}),
                  relation("R3", "X1", {}),
                  relation("R4", "G1", {{MediaEntryData::relationTypeKey, "prefNext"}}),
                  relation("R5", "D1", {{MediaEntryData::relationTypeKey, "style"}})});
     },
     "SEL", "M", {}, {}, {},
     {"playMainSpeek|M|Intro", "goToAuthor|A1|By Ann", "goToGeneral|G1|Next room"},
     "goToAuthor"},
    {"the lector of the last sub speak",
     [] {
       addObject("L1", titled("Main reader"));
       addObject("L2", titled("Sub reader"));
       // Both speaks name a lector. With S as the last sub speak L2 wins over L1, and S gets no
       // line of its own because it hangs under M.
       addObject("SEL", titled("Selected"),
                 {{"M", titled("Intro", {{MediaEntryData::lectorObjectIdKey, "L1"}})},
                  {"S", {{parentSoundtrack, "M"}, {MediaEntryData::lectorObjectIdKey, "L2"}}}});
     },
     "SEL", "M", "S", {}, {},
     {"playMainSpeek|M|Intro", "goToLector|L2|Read by Sub reader"},
     "goToLector"},
    {"the lector of the main speak without a sub speak, listed once",
     [] {
       addObject("L1", titled("Main reader"));
       // L1 is in this row's history as well; the lector action already leads there, so no
       // goToHistory line follows.
       addObject("SEL", titled("Selected"), {{"M", titled("Intro", {{MediaEntryData::lectorObjectIdKey, "L1"}})}});
     },
     "SEL", "M", {}, {seen("L1")}, {},
     {"playMainSpeek|M|Intro", "goToLector|L1|Read by Main reader"},
     "goToLector"},
    {"web links by type with localised default descriptions, one per key",
     [] {
       // W2 and W3 share the type "video" and have no link key, so W3 drops out, while W7 stays
       // through its own key "second". W4 and W6 both end up as linkGeneral but are both kept,
       // since their link types differ. That leaves the six links the row expects to be counted.
       addObject("SEL", titled("Selected"),
                 {link("W1", "homepage"), link("W2", "video"), link("W3", "video"), link("W4", "unknownType"),
                  link("W5", "wikipedia", titled("Encyclopedia entry")), link("W6", "contact"),
                  link("W7", "video", {{MediaEntryData::linkKeyKey, "second"}})});
     },
     "SEL", {}, {}, {}, {},
     {"linkHomepage|https://example.org/W1|Homepage", "linkVideo|https://example.org/W2|Video",
      "linkGeneral|https://example.org/W4|Web page", "linkWikipedia|https://example.org/W5|Encyclopedia entry",
      "linkGeneral|https://example.org/W6|Web page", "linkVideo|https://example.org/W7|Video"},
     "linkVideo", 6},
    {"a general link counts but never becomes universal",
     [] { addObject("SEL", titled("Selected"), {link("W1", std::nullopt)}); },
     "SEL", {}, {}, {}, {},
     {"linkGeneral|https://example.org/W1|Web page"},
     std::nullopt, 1},
    {"history newest first, at most three, skipped entries keep their places free",
     [] {
       for (const auto* id : {"H1", "H2", "H3", "H4"}) addObject(id, titled(QString("Seen ") + id));
       addObject("OFF", titled("Switched off", {{TaggableData::isEnabledKey, "false"}}));
       // Read from the back, the history gives H4, then H2 with its newer activator; SEL is the
       // selection and OFF is disabled, so both are passed over without using up a place. H3 is
       // the third and last, and the older entries H2 and H1 are no longer listed.
       addObject("SEL", titled("Selected"));
     },
     "SEL", {}, {},
     {seen("H1"), seen("H2", "ACT-OLD"), seen("MISSING"), seen("H3", "ACT-3"), seen("OFF"), seen("SEL"),
      seen("H2", "ACT-NEW"), seen("H4")},
     {},
     {"goToHistory|H4|Seen H4", "goToHistory|H2|Seen H2|ACT-NEW", "goToHistory|H3|Seen H3|ACT-3"}},
    {"without a selection only the history and the spot, which wins the universal button",
     [] {
       addObject("H1", titled("Seen"));
       addObject("SPOT", titled("Museum"));
     },
     std::nullopt, {}, {}, {seen("H1")}, "SPOT",
     {"goToHistory|H1|Seen", "leaveSpot||Leave “Museum”"},
     "leaveSpot"},
    {"a selection without any copy lists no entries of it",
     [] { addObject("SPOT", titled("Museum", {{TaggableData::isEnabledKey, "false"}})); },
     "GONE", "M", {}, {}, "SPOT",
     {"leaveSpot||Leave spot"},
     "leaveSpot"},
};

class CameraActionEnumeration : public ::testing::TestWithParam<ListCase> {
 protected:
  void SetUp() override { CameraWorld::prepare(); }
};

TEST_P(CameraActionEnumeration, ListsTheActionsInTheirFixedOrder) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  test.world();
  // The spot is not a field of the list but state of the shared manager, so it has to be in place
  // before the list is asked.
  if (test.spot) MainPreviewManager::shared()->setExclusiveSpotInfo(spotInfo(*test.spot));
  CameraActionList list;
  if (test.selected) {
    list.selectedObjectInfo = seen(*test.selected);
    // The result is not looked at: "GONE" was never added, and its row expects no entries of that
    // object even though a last main speak is set.
    CameraWorld::localCopy(*test.selected);
  }
  list.lastPlayedMainSpeekId = test.lastMain;
  list.lastPlayedSubSpeekId = test.lastSub;
  list.prevObjectInfos = test.history;

  QStringList lines;
  // The lines are read straight after the call, so the callback has to run during enumerateActions
  // and not later.
  list.enumerateActions([&](const ActionInfo& action) { lines << line(action); });
  EXPECT_EQ(lines, test.expected);

  int speaks = 0;
  int goTos = 0;
  for (const auto& text : test.expected) {
    // The counts are worked out from the row's expected text, not from the enumeration, so
    // countListActions is checked independently. The assertion below stops at a mistyped role
    // before it is dereferenced.
    const auto role = CameraActionList::actionRoleFromRawValue(text.section('|', 0, 0));
    ASSERT_TRUE(role);
    if (role == ActionRole::playMainSpeek) ++speaks;
    if (CameraActionList::isGoToRole(*role)) ++goTos;
  }
  // Speaks come first and go-tos second; both are plain ints, so a swapped pair would compile and
  // show up only here.
  EXPECT_EQ(list.countListActions(), std::make_pair(speaks, goTos));

  std::optional<ActionInfo> universal;
  // The action comes back through the argument and the number of links through the return value. A
  // row with a general link alone returns 1 and leaves the argument empty.
  EXPECT_EQ(list.updateUniversalAction(universal), test.linkCount);
  EXPECT_EQ(universal ? std::optional(CameraActionList::rawValue(universal->role)) : std::nullopt, test.universal);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraActionEnumeration, ::testing::ValuesIn(listCases));

TEST(CameraMainSpeakActions, CarryTheLanguageFlagAndCountTheirIndex) {
  CameraWorld::prepare();
  // The false on C marks it unavailable, so two of the three entries are expected. B has no tags,
  // to show what the object supplies in its place.
  addObject("SEL", titled("Selected"),
            {{"A", titled("Intro", {{TaggableData::languageKey, "de"}})},
             {"B", {}},
             {"C", titled("Unavailable"), false}});
  CameraActionList list;
  list.selectedObjectInfo = seen("SEL");
  CameraWorld::localCopy("SEL");

  std::map<QString, ActionInfo> byId;
  int position = 0;
  list.enumerateActions([&](const ActionInfo& action) {
    // Indices start at 0 and follow the order of the calls without a gap.
    EXPECT_EQ(action.index, position++);
    byId.emplace(action.id, action);
  });
  ASSERT_EQ(byId.size(), 2u);
  // "de" is not among the visitor's languages here, so the language is not named.
  EXPECT_EQ(byId["A"].description, "Intro\t" + languageFlagEmoji("de"));
  // The spoken text is built from the bare title: neither the tab nor the flag may get into it.
  EXPECT_EQ(byId["A"].accText, "Play Intro");
  // Without a text of its own the entry takes the object's.
  EXPECT_EQ(byId["B"].description, "Selected\t" + languageFlagEmoji("en"));
}

TEST(CameraActionRoles, RoundTripTheirNamesAndKeepTheirImages) {
  int listImages = 0;
  int universalImages = 0;
  // The loop relies on the roles being numbered from 0 without gaps and on leaveSpot being the
  // last. A role added behind it would not be visited.
  for (int value = 0; value <= static_cast<int>(ActionRole::leaveSpot); ++value) {
    const auto role = static_cast<ActionRole>(value);
    EXPECT_EQ(CameraActionList::actionRoleFromRawValue(CameraActionList::rawValue(role)), role);
    // An optional's has_value adds 1 or 0, so the sums are the numbers of roles with an image.
    // Giving a role an image or taking one away means changing the totals below.
    listImages += CameraActionList::listImageName(role).has_value();
    universalImages += CameraActionList::universalImageName(role).has_value();
  }
  EXPECT_EQ(listImages, 12);
  EXPECT_EQ(universalImages, 9);
  // Names are matched with their case: the capital P alone makes this one unknown.
  EXPECT_FALSE(CameraActionList::actionRoleFromRawValue("PlayMainSpeek"));
}

}  // namespace

}  // namespace camera_action_list_test
