/*
 * Checks the choices the tag editor offers for parents, groups, languages, neighbouring texts and
 * pictures. Each test places objects in the worlds, asks for the list for some edited items and
 * compares it as plain lines, so order, names and kinds are checked in one go. The lists depend on
 * the rights, groups and languages the fixture configures. Some lists can also be absent, which is
 * different from a list without choices.
 */
#include "ui/tageditor/TagChoiceLists.h"

#include "model/FilterData.h"
#include "ui/tageditor/TagEditorFixture.h"

namespace tag_choice_lists_test {

namespace {

using EntryType = ListPickerTagModel::SelectionEntry::EntryType;

// Each choice as "value|name|kind", a heading without value, "-" for no value.
QStringList described(const TagChoiceLists::Entries& entries) {
  QStringList lines;
  for (const auto& entry : entries) {
    // The kind is needed to tell a heading from the "None" choice, as both print "-" for their
    // value.
    const char* kind = entry.entryType == EntryType::enabled    ? "enabled"
                       : entry.entryType == EntryType::disabled ? "disabled"
                                                                : "heading";
    lines.append(entry.tagValue.value_or("-") + "|" + entry.displayName + "|" + kind);
  }
  return lines;
}

class TagChoiceListsTest : public TagEditorFixture {};

}  // namespace

TEST_F(TagChoiceListsTest, AParentIsSuggestedAmongTheContainersOfTheGroupAndNeverBelowTheObject) {
  // The edited object X is in group G, and so is the museum MUS, which becomes the suggestion.
  // CHILD already lies below X, so choosing it would close a circle; it stays visible but
  // disabled. HMUS belongs to another group in which the user has rights, so it is enabled among
  // the others. X itself is not listed.
  const auto edited = own("X", {{"Description", "Exhibit"}});
  own("MUS", {{"ObjectClass", "museum"}, {"Description", "A museum"}});
  own("CHILD", {{"ObjectClass", "exhibition"}, {"Description", "B child"}, {"ParentObjectId", "X"}});
  own("HMUS", {{"ObjectClass", "museum"}, {"Description", "C harbour museum"}, {"UserGroupId", "H"}});
  PreviewObjects::addServer("SRV",
                            {{"ObjectClass", "museum"}, {"Description", "D server museum"}, {"UserGroupId", "G"}});
  const auto filter = FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::known);
  EXPECT_EQ(
      described(TagChoiceLists::parentObjects({edited}, filter)),
      (QStringList{"-|None|enabled", "-|Suggested|heading", "MUS|A museum|enabled", "-|Other objects|heading",
                   "CHILD|B child|disabled", "HMUS|C harbour museum|enabled", "SRV|D server museum|disabled"}));

  // Y belongs to a group that has none of the containers, so nothing is suggested. CHILD is
  // enabled this time, because it does not lie below Y.
  const auto elsewhere = own("Y", {{"UserGroupId", "Z"}, {"Description", "Quay"}});
  EXPECT_EQ(described(TagChoiceLists::parentObjects({elsewhere}, filter)).mid(0, 3),
            (QStringList{"-|None|enabled", "MUS|A museum|enabled", "CHILD|B child|enabled"}))
      << "without suggestions the rest has no heading";
}

TEST_F(TagChoiceListsTest, GroupsOfferWhatTheRightsAllowAndNameTheOthers) {
  // The user has no rights in Z, so it is listed as private and disabled, while G and H can be
  // chosen.
  addGroup("Z", "Zoo", {});
  EXPECT_EQ(described(TagChoiceLists::groups({own("G1")})),
            (QStringList{"-|None|disabled", "G|City Museum|enabled", "H|Harbour Trail|enabled",
                         "Z|Zoo (private)|disabled"}))
      << "leaving every group needs the right to create without one";

  // One item the user may not move is enough to disable the whole list, including the groups that
  // were enabled for an own object.
  const auto foreign = PreviewObjects::add("F1", {{"UserGroupId", "Z"}, {"CreatorId", "SOMEONE"}});
  for (const QString& line : described(TagChoiceLists::groups({own("G2"), foreign})))
    EXPECT_TRUE(line.endsWith("|disabled")) << line.toStdString();
}

TEST_F(TagChoiceListsTest, LanguagesListEveryConfiguredOneAfterUndefinedWhereAllowed) {
  const auto object = own("L1");
  const auto holder = own("L2", {}, {{"M1", {{"MediaType", "speak"}, {"Language", "de"}}}});
  const auto spoken = holder->mediaContainer()->mediaEntry("M1");
  // Builds the expected name from the same flag function as the application, so the test does not
  // spell out emoji. The "independent" line instead takes its name from the last configured
  // language and relies on the order set in the fixture.
  const auto flagged = [](const char* id, const char* name) { return languageFlagEmoji(id) + " " + name; };
  EXPECT_EQ(described(TagChoiceLists::languages({object})),
            (QStringList{"-|None|enabled", "de|" + flagged("de", "German") + "|enabled",
                         "en|" + flagged("en", "English") + "|enabled",
                         "independent|" + SettingsManager::shared()->languages().back().flagAndName() + "|enabled"}));
  EXPECT_EQ(described(TagChoiceLists::languages({object, spoken})).first(),
            "de|" + flagged("de", "German") + "|enabled")
      << "a spoken text must have a language";
}

TEST_F(TagChoiceListsTest, NeighbouringTextsAreTheSoundtrackSiblingsSortedByName) {
  // S1 is the edited text and S4 hangs below it, so only S2 and S3 are siblings. Sorted by
  // description, A comes before B, which puts S3 ahead of S2.
  const auto holder = own("N1", {},
                          {{"S1", {{"MediaType", "speak"}, {"Description", "Main"}}},
                           {"S2", {{"MediaType", "speak"}, {"Description", "B"}}},
                           {"S3", {{"MediaType", "speak"}, {"Description", "A"}}},
                           {"S4", {{"MediaType", "speak"}, {"Description", "Under"}, {"ParentSoundtrack", "S1"}}}});
  const auto main = holder->mediaContainer()->mediaEntry("S1");
  const auto texts = TagChoiceLists::neighbouringTexts({main});
  ASSERT_TRUE(texts);
  EXPECT_EQ(described(*texts), (QStringList{"-|None|enabled", "S3|A|enabled", "S2|B|enabled"}));
  // Two edited texts, or an object in place of a media entry, give no list at all.
  EXPECT_FALSE(TagChoiceLists::neighbouringTexts({main, holder->mediaContainer()->mediaEntry("S2")}));
  EXPECT_FALSE(TagChoiceLists::neighbouringTexts({holder}));
}

TEST_F(TagChoiceListsTest, PicturesComeFromTheOneContainerAllEntriesShare) {
  // AV2 belongs to the soundtrack S1 and AV1 to none. By name "Detail" would come before "Front",
  // so the expected order shows that the parent decides, not the description.
  const auto holder = own("PIC", {},
                          {{"S1", {{"MediaType", "speak"}}},
                           {"AV1", {{"MediaType", "avatar"}, {"Description", "Front"}}},
                           {"AV2", {{"MediaType", "avatar"}, {"Description", "Detail"}, {"ParentSoundtrack", "S1"}}}});
  const auto other = own("PIC2", {}, {{"S9", {{"MediaType", "speak"}}}});
  const auto spoken = holder->mediaContainer()->mediaEntry("S1");
  const auto pictures = TagChoiceLists::pictures({spoken});
  ASSERT_TRUE(pictures);
  EXPECT_EQ(described(*pictures), (QStringList{"-|None|enabled", "AV1|Front|enabled", "AV2|Detail|enabled"}))
      << "the soundtrack's own pictures last";
  // Entries from two containers have no common set of pictures, and an empty selection has no
  // container, so both give no list.
  EXPECT_FALSE(TagChoiceLists::pictures({spoken, other->mediaContainer()->mediaEntry("S9")}));
  EXPECT_FALSE(TagChoiceLists::pictures({}));
}

}  // namespace tag_choice_lists_test
