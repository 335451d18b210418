/*
 * Runs the table of filter settings against several kinds of filter, without a screen. Most tests
 * build a source with sourceFor, act on it through a tap or a setter, and read the result back
 * from the filter and from freshly fetched rows. The filter holds the choices, so a row fetched
 * earlier is a snapshot, while a new call to row shows the present state. Languages, groups,
 * objects and alerts live in shared managers, and a test adds what it needs there before it builds
 * its source.
 */
#include "ui/settings/GeneralFilterDataSource.h"

#include "core/AlertQueue.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/ui/ViewController.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/settings/SettingsTestGroups.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace general_filter_data_source_test {

namespace {

using FilterType = FilterData::FilterType;
using Kind = GeneralFilterDataSource::Row::Kind;
using DateField = GeneralFilterDataSource::DateField;

// The own objects' filter: place, parent, groups, kinds of objects, last access and creators.
class OwnObjectsFilter : public FilterData {
 public:
  // The constructor is private, so make_shared could not reach it.
  static std::shared_ptr<OwnObjectsFilter> create() {
    return std::shared_ptr<OwnObjectsFilter>(new OwnObjectsFilter());
  }
  bool supportsFilterType(FilterType kind) const override {
    return kind == FilterType::location || kind == FilterType::parentObject || kind == FilterType::groups ||
           kind == FilterType::objectClass || kind == FilterType::accessingTime || kind == FilterType::creators;
  }

 private:
  OwnObjectsFilter() : FilterData(GroupDefaultMode::enabled) {}
};

// Supports no kind at all, which must give a table without sections, just as a missing filter
// does.
class NothingFilter : public FilterData {
 public:
  static std::shared_ptr<NothingFilter> create() { return std::shared_ptr<NothingFilter>(new NothingFilter()); }
  bool supportsFilterType(FilterType) const override { return false; }
};

// Counts the map segues the filter table asks of it.
class HostScreen : public ViewController {
 public:
  // The segue is registered under the identifier that the data source asks for; under another one
  // the taps on a location row would not be counted.
  HostScreen() {
    registerSegue(GeneralFilterDataSource::mapSegueIdentifier, Segue::Kind::presentFullScreen,
                  [this] {
                    // Counted, not shown: the host is never on screen.
                    ++mapSegues;
                    return std::shared_ptr<ViewController>();
                  });
  }
  int mapSegues = 0;
};

class GeneralFilterDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two languages are the least that the test of the last row needs: one to switch off and one
    // that has to stay on.
    SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
    host = std::make_shared<HostScreen>();
  }

  // The filter is set before updateSections because the displayed sections follow from what it
  // supports. A null filter is allowed and leaves the table without sections.
  std::shared_ptr<GeneralFilterDataSource> sourceFor(std::shared_ptr<FilterData> filter, bool planning = false) {
    auto source = GeneralFilterDataSource::create(host, planning);
    source->setFilter(std::move(filter));
    source->updateSections();
    return source;
  }
  // Looks the index up by kind, since the same kind stands at different places for different
  // filters: location is section 0 for the own objects and section 1 for a planned place. For a
  // kind that is not displayed the result equals the number of sections, which is no valid index.
  static int sectionOf(const GeneralFilterDataSource& source, FilterType kind) {
    const auto& sections = source.displayedSections();
    return static_cast<int>(std::find(sections.begin(), sections.end(), kind) - sections.begin());
  }
  // Asks for each row anew, so the count reflects the filter at the time of the call.
  static int checkedRows(const GeneralFilterDataSource& source, FilterType kind) {
    const int section = sectionOf(source, kind);
    int checked = 0;
    for (int row = 0; row < source.numberOfRows(section); ++row) checked += source.row({section, row}).isChecked;
    return checked;
  }

  std::shared_ptr<HostScreen> host;
};

TEST_F(GeneralFilterDataSourceTest, EachHostShowsTheSectionsItsFilterSupportsInTheOneOrder) {
  struct Case {
    const char* host;
    std::shared_ptr<FilterData> filter;
    std::vector<FilterType> sections;
  };
  // The lists differ in content but agree in order: location comes before objectClass both for the
  // own objects and for the planned place, with other kinds between them.
  const std::vector<Case> cases{
      {"own objects", OwnObjectsFilter::create(),
       {FilterType::location, FilterType::parentObject, FilterType::groups, FilterType::objectClass,
        FilterType::accessingTime, FilterType::creators}},
      {"planned place", PlannedPlaceData::create(),
       {FilterType::activationTime, FilterType::location, FilterType::language, FilterType::contentFlags,
        FilterType::objectClass}},
      {"playing filter", SettingsManager::PlayingFilter::create(nullptr), {FilterType::language, FilterType::contentFlags}},
      {"nothing supported", NothingFilter::create(), {}},
      {"no filter", nullptr, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const auto source = sourceFor(c.filter);
    EXPECT_EQ(source->displayedSections(), c.sections);
    EXPECT_EQ(source->numberOfSections(), static_cast<int>(c.sections.size()));
  }
}

// The same kind of filter is shown with and without planning mode, so a difference in the headers
// can come only from the mode.
TEST_F(GeneralFilterDataSourceTest, PlanningModeLeavesTimeAndPlaceWithoutAResetHeader) {
  const auto planning = sourceFor(PlannedPlaceData::create(), true);
  const auto plain = sourceFor(PlannedPlaceData::create(), false);
  for (int section = 0; section < planning->numberOfSections(); ++section) {
    const FilterType kind = planning->section(section);
    const bool fixed = kind == FilterType::activationTime || kind == FilterType::location;
    EXPECT_EQ(planning->hasHeaderView(section), !fixed) << section;
    EXPECT_TRUE(plain->hasHeaderView(section)) << section;
  }
  // The section is listed under contentFlags alone, but its rows also switch groups on and off, so
  // its header has to cover both kinds for a reset to clear everything set there.
  EXPECT_EQ(planning->headerSections(sectionOf(*planning, FilterType::contentFlags)),
            (std::vector<FilterType>{FilterType::groups, FilterType::contentFlags}));
  EXPECT_EQ(planning->footerHeight(sectionOf(*planning, FilterType::language)), 50);
  EXPECT_EQ(planning->footerHeight(sectionOf(*planning, FilterType::objectClass)), 0);
}

TEST_F(GeneralFilterDataSourceTest, RadiusTextHasTheShortestNumberWithAFraction) {
  // The change of unit lies just above 1000: 1000 is still given in metres, 1000.1 becomes 1.0 km.
  // Metres lose their fraction, so 12.4 reads 12.0, and kilometres keep one digit, so 1549 m,
  // being 1.549 km, reads 1.5.
  const std::vector<std::pair<double, const char*>> cases{
      {250, "250.0 m"}, {1000, "1000.0 m"}, {1000.1, "1.0 km"}, {1500, "1.5 km"},
      {1549, "1.5 km"}, {12.4, "12.0 m"}, {25000, "25.0 km"}};
  for (const auto& [radius, text] : cases) EXPECT_EQ(GeneralFilterDataSource::radiusText(radius), text) << radius;
}

TEST_F(GeneralFilterDataSourceTest, ALocationRowShowsThePlaceAndAnyTapOpensTheMap) {
  const auto place = PlannedPlaceData::create();
  const auto source = sourceFor(place, true);
  const int location = sectionOf(*source, FilterType::location);
  EXPECT_EQ(source->row({location, 0}).text, "Location");
  EXPECT_TRUE(source->row({location, 0}).detailText.isEmpty());
  // The place is changed behind the source's back, without another updateSections: the row has to
  // read the filter when it is asked.
  place->setLocationArea(LocationArea{48.1, 11.5, 1500});
  EXPECT_EQ(source->row({location, 0}).detailText, "Radius: 1.5 km");
  source->tapRow({location, 0});
  source->tapRow({location, 0});
  EXPECT_EQ(host->mapSegues, 2) << "the planned place editor opens the map on the first tap as well";
}

TEST_F(GeneralFilterDataSourceTest, AllClassesAreOnWithoutRestrictionAndOneTapRestricts) {
  const auto filter = OwnObjectsFilter::create();
  const auto source = sourceFor(filter);
  const int classes = sectionOf(*source, FilterType::objectClass);
  // Row 0 for objects without a class is among the 23. No set of classes is stored yet, and that
  // absence means that every row is on.
  ASSERT_EQ(source->numberOfRows(classes), 23);
  EXPECT_EQ(checkedRows(*source, FilterType::objectClass), 23);
  EXPECT_EQ(source->row({classes, 0}).text, "Untitled");
  // The first tap has to turn the unstated "all" into an explicit set without the tapped class: 23
  // - 1 = 22. The second tap would make it 23 again, and the filter then drops the set instead of
  // storing a full one.
  source->tapRow({classes, 0});
  ASSERT_TRUE(filter->objectClasses());
  EXPECT_EQ(filter->objectClasses()->size(), 22);
  EXPECT_FALSE(filter->objectClasses()->contains(QString())) << "row 0 stands for objects without a class";
  EXPECT_EQ(checkedRows(*source, FilterType::objectClass), 22);
  source->tapRow({classes, 0});
  EXPECT_TRUE(filter->isObjectClassSelected(QString()));
  EXPECT_FALSE(filter->objectClasses()) << "every class on again is no restriction";
  EXPECT_EQ(checkedRows(*source, FilterType::objectClass), 23);
}

// The rule counts the rows that are on within one section. Rows that are on elsewhere do not free
// the last one, or the filter could be left with no language at all.
TEST_F(GeneralFilterDataSourceTest, TheLastRowOnInASectionStaysOnWhileOtherSectionsHaveRowsOn) {
  const auto filter = PlannedPlaceData::create();
  const auto source = sourceFor(filter, true);
  const int languages = sectionOf(*source, FilterType::language);
  // Taken before the languages are set, to show further down that the counter does move with
  // accepted changes; otherwise its standing still after the refused tap would prove nothing.
  const auto changes = filter->changeCounter();
  filter->setLanguageEnabled("en", true);
  filter->setLanguageEnabled("de", true);
  source->tapRow({languages, 0});
  EXPECT_FALSE(filter->isLanguageEnabled("en"));
  const auto before = filter->changeCounter();
  source->tapRow({languages, 1});
  EXPECT_TRUE(filter->isLanguageEnabled("de")) << "the object classes are still on, yet the languages keep one";
  EXPECT_EQ(filter->changeCounter(), before);
  EXPECT_GT(before, changes);

  filter->setObjectClasses(QSet<QString>{"museum"});
  const int classes = sectionOf(*source, FilterType::objectClass);
  // The same rule reached by the table's deselect call instead of a tap: the single class left in
  // the set stays.
  source->didDeselectRow({classes, 1});
  EXPECT_EQ(filter->objectClasses(), QSet<QString>{"museum"});
}

TEST_F(GeneralFilterDataSourceTest, ADateBoundOnTheWrongSideIsRefusedWithAHint) {
  const auto filter = PlannedPlaceData::create();
  const auto source = sourceFor(filter, true);
  const QDateTime from = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
  // The range is seven days long. A start on day 8 lies after the end and an end on day -1 lies
  // before the start, so both are refused and the stored bounds stay at day 0 and day 7.
  const QDateTime until = from.addDays(7);
  EXPECT_TRUE(source->setFilterDate(from, DateField::minActivation));
  EXPECT_TRUE(source->setFilterDate(until, DateField::maxActivation));
  EXPECT_FALSE(source->setFilterDate(until.addDays(1), DateField::minActivation));
  EXPECT_FALSE(source->setFilterDate(from.addDays(-1), DateField::maxActivation));
  EXPECT_EQ(filter->minActivationTime(), from);
  EXPECT_EQ(filter->maxActivationTime(), until);
  EXPECT_TRUE(AlertQueue::sequenced().isPending(GeneralFilterDataSource::invertedRangeAlertId));
  // Start and end are now both day 7; only a start later than the end counts as inverted.
  EXPECT_TRUE(source->setFilterDate(until, DateField::minActivation)) << "a range of one moment is a range";

  // Row 0 is the lower bound and row 1 the upper one. A bound that is not set reads "Any".
  const int dates = sectionOf(*source, FilterType::activationTime);
  EXPECT_EQ(source->row({dates, 0}).text, "From: ");
  EXPECT_EQ(source->row({dates, 1}).date, until);
  filter->setMaxActivationTime(std::nullopt);
  EXPECT_EQ(source->row({dates, 1}).detailText, "Any");
}

TEST_F(GeneralFilterDataSourceTest, TheParentPickerNamesOneParentSeveralOrNone) {
  const auto world = WorldLocalData::shared();
  const auto parent = ObjectLocalData::create(ObjectData::ObjectClass::museum);
  parent->setTagValue("Description", "Museum");
  const auto child = ObjectLocalData::create(ObjectData::ObjectClass::painting);
  // The reference carries a suffix after the parent's id. The parent must still be recognized as
  // having a child, which is what makes its entry selectable below.
  child->setTagValue(ObjectData::parentObjectIdTag, parent->objectId() + "#suffix");
  world->addObject(parent);
  world->addObject(child);
  const auto filter = OwnObjectsFilter::create();
  const auto source = sourceFor(filter);
  const int section = sectionOf(*source, FilterType::parentObject);

  const auto row = source->row({section, 0});
  // The two fixed entries are "several parents" and "no parent". Objects are added to them only on
  // opening, which gives 2 + 2 = 4 here, or for the one chosen parent, which gives 2 + 1 = 3.
  EXPECT_EQ(row.entries.size(), 2u) << "the row names no object while none is chosen";
  ASSERT_TRUE(row.entriesWhenOpened) << "the objects are listed when the picker opens";
  const auto entries = row.entriesWhenOpened();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_FALSE(entries[0].isEnabled) << "several parents";
  EXPECT_EQ(entries[1].value, std::nullopt);
  for (const auto& entry : entries) {
    if (entry.value == parent->objectId()) {
      EXPECT_TRUE(entry.isEnabled);
    } else if (entry.value == child->objectId()) {
      // No object names the child as its parent, so it is listed but cannot be chosen.
      EXPECT_FALSE(entry.isEnabled);
    }
  }
  EXPECT_EQ(row.selectedValue, std::nullopt);
  source->setParentObject(parent->objectId());
  const auto chosen = source->row({section, 0});
  EXPECT_EQ(chosen.selectedValue, parent->objectId());
  ASSERT_EQ(chosen.entries.size(), 3u);
  EXPECT_EQ(chosen.entries.back().displayName, "Museum") << "the chosen parent is named";
  filter->setParentObjectIds(QSet<QString>{parent->objectId(), child->objectId()});
  // Three states share one optional value: nullopt for no parent, an id for one parent, and the
  // empty string for several. Handing the empty string back cannot tell which parents are meant,
  // so the filter keeps its two.
  EXPECT_EQ(source->row({section, 0}).selectedValue, QString());
  source->setParentObject(QString());
  EXPECT_EQ(filter->parentObjectIds()->size(), 2) << "choosing \"multiple\" changes nothing";
  source->setParentObject(std::nullopt);
  EXPECT_EQ(filter->parentObjectIds(), std::nullopt);
}

// Upper case sorts before lower case, so "Banana" precedes "apple". "Aardvark" would come ahead of
// both, but that group, added with false as its last argument, is left out of the list.
TEST_F(GeneralFilterDataSourceTest, GroupsListTheUngroupedFirstThenByCodePoint) {
  addSettingsTestGroup("G-LOWER", "apple");
  addSettingsTestGroup("G-UPPER", "Banana");
  addSettingsTestGroup("G-EMOJI", QString::fromUtf8("\xF0\x9F\x98\x80 smile"));
  addSettingsTestGroup("G-REPLACEMENT", QString::fromUtf8("\xEF\xBF\xBD box"));
  addSettingsTestGroup("", "");
  addSettingsTestGroup("G-HIDDEN", "Aardvark", {}, false);
  const auto source = sourceFor(OwnObjectsFilter::create());
  QStringList order;
  for (const auto& group : source->allContentFlags()) order.append(group.groupId);
  EXPECT_EQ(order, QStringList({"", "G-UPPER", "G-LOWER", "G-REPLACEMENT", "G-EMOJI"}))
      << "an emoji lies beyond U+FFFD, though its UTF-16 units come before it";
  const int groups = sectionOf(*source, FilterType::groups);
  EXPECT_EQ(source->row({groups, 0}).text, "Objects without a group");
}

TEST_F(GeneralFilterDataSourceTest, APresetRowSwitchesTheGroupAndKeepsItsPresetWhenOff) {
  UserGroupData::ContentPresetData family{"Family", {{"kids", FilterData::FilterState::obligatory}}};
  addSettingsTestGroup("G-ART", "Art", {{"family", family}});
  addSettingsTestGroup("G-BOOKS", "Books");
  const auto filter = SettingsManager::PlayingFilter::create(nullptr);
  filter->setGroupEnabled("G-ART", false);
  filter->setGroupEnabled("G-BOOKS", false);
  const auto source = sourceFor(filter);
  const int content = sectionOf(*source, FilterType::contentFlags);
  // Two rows for each group, a title and a preset picker: 0 and 1 belong to "Art", 2 and 3 to
  // "Books". The title row shows the name in capitals.
  ASSERT_EQ(source->numberOfRows(content), 4);
  EXPECT_EQ(source->row({content, 0}).kind, Kind::groupTitle);
  EXPECT_EQ(source->row({content, 0}).text, "ART");
  const auto art = source->row({content, 1});
  // The picker's value has three forms: the empty string for off, nullopt for on without a preset,
  // and a preset's id for on with that preset.
  EXPECT_EQ(art.selectedValue, QString()) << "off";
  QStringList names;
  for (const auto& entry : art.entries) names.append(entry.displayName);
  EXPECT_EQ(names, QStringList({"Off", "On", "On: Family"}));
  EXPECT_EQ(source->row({content, 3}).entries.size(), 2u) << "a group without presets: off and on";

  source->setGroupPreset("family", *art.group);
  EXPECT_TRUE(filter->isGroupEnabled("G-ART"));
  EXPECT_EQ(source->row({content, 1}).selectedValue, "family");
  EXPECT_TRUE(source->allContentFlags()[0].flags.empty()) << "the preset decides the only flag";
  // The handler acts on the group it was made for, even after the list was rebuilt.
  source->setGroupPreset(QString(), *art.group);
  EXPECT_FALSE(filter->isGroupEnabled("G-ART"));
  // Switching off leaves the preset stored in the filter, although the row then shows "off".
  // Choosing plain "On", as the next call does, is what removes it.
  EXPECT_EQ(filter->flagPresetId("G-ART"), "family");
  source->setGroupPreset(std::nullopt, *art.group);
  EXPECT_TRUE(filter->isGroupEnabled("G-ART"));
  EXPECT_EQ(filter->flagPresetId("G-ART"), std::nullopt);
  EXPECT_EQ(source->row({content, 1}).selectedValue, std::nullopt);
  EXPECT_EQ(source->row({content, 1}).entries[1].value, std::nullopt) << "the state has an entry to show";
}

// Each call has to cope with the missing filter: the date is refused, and the parent and the tap
// are ignored. Asking for row 0 of a section without rows gives an empty row.
TEST_F(GeneralFilterDataSourceTest, WithoutAFilterNothingChanges) {
  const auto source = sourceFor(nullptr);
  EXPECT_FALSE(source->setFilterDate(QDateTime::currentDateTimeUtc(), DateField::maxCreation));
  source->setParentObject("X");
  source->tapRow({0, 0});
  EXPECT_EQ(source->numberOfRows(0), 0);
  EXPECT_EQ(source->row({0, 0}).kind, Kind::empty);
}

}  // namespace

}  // namespace general_filter_data_source_test
