/*
 * Checks the models behind the cells of the tag editor, with no widgets involved. Each model is
 * set up with items and a tag key, condenses the items' values into one shown state, and turns
 * user input into a value to write. Two outcomes must stay apart throughout: writing nothing, and
 * writing "no value", which removes the tag. Most tests run a table of cases with a new model per
 * case, so no case inherits state from another.
 */
#include "ui/tageditor/DatePickerTagModel.h"
#include "ui/tageditor/ListPickerTagModel.h"
#include "ui/tageditor/NumberSliderTagModel.h"
#include "ui/tageditor/TextFieldTagModel.h"

#include "ui/tageditor/TagEditorFixture.h"

namespace tag_cell_models_test {

namespace {

using Type = TextFieldTagModel::TextType;
using Kind = TextFieldTagModel::EndOfEditing::Kind;
using Entry = ListPickerTagModel::SelectionEntry;
using EntryType = Entry::EntryType;

class TagCellModelsTest : public TagEditorFixture {
 protected:
  // Own objects holding the values of the key in order; absent values hold none.
  static Items holding(const QString& key, const std::vector<std::optional<QString>>& values) {
    // Numbering restarts at V1 with each call, so two calls in one test give their objects the
    // same ids.
    Items items;
    int number = 0;
    for (const auto& value : values) {
      TaggableData::Tags tags;
      // An absent value leaves the key out of the tags altogether. Storing the key without a value
      // would be a different state, the one that hides a server value.
      if (value) tags[key] = *value;
      items.push_back(own(QString("V%1").arg(++number), tags));
    }
    return items;
  }
};

}  // namespace

TEST_F(TagCellModelsTest, ATextRowShowsTheFirstValueUnlessALaterItemDiffers) {
  struct Case {
    const char* name;
    std::vector<std::optional<QString>> values;
    QString shown;
    bool marked;
  };
  // The comparison starts at the first item that has a value. With none and then "a", the row
  // shows "a"; with "a" and then none, the later item differs and the marker appears. The two
  // spellings of the accented letter are canonically equal, so they count as one value and the row
  // keeps the first spelling.
  const std::vector<Case> cases{
      {"none before a value", {std::nullopt, QString("a")}, "a", false},
      {"a value before none", {QString("a"), std::nullopt}, "-- Several values --", true},
      {"two different", {QString("a"), QString("b")}, "-- Several values --", true},
      {"the same letter composed and decomposed", {QString("\u00e9"), QString("e\u0301")}, "\u00e9", false},
      {"none at all", {std::nullopt, std::nullopt}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFieldTagModel model;
    model.setup(holding("Comment", c.values), QString("Comment"), Type::description);
    EXPECT_EQ(model.text(), c.shown);
    EXPECT_EQ(model.isMarked(), c.marked);
  }
  // The marker text depends on the text type: address rows have their own wording.
  TextFieldTagModel address;
  address.setup(holding("LinkUrl", {QString("https://a.org"), QString("https://b.org")}), QString("LinkUrl"),
                Type::generalUrl);
  EXPECT_EQ(address.text(), "-- Several addresses --");
}

TEST_F(TagCellModelsTest, ATextRowTakesNoMoreThanItsKindAllows) {
  const QString ninetyNine(99, 'x');
  struct Case {
    const char* name;
    Type type;
    QString current;
    int replaced;
    QString replacement;
    bool taken;
  };
  // The limit applies to the length after the edit: 99 characters plus one gives 100 and passes,
  // 100 plus one is refused. The thumb with its skin tone is two code points but one visible
  // character, so it still fits after 99. Replacing 5 of 150 characters by 2 leaves 147, which is
  // over the limit but shorter than before, so it passes. Otherwise a text that is already too
  // long could not be trimmed step by step.
  const std::vector<Case> cases{
      {"the hundredth character", Type::description, ninetyNine, 0, "y", true},
      {"the hundred-and-first", Type::description, ninetyNine + "x", 0, "y", false},
      {"an emoji with its skin tone counts once", Type::description, ninetyNine, 0, "\U0001F44D\U0001F3FD", true},
      {"a shorter replacement beyond the limit", Type::description, QString(150, 'x'), 5, "ab", true},
      {"ten digits", Type::number, "123456789", 0, "0", true},
      {"eleven digits", Type::number, "1234567890", 0, "1", false},
      {"a letter in a number", Type::number, "12", 0, "a", false},
      {"a sign in a number", Type::number, "12", 0, "-", false},
      {"a long address", Type::generalUrl, QString(256, 'x'), 0, "y", false},
      {"plain text has no limit", Type::none, QString(500, 'x'), 0, "y", true},
      {"per-language text has no limit", Type::langDependentDescription, QString(500, 'x'), 0, "y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFieldTagModel model;
    // No items are needed, since the decision rests on the type and the three arguments of the
    // call.
    model.setup({}, QString("Comment"), c.type);
    EXPECT_EQ(model.shouldChangeCharacters(c.current, c.replaced, c.replacement), c.taken);
  }
}

TEST_F(TagCellModelsTest, OnlyAnEditedTextIsWrittenAndOnlyWebAddressesAreKept) {
  struct Case {
    const char* name;
    Type type;
    QString text;
    bool edited;
    Kind kind;
    std::optional<QString> value;
  };
  // The kind and the value have to be read together: a write without a value removes the tag,
  // while "nothing" leaves the items as they are. The marker is refused as input because writing
  // it would replace the differing values of the items with the marker itself. An address needs
  // the scheme http or https and no blank.
  const std::vector<Case> cases{
      {"an untouched field", Type::description, "", false, Kind::nothing, std::nullopt},
      {"an emptied field removes the value", Type::description, "", true, Kind::write, std::nullopt},
      {"an emptied address removes the value", Type::generalUrl, "", true, Kind::write, std::nullopt},
      {"a typed text", Type::description, "Lantern", true, Kind::write, QString("Lantern")},
      {"the marker itself", Type::description, "-- Several values --", true, Kind::nothing, std::nullopt},
      {"an https address", Type::generalUrl, "https://example.org/x?a=1", true, Kind::write,
       QString("https://example.org/x?a=1")},
      {"an http address", Type::generalUrl, "http://example.org", true, Kind::write, QString("http://example.org")},
      {"an address without a scheme", Type::generalUrl, "example.org/x", true, Kind::invalidUrl, std::nullopt},
      {"a blank in it", Type::generalUrl, "https://exa mple.org", true, Kind::invalidUrl, std::nullopt},
      {"a file", Type::generalUrl, "file:///etc/passwd", true, Kind::invalidUrl, std::nullopt},
      {"a script", Type::generalUrl, "javascript:alert(1)", true, Kind::invalidUrl, std::nullopt},
      {"another scheme", Type::generalUrl, "ftp://example.org", true, Kind::invalidUrl, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFieldTagModel model;
    model.setup({}, QString("Comment"), c.type);
    const auto outcome = model.endEditing(c.text, c.edited);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.value, c.value);
  }
  // Without a key the row stays empty although the item has a comment, and even an edited text
  // leads to no write.
  TextFieldTagModel withoutTag;
  withoutTag.setup(holding("Comment", {QString("a")}), std::nullopt, Type::description);
  EXPECT_EQ(withoutTag.text(), "");
  EXPECT_EQ(withoutTag.endEditing("b", true).kind, Kind::nothing);
}

TEST_F(TagCellModelsTest, AListRowNamesTheCommonValueAndOffersWhatEveryItemAllows) {
  const auto object = own("P1", {{"Language", "de"}});
  const auto entryHolder = own("P2", {}, {{"M1", {{"MediaType", "speak"}, {"Language", "de"}}}});
  const auto spoken = entryHolder->mediaContainer()->mediaEntry("M1");
  // The last field is the wording for screen readers. German has one, so its label reads "German
  // language"; French has none and falls back to its display name.
  const std::vector<Entry> entries{{std::nullopt, "None", EntryType::enabled, {}, std::nullopt},
                                   {std::nullopt, "Languages", EntryType::comment, {}, std::nullopt},
                                   {QString("de"), "German", EntryType::enabled, {}, QString("German language")},
                                   {QString("fr"), "French", EntryType::disabled, {}, std::nullopt}};
  struct Case {
    const char* name;
    Items items;
    QString shown;
    std::optional<QString> spoken;
    std::optional<int> row;
    int offered;
  };
  // Rows count only the entries on offer. The disabled French entry is left out, which leaves
  // three: none, the heading and German. A spoken text must have a language, so with one among the
  // items "None" goes too, and German moves from row 2 to row 1. Differing values give row -1,
  // while a common value that is not on offer gives no row at all.
  const std::vector<Case> cases{
      {"both German, one forbids none", {object, spoken}, "German", "German language, double-tap to change", 1, 2},
      {"different values", holding("Language", {QString("de"), std::nullopt}), "Multiple values", std::nullopt, -1, 3},
      {"a disabled entry's value", holding("Language", {QString("fr")}), "French", "French, double-tap to change",
       std::nullopt, 3},
      {"an unknown value", holding("Language", {QString("xx")}), "Unknown", "Unknown, double-tap to change",
       std::nullopt, 3},
      {"no items", {}, "None", "None, double-tap to change", 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListPickerTagModel model;
    model.setup(c.items, QString("Language"), entries);
    EXPECT_EQ(model.displayText(), c.shown);
    EXPECT_EQ(model.accessibilityLabel(), c.spoken);
    EXPECT_EQ(model.selectedRow(), c.row);
    EXPECT_EQ(static_cast<int>(model.activeEntries().size()), c.offered);
  }
  ListPickerTagModel model;
  model.setup(holding("Language", {QString("de")}), QString("Language"), entries);
  // The result is nested: an empty outer optional means no write, an empty inner one means
  // removing the value. Here std::in_place builds the outer with an empty inner; std::nullopt
  // would make the outer one empty.
  EXPECT_EQ(model.valueForRow(0), std::optional<std::optional<QString>>(std::in_place)) << "none removes the value";
  EXPECT_EQ(model.valueForRow(1), std::nullopt) << "a heading writes nothing";
  EXPECT_EQ(model.valueForRow(2), std::optional<std::optional<QString>>(QString("de")));
  EXPECT_EQ(model.valueForRow(-1), std::nullopt) << "no row chosen";

  // A list whose one entry is disabled has nothing to offer, so it must not open.
  ListPickerTagModel onlyDisabled;
  onlyDisabled.setup({}, QString("Language"), {entries[3]});
  EXPECT_FALSE(onlyDisabled.canOpen());
}

TEST_F(TagCellModelsTest, ASliderShowsAValueWithinItsRangeAndNeverWritesTheDefault) {
  struct Case {
    const char* name;
    std::vector<std::optional<QString>> values;
    qint64 defaultValue;
    qint64 shown;
    bool enabled;
  };
  // The range is 1 to 100 in each case. A stored 250 is pulled down to 100, but the default is not
  // clamped, so "abc" shows -60. Two different values show the first and disable the slider,
  // whereas a leading item without a value is skipped, as in the text row.
  const std::vector<Case> cases{
      {"above the maximum", {QString("250")}, 1, 100, true},
      {"not a number shows the default, outside the range too", {QString("abc")}, -60, -60, true},
      {"a signed number", {QString("-7")}, 1, 1, true},
      {"two values", {QString("10"), QString("20")}, 1, 10, false},
      {"none before a value", {std::nullopt, QString("20")}, 1, 20, true},
      {"no value", {std::nullopt}, 10, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NumberSliderTagModel model;
    model.setup(holding("BeaconsCount", c.values), QString("BeaconsCount"), c.defaultValue, 1, 100);
    EXPECT_EQ(model.shownValue(), c.shown);
    EXPECT_EQ(model.isEnabled(), c.enabled);
  }
  NumberSliderTagModel signal;
  signal.setup({}, QString("BeaconSignal"), -60, -100, -1);
  // Positions are cut towards zero: -60.7 becomes -60, where rounding would give -61.
  EXPECT_EQ(NumberSliderTagModel::valueAt(-60.7), -60);
  // The default of -60 yields no value to store, while the neighbouring -61 is stored as text.
  EXPECT_EQ(signal.tagValueFor(-60), std::nullopt);
  EXPECT_EQ(signal.tagValueFor(-61), "-61");
}

TEST_F(TagCellModelsTest, ADatingTextSplitsIntoPrefixEraAndValueAndReadsBackUnchanged) {
  using Prefix = DatePickerTagModel::PrefixSelector;
  using Era = DatePickerTagModel::SuffixSelector;
  struct Case {
    QString text;
    DatePickerTagModel::DateParts parts;
  };
  // The order is prefix, era, value. An era is recognised only ahead of the value, so "300 BC"
  // stays whole as the value with an empty era. In "about century 5" the century wins and "about"
  // is lost.
  const std::vector<Case> cases{
      {"about 1850", {Prefix::about, Era::empty, "1850"}}, {"about century 5", {Prefix::century, Era::empty, "5"}},
      {"BC 300", {Prefix::empty, Era::BC, "300"}},         {"300 BC", {Prefix::empty, Era::empty, "300 BC"}},
      {"century AC 3", {Prefix::century, Era::AC, "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(DatePickerTagModel::parse(c.text), c.parts);
  }
  // Composing must undo parsing for these texts. "about century 5" is not among them, because its
  // parts no longer hold "about".
  for (const QString text : {"about 1850", "BC 300", "300 BC", "century AC 3", ""})
    EXPECT_EQ(DatePickerTagModel::compose(DatePickerTagModel::parse(text)), text);
}

TEST_F(TagCellModelsTest, ADateIsWrittenOnlyWhenTheUserChangedIt) {
  DatePickerTagModel model;
  model.setup(holding("Dating", {QString("about century 5")}), QString("Dating"));
  EXPECT_EQ(model.pendingWrite(), std::nullopt) << "a text the parts cannot hold stays as it is";
  // Once the user changes a part, the text is composed anew from all parts, so the "about" that
  // parsing dropped is now missing from the result. Cancelling brings back the era as it was read.
  model.setEra(DatePickerTagModel::SuffixSelector::BC);
  EXPECT_EQ(model.pendingWrite(), std::optional<std::optional<QString>>(QString("century BC 5")));
  model.cancel();
  EXPECT_EQ(model.parts().era, DatePickerTagModel::SuffixSelector::empty);

  // A new setup discards the earlier edits. The second item has no date, so the two differ and no
  // common value is shown.
  model.setup(holding("Dating", {QString("about 1850"), std::nullopt}), QString("Dating"));
  EXPECT_TRUE(model.differs());
  EXPECT_EQ(model.valueText(), "Multiple values");
  model.setPrefix(DatePickerTagModel::PrefixSelector::about);
  EXPECT_EQ(model.pendingWrite(), std::nullopt) << "several dates and no value typed";
  // The typed value makes the date complete, and the prefix chosen before it is kept: "about" and
  // "1900" are written together.
  model.setValue("1900");
  EXPECT_EQ(model.pendingWrite(), std::optional<std::optional<QString>>(QString("about 1900")));

  model.setup(holding("Dating", {QString("1850")}), QString("Dating"));
  model.setValue("");
  EXPECT_EQ(model.pendingWrite(), std::optional<std::optional<QString>>(std::in_place)) << "an emptied date";
}

}  // namespace tag_cell_models_test
