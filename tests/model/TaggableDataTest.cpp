/*
 * Exercises how a tagged item looks up, stores, copies, encodes, decodes, displays and filters its
 * tags. Items are linked with setMaster and filled with setTagValue, then read in two ways:
 * tagValue and creationTime also consult the master, while tags() and ownCreationTime show what
 * the item itself holds. Comparing the two views tells an inherited value from a stored one, and
 * an empty own entry from no entry. Where announcements matter, changeCounter is read before and
 * after the step. The tests build their own items and filters, so they don't depend on each
 * other's order.
 */
#include "model/TaggableData.h"

#include "core/DecodingError.h"
#include "model/FilterData.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace taggable_data_test {

namespace {

// A tagged item with a class default and a set of supported keys, as the item classes have.
class Item : public TaggableData {
 public:
  static std::shared_ptr<Item> create() { return std::shared_ptr<Item>(new Item()); }
  // A single key has a default, so a test can tell a value that came from the default ("1") from a
  // key with no value anywhere (nullopt).
  std::optional<QString> defaultTagValue(const QString& key) const override {
    return key == "Count" ? std::optional<QString>("1") : std::nullopt;
  }
  // One key is refused so that the copy test has an entry that must be left behind.
  bool supportsTag(const QString& key) const override { return key != "Unsupported"; }
};

// Malformed text gives an empty object rather than an error, so a typing slip in a literal shows
// up as missing keys.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

}  // namespace

TEST(TaggableDataTest, LookupFallsBackToTheMastersOwnTagsThenToTheDefault) {
  auto grandMaster = Item::create();
  auto master = Item::create();
  auto item = Item::create();
  // Builds the chain item, master, grandMaster. "Far" and the creation time are both set two steps
  // away from item, which brings out that tags stop at the master while times go on.
  master->setMaster(grandMaster);
  item->setMaster(master);
  grandMaster->setTagValue("Far", QString("far"));
  master->setTagValue("Name", QString("A"));
  grandMaster->setCreationTime(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));

  // "Name" comes from the master. "Count" has no entry in the chain and comes from the default.
  EXPECT_EQ(item->tagValue("Name"), QString("A"));
  EXPECT_EQ(item->tagValue("Count"), QString("1"));
  EXPECT_EQ(item->tagValue("Missing"), std::nullopt);
  EXPECT_EQ(item->tagValue("Far"), std::nullopt) << "only the master's own tags are read";
  EXPECT_EQ(item->creationTime(), QDateTime::fromSecsSinceEpoch(1000, Qt::UTC)) << "times follow the whole chain";

  // The master provides "Name", so clearing it must leave an empty entry in the item. Removing the
  // entry instead would let "A" show through again.
  item->setTagValue("Name", std::nullopt);
  EXPECT_TRUE(item->tags().contains("Name"));
  EXPECT_EQ(item->tagValue("Name"), std::nullopt) << "an own empty entry hides the master's value";
}

TEST(TaggableDataTest, SettingKeepsOnlyWhatDiffersFromTheMasterAndDefaults) {
  // The steps run in order on one item, and each starts from what the one before left, so moving a
  // step changes the expected values after it. The field stored says whether the item has an own
  // entry, and read is what the lookup gives with the master and default included.
  struct Step {
    const char* key;
    std::optional<QString> value;
    bool stored;
    std::optional<QString> read;
    qint64 changes;  // total announced so far
  };
  auto master = Item::create();
  master->setTagValue("Name", QString("A"));
  auto item = Item::create();
  item->setMaster(master);
  // Stored before the counter is read, so it is not part of the counted changes. It also gives the
  // later "Count" step an entry to remove: going from "2" to the default "1" drops the entry and
  // counts as one change.
  item->setTagValue("Count", QString("2"));
  const qint64 start = item->changeCounter();

  const std::vector<Step> steps{
      {"Name", QString("A"), false, QString("A"), 0},  // equal to the master: nothing happens
      {"Name", QString("B"), true, QString("B"), 1},
      {"Name", QString("B"), true, QString("B"), 1},   // unchanged
      {"Name", QString("A"), false, QString("A"), 2},  // back to the master's value: entry removed
      {"Name", std::nullopt, true, std::nullopt, 3},   // clearing what the master provides
      {"Count", QString("1"), false, QString("1"), 4},  // back to the default
      {"Other", std::nullopt, false, std::nullopt, 4},  // nothing to clear
  };
  for (const auto& step : steps) {
    item->setTagValue(step.key, step.value);
    EXPECT_EQ(item->tags().contains(step.key), step.stored) << step.key;
    EXPECT_EQ(item->tagValue(step.key), step.read) << step.key;
    EXPECT_EQ(item->changeCounter() - start, step.changes) << step.key;
  }
}

TEST(TaggableDataTest, EnabledUnlessExactlyFalse) {
  const std::vector<std::pair<std::optional<QString>, bool>> cases{
      {std::nullopt, true}, {QString("false"), false}, {QString("False"), true}, {QString("no"), true}};
  for (const auto& [value, enabled] : cases) {
    auto item = Item::create();
    // With no value the tag is not touched at all, so that case covers a missing entry and not a
    // cleared one.
    if (value) item->setTagValue(TaggableData::isEnabledKey, value);
    EXPECT_EQ(item->isEnabled(), enabled) << value.value_or("(none)").toStdString();
  }
}

TEST(TaggableDataTest, JsonRoundTripWritesAllKeysAndDatesSince2001) {
  auto master = Item::create();
  // The master must provide "Hidden", because clearing a key that nobody provides stores nothing
  // and the JSON would then have no null to check.
  master->setTagValue("Hidden", QString("shown by the master"));
  auto item = Item::create();
  item->setMaster(master);
  // Exactly one day after the start of 2001 in UTC, hence 86400 seconds below. Counted from 1970
  // the number would be far larger.
  item->setCreationTime(QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
  item->setContentRank(2.5);
  item->setTagValue("Description", QString("Clock tower"));
  item->setTagValue("Hidden", std::nullopt);
  QJsonObject json;
  item->encode(json, CodingContext::file());
  EXPECT_EQ(json.value("creationTime").toDouble(), 86400.0);
  EXPECT_EQ(json.value("rank").toDouble(), 2.5);
  // isNull() is false for a missing key, so this proves that the cleared tag is written as an
  // explicit null.
  EXPECT_TRUE(json.value("tags").toObject().value("Hidden").isNull());

  // The decoded item has no master while the original has one, and the two must still compare
  // equal.
  auto decoded = Item::create();
  decoded->decode(json, CodingContext::file());
  EXPECT_TRUE(*decoded == *item);

  auto empty = Item::create();
  QJsonObject emptyJson;
  empty->encode(emptyJson, CodingContext::file());
  // The key must be written even without a time, since decoding rejects a form that lacks
  // "creationTime" but accepts null there.
  EXPECT_TRUE(emptyJson.value("creationTime").isNull());
  EXPECT_TRUE(emptyJson.value("rank").isNull());
}

TEST(TaggableDataTest, DecodingIsStrictAboutTimeAndTagsAndLenientAboutRank) {
  auto lenient = Item::create();
  DecodingReport report;
  // Null is a valid way to say that there is no time. The unusable rank is dropped and leaves a
  // note in the report, without failing the whole item.
  lenient->decode(parse(R"({"creationTime": null, "rank": "high", "tags": {}})"), CodingContext::file(&report));
  EXPECT_FALSE(lenient->ownCreationTime().has_value());
  EXPECT_FALSE(lenient->ownContentRank().has_value());
  EXPECT_EQ(report.summary(), "rank: Expected to decode Double.") << "a dropped rank is noted for the file";

  // In turn: no time key, no tags key, a time given as text, tags as an array, a tag value that is
  // a number, and two times out of range. For instance, 1e16 seconds are 1e19 milliseconds, more
  // than the 64-bit count in QDateTime can hold.
  const std::vector<const char*> damaged{
      R"({"rank": 1, "tags": {}})",
      R"({"creationTime": 5})",
      R"({"creationTime": "yesterday", "tags": {}})",
      R"({"creationTime": 5, "tags": []})",
      R"({"creationTime": 5, "tags": {"Name": 3}})",
      R"({"creationTime": 1e16, "tags": {}})",
      R"({"creationTime": -1e308, "tags": {}})",
  };
  for (const char* text : damaged) {
    auto item = Item::create();
    // Values set beforehand reveal a half-applied decode. With "creationTime" 5 and "tags" [],
    // code that assigned the time before checking the tags would lose the 7 set here.
    item->setTagValue("Kept", QString("yes"));
    item->setCreationTime(QDateTime::fromSecsSinceEpoch(7, Qt::UTC));
    EXPECT_THROW(item->decode(parse(text), CodingContext::file()), DecodingError) << text;
    EXPECT_EQ(item->tagValue("Kept"), QString("yes")) << "a damaged form changes nothing: " << text;
    EXPECT_EQ(item->ownCreationTime(), QDateTime::fromSecsSinceEpoch(7, Qt::UTC)) << text;
  }
}

TEST(TaggableDataTest, DisplayTexts) {
  class Described : public Item {
   public:
    // Hides Item::create, which would build a plain Item without the settable context.
    static std::shared_ptr<Described> create() { return std::shared_ptr<Described>(new Described()); }
    // Returns at most count texts. mid() stops at the end of the list, so asking for more than
    // there are is fine.
    QStringList contextTexts(const std::optional<QString>&, int count) const override { return context.mid(0, count); }
    QStringList context;
  };
  auto item = Described::create();
  item->context = {"Museum", "City"};
  EXPECT_EQ(item->displayTexts(std::nullopt, 2), QStringList({"Museum", "City"})) << "no title: context only";

  item->setTagValue("Description", QString("Bell"));
  // A count of 0 leaves no room even for the title.
  EXPECT_TRUE(item->displayTexts(std::nullopt, 0).isEmpty());
  EXPECT_EQ(item->displayTexts(std::nullopt, 1), QStringList({"Bell"}));
  // The title takes one of the three places, and the context fills the remaining two.
  EXPECT_EQ(item->displayTexts(std::nullopt, 3), QStringList({"Bell", "Museum", "City"}));
  item->context = {"Bell", "Tower"};
  EXPECT_EQ(item->displayTexts(std::nullopt, 3), QStringList({"Bell", "Tower"})) << "the title is not repeated";

  item->setTagValue("Language", QString("de"));
  // The regional indicator letters D and E, which together are shown as the German flag.
  const QString germanFlag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
  // The sorting text leaves the flag out, so the order follows the title and not the language.
  EXPECT_EQ(item->displayText(TaggableData::DisplayType::sorting, std::nullopt), "Bell");
  EXPECT_EQ(item->displayText(TaggableData::DisplayType::overview, std::nullopt), germanFlag + " Bell");
  EXPECT_EQ(item->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt), germanFlag + " Bell");
}

TEST(TaggableDataTest, CopyTagsTakesSupportedOwnEntriesAsTheyAre) {
  auto sourceMaster = Item::create();
  // Gives the source something to clear. Without this master value, clearing "Cleared" would leave
  // no entry to copy.
  sourceMaster->setTagValue("Cleared", QString("master value"));
  auto source = Item::create();
  source->setMaster(sourceMaster);
  source->setTagValue("Name", QString("A"));
  source->setTagValue("Cleared", std::nullopt);
  source->setTagValue("Unsupported", QString("x"));
  auto target = Item::create();
  target->setTagValue("Name", QString("B"));
  // Read after the target's own change, so that only the copying could move the counter.
  const qint64 before = target->changeCounter();
  target->copyTags(*source);
  EXPECT_EQ(target->tagValue("Name"), QString("A"));
  // The target has no master, so setTagValue with nullopt would have stored nothing here. The
  // empty entry shows that copying takes entries over without that comparison.
  EXPECT_TRUE(target->tags().contains("Cleared"));
  EXPECT_FALSE(target->tags().at("Cleared").has_value());
  EXPECT_FALSE(target->tags().contains("Unsupported"));
  EXPECT_EQ(target->changeCounter(), before) << "copying announces nothing by itself";
}

TEST(TaggableDataTest, CommonFilterCriteria) {
  // The field filled is the expected number of criteria that were set and met. A failed criterion
  // brings the score to 0.0, and a filter without criteria gives 1.0 with 0 filled.
  struct FilterCase {
    const char* name;
    bool enabledOnly;
    std::vector<QString> disabledTargets;
    std::optional<QString> search;
    std::map<QString, QString> tags;
    std::optional<double> score;
    qint64 filled;
  };
  // The target lists name what is switched off: with the four others off, only web is left. An
  // item that says nothing about web counts as available there, and only an explicit "false"
  // excludes it. With no target switched off, targets are not counted as a criterion at all.
  const std::vector<FilterCase> cases{
      {"no criteria", false, {}, {}, {}, 1.0, 0},
      {"enabled only, enabled item", true, {}, {}, {}, 1.0, 1},
      {"enabled only, disabled item", true, {}, {}, {{"IsEnabled", "false"}}, 0.0, 0},
      {"only web offered, item excludes web", false, {"ios", "android", "appleCar", "androidAuto"}, {}, {{"TargetType_web", "false"}}, 0.0, 0},
      {"only web offered, item silent on web", false, {"ios", "android", "appleCar", "androidAuto"}, {}, {}, 1.0, 1},
      {"no target offered", false, {"web", "ios", "android", "appleCar", "androidAuto"}, {}, {}, 0.0, 0},
      {"search found, any case", false, {}, QString("TOWER"), {{"Description", "Clock Tower"}}, 1.0, 1},
      {"search not found", false, {}, QString("bridge"), {{"Description", "Clock Tower"}}, 0.0, 0},
      {"search without title", false, {}, QString("tower"), {}, 0.0, 0},
      {"cleared search box", false, {}, QString(""), {{"Description", "Clock Tower"}}, 1.0, 0},
      {"all three", true, {"ios"}, QString("clock"), {{"Description", "Clock Tower"}}, 1.0, 3},
  };
  for (const auto& c : cases) {
    // A new filter and item for each case keep criteria and tags from carrying over to the next
    // one.
    auto filter = FilterData::create();
    filter->setEnabledOnly(c.enabledOnly);
    for (const auto& type : c.disabledTargets) filter->setTargetTypeEnabled(type, false);
    if (c.search) filter->setSearchText(c.search);
    auto item = Item::create();
    for (const auto& [key, value] : c.tags) item->setTagValue(key, value);
    const auto rating = item->filterScore(*filter, true);
    EXPECT_EQ(rating.score, c.score) << c.name;
    EXPECT_EQ(rating.filledCriterias, c.filled) << c.name;
  }
}

TEST(TaggableDataTest, TagEnumerationsAreCaseSensitive) {
  EXPECT_EQ(TaggableData::targetTypeFromRawValue("appleCar"), TaggableData::TargetType::appleCar);
  EXPECT_FALSE(TaggableData::targetTypeFromRawValue("AppleCar").has_value());
  // The tag key of a target is the prefix followed by its raw value, so changing a raw value also
  // changes the key under which items store it.
  EXPECT_EQ(TaggableData::targetTypePrefixKey + TaggableData::rawValue(TaggableData::TargetType::appleCar),
            "TargetType_appleCar");
  // The raw value is spelled "scientifical", and the usual spelling is not accepted in its place.
  EXPECT_EQ(TaggableData::standardCTFlagFromRawValue("scientifical"), TaggableData::StandardCTFlag::scientifical);
  EXPECT_FALSE(TaggableData::standardCTFlagFromRawValue("scientific").has_value());

  const auto& descriptions = TaggableData::standardCTFlagDescriptions();
  // The exact count makes adding or dropping a described flag a deliberate change here too.
  // "paidContent" must stay out of the descriptions.
  EXPECT_EQ(descriptions.size(), 14u);
  EXPECT_FALSE(descriptions.contains("paidContent"));
  EXPECT_FALSE(descriptions.at("forChildren").startsWith("**")) << "every offered flag has a text";

  EXPECT_FALSE(optionalTextsEqual(std::nullopt, QString("")));
  EXPECT_TRUE(optionalTextsEqual(std::nullopt, std::nullopt));
}

}  // namespace taggable_data_test
