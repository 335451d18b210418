/*
 * Checks the data source of the tag table without a screen: which sections and rows it offers for
 * a set of items, what its rows write into the tags, and how it follows changes and place names.
 * The tests call its methods directly and read back the items' tags or the source's lists. A write
 * reaches the items at once, while the rebuild it causes waits on the main queue, so the queue is
 * drained before rows are read again. Place names arrive later still, from a fake geocoder or a
 * local HTTP server, and are waited for.
 */
#include "ui/tageditor/TaggableDataTableDataSource.h"

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaEntryData.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/location/NominatimGeocoder.h"
#include "ui/tageditor/TaggableDataTableDataSourceDelegate.h"
#include "ui/tageditor/TagEditorFixture.h"

namespace taggable_data_table_data_source_test {

namespace {

using Tags = TaggableData::Tags;

// Keeps one entry per call with the number of items handed over, so the list tells both how often
// the delegate was called and for how many items.
class SummaryRecorder : public TaggableDataTableDataSourceDelegate {
 public:
  void updateObjectSummary(const std::vector<std::shared_ptr<TaggableData>>& editedData) override {
    summaries.push_back(editedData.size());
  }
  std::vector<size_t> summaries;
};

// The row helpers turn the source's lists into short texts such as "IsEnabled=on", so that one
// comparison covers which rows exist, their order and their state.
class TaggableDataTableDataSourceTest : public TagEditorFixture {
 protected:
  static QStringList switchRows(const TaggableDataTableDataSource& source) {
    QStringList rows;
    for (const auto& info : source.editableSwitches())
      rows.append(info.tagId + (source.activeSwitches().count(info.tagId) ? "=on" : "=off"));
    return rows;
  }
  static QStringList contentFlagRows(const TaggableDataTableDataSource& source) {
    QStringList rows;
    for (const auto& flag : source.editableContentFlags())
      rows.append(flag.flagId + (source.activeContentFlags().count(flag) ? "=on" : "=off"));
    return rows;
  }
  // The row of the switch, flag or target type with that tag.
  IndexPath rowOf(const TaggableDataTableDataSource& source, Section section, const QString& tagId) {
    // A row's number depends on which other tags the items agree on, so tests look a row up by its
    // tag again after a rebuild and do not keep the number.
    const int index = indexOf(source, section);
    for (int row = 0; row < source.numberOfRows(index); ++row) {
      if (source.row({index, row}).tagId == tagId) return {index, row};
    }
    // The function must return a path, so it reports the failure and goes on with row 0; failures
    // that follow this message may come from acting on that row.
    ADD_FAILURE() << "no row " << tagId.toStdString();
    return {index, 0};
  }
};

}  // namespace

TEST_F(TaggableDataTableDataSourceTest, ASectionShowsOnlyWhereEveryItemSupportsItsTag) {
  const auto object = own("O1");
  // This object and the next are here to carry the entry and the activator, which the cases edit
  // in their place.
  const auto withEntry = own("O2", {}, {{"M1", {{"MediaType", "speak"}, {"Language", "de"}}}});
  const auto entry = withEntry->mediaContainer()->mediaEntry("M1");
  const auto holder = own("O3", {}, {}, {{"A1", {{"ActivatorType", "code"}, {"BeaconId", "7"}}}});
  const auto activator = holder->findActivator("A1");
  struct Case {
    const char* name;
    Items items;
    std::vector<Section> shown;
    std::vector<Section> hidden;
  };
  using enum TaggableDataTableDataSource::TableSection;
  // A section has to suit every item, so adding the entry to the object takes rows away. With no
  // items nothing speaks against a section, so object class and beacon show side by side, though
  // neither the object nor the activator alone has both; the neighbours of a spoken entry, the
  // flags and the target types stay hidden even then.
  const std::vector<Case> cases{
      {"one object",
       {object},
       {generalSection, userGroupSection, descriptionSection, multiLangDescriptionSection, commentSection,
        objectClassSection, parentObjectSection, activationRoleSection, datingSection, locationSection,
        contentFlagsSection, targetTypeSection},
       {relatedObjectSection, beaconSection, foreignCodeSection, webLinkSection, prefPrevSpeakSection,
        preferredAvatarSection, pictureSizeSection}},
      {"an object with a media entry",
       {object, entry},
       {generalSection, descriptionSection, commentSection, contentFlagsSection, targetTypeSection},
       {objectClassSection, userGroupSection, parentObjectSection, datingSection, locationSection, prefPrevSpeakSection,
        lectorObjectSection}},
      {"a spoken entry alone", {entry}, {prefPrevSpeakSection, prefNextSpeakSection, lectorObjectSection}, {}},
      {"an activator",
       {activator},
       {beaconSection, foreignCodeSection, locationSection, activationObjectSection, descriptionSection},
       {objectClassSection, contentFlagsSection, userGroupSection}},
      {"no items",
       {},
       {generalSection, objectClassSection, userGroupSection, beaconSection, locationSection, webLinkSection,
        preferredAvatarSection},
       {prefPrevSpeakSection, prefNextSpeakSection, contentFlagsSection, targetTypeSection}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = table(c.items);
    for (const auto section : c.shown) EXPECT_TRUE(shows(*source, section)) << int(section);
    for (const auto section : c.hidden) EXPECT_FALSE(shows(*source, section)) << int(section);
    EXPECT_FALSE(shows(*source, needFlagsSection));
    EXPECT_FALSE(shows(*source, unlockFlagsSection));
  }
  // Sections keep the one display order.
  const auto source = table({object});
  EXPECT_EQ(source->section(0), generalSection);
  EXPECT_LT(indexOf(*source, commentSection), indexOf(*source, objectClassSection));
  EXPECT_EQ(source->displayedSections().back(), targetTypeSection);
}

TEST_F(TaggableDataTableDataSourceTest, WithoutItemsEverySwitchIsOnAndTheBeaconHasFourRows) {
  const auto source = table({});
  // With no items there is no disagreement, so all nine switches have a row, and all of them count
  // as on.
  EXPECT_EQ(source->editableSwitches().size(), 9u);
  EXPECT_EQ(source->activeSwitches().size(), 9u);
  EXPECT_EQ(source->activeBeaconTags(),
            (std::vector<QString>{"BeaconId", "BeaconsCount", "BeaconSignal", "BeaconTolerance"}));
  EXPECT_EQ(source->locationName(), "");
}

TEST_F(TaggableDataTableDataSourceTest, ASwitchOrFlagHasARowOnlyWhereAllItemsAgree) {
  struct Case {
    const char* name;
    std::vector<Tags> objects;
    QStringList switches;
    QStringList flags;
  };
  // Flags that no item stores still have their rows, shown as off.
  const QStringList allFlagsOff{"forChildren=off", "fun=off"};
  // A missing tag counts as its default. "IsEnabled" is on by default, so "false" on one object
  // and nothing on the other is a disagreement and the row goes, while "false" on both keeps the
  // row and shows it off.
  const std::vector<Case> cases{
      {"defaults", {{}}, {"IsEnabled=on", "NeedUnlock=off"}, allFlagsOff},
      {"one disabled, one by default", {{{"IsEnabled", "false"}}, {}}, {"NeedUnlock=off"}, allFlagsOff},
      {"both disabled",
       {{{"IsEnabled", "false"}}, {{"IsEnabled", "false"}}},
       {"IsEnabled=off", "NeedUnlock=off"},
       allFlagsOff},
      {"a flag set on both",
       {{{"ContentFlag_fun", "true"}}, {{"ContentFlag_fun", "true"}}},
       {"IsEnabled=on", "NeedUnlock=off"},
       {"forChildren=off", "fun=on"}},
      {"a flag set on one",
       {{{"ContentFlag_fun", "true"}}, {{"ContentFlag_fun", "false"}}},
       {"IsEnabled=on", "NeedUnlock=off"},
       {"forChildren=off"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Items items;
    int number = 0;
    for (const auto& tags : c.objects) items.push_back(own(QString("C%1").arg(++number), tags));
    const auto source = table(items);
    EXPECT_EQ(switchRows(*source), c.switches);
    EXPECT_EQ(contentFlagRows(*source), c.flags) << "the internal flag is never a content flag";
  }
}

TEST_F(TaggableDataTableDataSourceTest, SelectingAndDeselectingRowsWritesOnlyWhatDiffersFromTheDefault) {
  const auto first = own("W1");
  // The second object is in another group, which must make no difference to switches and target
  // types; for content flags it does.
  const auto second = own("W2", {{"UserGroupId", "H"}});
  const auto source = table({first, second});
  struct Case {
    const char* name;
    Section section;
    QString tag;
    std::optional<QString> selected;
    std::optional<QString> deselected;
  };
  // Selecting a switch that is on by default removes its tag and deselecting it stores "false";
  // for one that is off by default it is the other way round, with "true" stored.
  const std::vector<Case> cases{
      {"a switch on by default", Section::generalSection, "IsEnabled", std::nullopt, QString("false")},
      {"a switch off by default", Section::generalSection, "NeedUnlock", QString("true"), std::nullopt},
      {"a target type", Section::targetTypeSection, "TargetType_ios", std::nullopt, QString("false")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Looks at the stored tags as well as the value, since a key kept without a value would also
    // read as nullopt.
    const auto expect = [&](const std::optional<QString>& value) {
      for (const auto& item : {first, second}) {
        EXPECT_EQ(item->tagValue(c.tag), value);
        EXPECT_EQ(item->tags().count(c.tag), value ? 1u : 0u) << "the default is not stored";
      }
    };
    // Deselecting comes first, so a row that starts on is seen to change both ways. "NeedUnlock"
    // starts off, and deselecting it must leave nothing behind.
    source->didDeselectRow(rowOf(*source, c.section, c.tag));
    expect(c.deselected);
    // Lets the rebuild run, so that the row looked up next shows the state just written.
    drainMainQueue();
    source->didSelectRow(rowOf(*source, c.section, c.tag));
    expect(c.selected);
    drainMainQueue();
  }
}

TEST_F(TaggableDataTableDataSourceTest, AFlagIsWrittenOnlyIntoTheItemsOfItsGroup) {
  const auto inG = own("F1");
  const auto inH = own("F2", {{"UserGroupId", "H"}});
  const auto source = table({inG, inH});
  ASSERT_EQ(contentFlagRows(*source), (QStringList{"forChildren=off", "fun=off"}));
  // The flags are listed with forChildren first, so "fun" is row 1.
  const IndexPath fun{indexOf(*source, Section::contentFlagsSection), 1};
  source->tapRow(fun);
  EXPECT_EQ(inG->tagValue("ContentFlag_fun"), "true");
  EXPECT_EQ(inH->tagValue("ContentFlag_fun"), std::nullopt);
  drainMainQueue();
  // The row reads "fun=on" although the second object holds no such tag: agreement is judged among
  // the items the flag applies to, here the first object alone.
  EXPECT_EQ(contentFlagRows(*source), (QStringList{"forChildren=off", "fun=on"}));
  // The same call that switched the flag on now switches it off, which erases the tag.
  source->tapRow(fun);
  EXPECT_EQ(inG->tags().count("ContentFlag_fun"), 0u);
}

TEST_F(TaggableDataTableDataSourceTest, TheLocationRowNamesTheCommonAddressOrSeveralPlaces) {
  struct Case {
    const char* name;
    std::optional<QString> first;
    std::optional<QString> second;
    QString shown;
  };
  // An item without an address counts as being at another place, so one address and one missing
  // give "Several places"; two missing ones give an empty text.
  const std::vector<Case> cases{
      {"the same address", QString("Harbour"), QString("Harbour"), "Harbour"},
      {"two addresses", QString("Harbour"), QString("Orchard"), "Several places"},
      {"only the first has one", QString("Harbour"), std::nullopt, "Several places"},
      {"only the second has one", std::nullopt, QString("Orchard"), "Several places"},
      {"neither", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = own("L1");
    const auto b = own("L2");
    // The addresses are set before the table is built, so its first build already finds them.
    a->setAddressText(c.first);
    b->setAddressText(c.second);
    EXPECT_EQ(table({a, b})->locationName(), c.shown);
  }
}

TEST_F(TaggableDataTableDataSourceTest, ThePerLanguageRowsUnfoldWithTheirFlagsAndTags) {
  const auto source = table({own("D1", {{"Description", "Lantern"}})});
  const int section = indexOf(*source, Section::multiLangDescriptionSection);
  ASSERT_TRUE(source->langDescData());
  // The folding row shows the description itself as its title; without one it invites the user to
  // add it, as the last check shows.
  EXPECT_EQ(source->langDescData()->title, "Lantern");
  EXPECT_EQ(source->numberOfRows(section), 1);
  // Tapping the folding row changes the number of rows at once, with no drain in between.
  source->tapRow({section, 0});
  ASSERT_EQ(source->numberOfRows(section), 3) << "the folding row, German and English";
  const auto german = source->row({section, 1});
  EXPECT_EQ(german.tagId, "Description_de");
  EXPECT_EQ(german.textPrefix, languageFlagEmoji("de") + " ");
  EXPECT_EQ(source->row({section, 2}).tagId, "Description_en");
  // A rebuild follows each change of an item, so if it forgot the open state, the rows would fold
  // shut while the user edits them.
  source->reloadSections();
  EXPECT_TRUE(source->langDescData()->isOpen) << "stays open through a rebuild";
  EXPECT_EQ(table({own("D2")})->langDescData()->title, "Add a description");
}

TEST_F(TaggableDataTableDataSourceTest, EveryChangeOfAnItemRebuildsAndTellsTheDelegate) {
  const auto object = own("R1");
  const auto recorder = std::make_shared<SummaryRecorder>();
  const auto source = TaggableDataTableDataSource::create({}, recorder);
  int reloads = 0;
  // Set before the first build so that this is counted too: reloadSections makes one reload and
  // the change of the item the second. The delegate hears of the change but not of the first
  // build, so its list has one entry.
  source->setReloadHandler([&reloads] { ++reloads; });
  source->setEditedData({object});
  source->setEditingEnabled(true);
  source->reloadSections();
  object->setTagValue("NeedUnlock", "true");
  // The item's change is handled on the main queue, so the counts are read after draining it.
  drainMainQueue();
  EXPECT_EQ(recorder->summaries, std::vector<size_t>{1});
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(switchRows(*source).join(','), "IsEnabled=on,NeedUnlock=on");

  // An item that left the table is no longer watched.
  source->setEditedData({own("R2")});
  source->reloadSections();
  // Changes the object that was replaced; the recorder must still hold its single entry from
  // before.
  object->setTagValue("NeedUnlock", std::nullopt);
  drainMainQueue();
  EXPECT_EQ(recorder->summaries, std::vector<size_t>{1});
}

TEST_F(TaggableDataTableDataSourceTest, AReplacedTableLeavesItsSuccessorWatching) {
  const auto object = own("R3");
  auto first = table({object});
  const auto second = table({object});
  // Both tables watch the same object. Destroying the first may end its own watching but not that
  // of the second.
  first.reset();
  int reloads = 0;
  // Set after the second table was built, so the one reload counted comes from the change alone.
  second->setReloadHandler([&reloads] { ++reloads; });
  object->setTagValue("NeedUnlock", "true");
  drainMainQueue();
  EXPECT_EQ(reloads, 1);
}

TEST_F(TaggableDataTableDataSourceTest, EditsAreRefusedWithoutTheSettingOrTheRight) {
  const auto settings = SettingsManager::shared();
  const auto foreign = PreviewObjects::add("X1", {{"UserGroupId", "OTHER"}, {"CreatorId", "SOMEONE"}});
  // The entry has neither a creator nor a group of its own; whether it may be edited follows from
  // the object that holds it, which someone else created.
  const auto entryHolder = PreviewObjects::add("X2", {{"CreatorId", "SOMEONE"}}, {{"M1", {{"MediaType", "webLink"}}}});
  const auto foreignEntry = entryHolder->mediaContainer()->mediaEntry("M1");
  struct Case {
    const char* name;
    bool settingOn;
    Items items;
    bool editable;
  };
  // Rights are judged for the batch as a whole: E3 is the user's own, but beside the foreign
  // object it must stay unwritten too. The recording presets can be edited even with the setting
  // off.
  const std::vector<Case> cases{
      {"own object", true, {own("E1")}, true},
      {"own object, editing off", false, {own("E2")}, false},
      {"an object of another group", true, {own("E3"), foreign}, false},
      {"an entry of another's object", true, {foreignEntry}, false},
      {"the recording presets, editing off", false, {settings->recordingPresets()}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the table is built, because the table's editing state is checked straight
    // afterwards.
    settings->setEditingEnabled(c.settingOn);
    const auto source = table(c.items);
    EXPECT_EQ(source->isEditingEnabled(), c.editable);
    // As if the host had decided before the setting or the rights changed: the write itself asks again.
    source->setEditingEnabled(true);
    const LogCapture log;
    EXPECT_EQ(source->writeTag("Comment", QString("New"), TaggableDataTableDataSource::WriteMode::userBatch),
              c.editable);
    // For a refused batch this checks that not one of the items took the new comment.
    for (const auto& item : c.items) EXPECT_EQ(item->tagValue("Comment") == "New", c.editable);
    EXPECT_EQ(log.contains("Tag \"Comment\" not written: editing is off or the user may not edit every item"),
              !c.editable);
  }
}

TEST_F(TaggableDataTableDataSourceTest, AMapPlaceIsWrittenIntoEveryItemAndNamed) {
  geocoding->places = {{QString("Marienplatz"), QString("München")}};
  const auto first = own("P1");
  const auto second = own("P2");
  const auto source = table({first, second});
  source->applyMapLocation(48.1, 11.5, 30);
  for (const auto& item : {first, second})
    EXPECT_EQ(item->tagValue("ObjectCoords"), "lat:48.100000,lon:11.500000,rad:30.000000");
  // Read before the geocoder has answered: the row shows the coordinates at once, with three
  // decimals where the tag has six.
  EXPECT_EQ(source->locationName(), "(48.100, 11.500)");
  EXPECT_TRUE(waitUntil([&] { return source->locationName() == "Marienplatz"; }));
  source->reloadSections();
  EXPECT_EQ(source->locationName(), "Marienplatz") << "taken from the items";
}

// Without a name from the geocoder the location row keeps the place's coordinates, and the items get no name.
TEST_F(TaggableDataTableDataSourceTest, AFailedPlaceNameLeavesTheCoordinatesInTheLocationRow) {
  struct Case {
    const char* name;
    std::vector<Geocoder::Place> places;
    std::optional<QString> error;
    double latitude;
    QString coordinates;
  };
  // The latitudes differ, 48.1 and 48.2, so that questions can be told apart by place when they
  // are counted.
  const std::vector<Case> cases{{"the service fails", {}, QString("The network is down"), 48.1, "(48.100, 11.500)"},
                                {"no place is found", {}, std::nullopt, 48.2, "(48.200, 11.500)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    geocoding->places = c.places;
    geocoding->error = c.error;
    // Emptied for each case, or the wait below would be met by a request of the case before.
    geocoding->requests.clear();
    const auto item = own(QString("G-") + c.name);
    const auto source = table({item});
    source->applyMapLocation(c.latitude, 11.5, 30);
    // Waits for the question and then drains the queue, so that the failed or empty answer is
    // handled before the row is read.
    ASSERT_TRUE(waitUntil([&] { return !geocoding->requests.empty(); }));
    drainMainQueue();
    EXPECT_EQ(source->locationName(), c.coordinates);
    // Tables left over from other tests may ask about places of their own meanwhile.
    const auto askedAboutThePlace = [&] {
      return std::count_if(geocoding->requests.begin(), geocoding->requests.end(),
                           [&](const auto& request) { return request.first == c.latitude; });
    };
    // Taken before the rebuild and compared as a difference, since the total may include the
    // item's own question about the same place.
    const auto asked = askedAboutThePlace();
    source->reloadSections();
    drainMainQueue();
    EXPECT_EQ(source->locationName(), c.coordinates) << "after the table is built again";
    EXPECT_EQ(askedAboutThePlace(), asked + 1) << "a place whose name did not come is asked again";
    // The item may hold no address or the bare coordinates; either way it has taken on no name.
    EXPECT_EQ(item->addressText().value_or(c.coordinates), c.coordinates) << "no name for the item";
  }
}

// The geocoder over HTTP, failing as often as the case says and then answering. A failed name is asked for again
// at the next rebuild, a few times at most; never while an answer is on its way; a new place anew.
TEST_F(TaggableDataTableDataSourceTest, AFailedPlaceNameIsAskedForAgainAtTheNextRebuildAFewTimes) {
  struct Case {
    const char* name;
    int failedAnswers;
    // The questions the table itself is expected to ask; the item's own question is added where
    // the total is checked.
    int tableQuestions;
    QString shown;
  };
  // The item asks once for its own address when its place changes, at the same time as the table: the first two
  // answers fail for both.
  const std::vector<Case> cases{
      {"fails at first, then answers", 2, 2, "Marienplatz"},
      {"fails every time", 100, TaggableDataTableDataSource::maxPlaceNameQuestions, "(48.100, 11.500)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const QString&) -> LoopbackHttpServer::Response {
      // The request being answered is already counted: with failedAnswers at 2 the first two get
      // status 500 and the third gets the name.
      if (int(server.requests().size()) <= c.failedAnswers) return {500, "text/plain", "busy"};
      return {200, "application/json", R"({"name":"Marienplatz","address":{"city":"München"}})"};
    });
    // Counted as they are asked, not as the server hears them.
    int questions = 0;
    // The function given to the services runs once per question, which makes it the place to
    // count. It refers to the local counter and server, so it must be replaced again before they
    // go.
    SharedInstance<LocationServices>::replace(LocationServices::create([&] {
      ++questions;
      return std::make_shared<NominatimGeocoder>(server.url("/reverse"));
    }));
    const LogCapture log;
    const auto item = own(QString("R-") + c.name);
    const auto source = table({item});
    // Every question has had its answer: a failure each, or the name.
    const auto answered = [&] {
      // As many failure lines as questions means that no answer is outstanding. Once a name has
      // come the numbers no longer match, say 3 questions and 2 failures, so the name in the row
      // is the other sign.
      return log.lines().filter(QStringLiteral("Reverse geocoding failed: HTTP status 500")).size() == questions ||
             source->locationName() == "Marienplatz";
    };
    source->applyMapLocation(48.1, 11.5, 30);
    source->reloadSections();
    EXPECT_EQ(questions, 2) << "the table does not ask again while its answer is on its way";
    // Runs two rounds beyond the limit, so a table that went on asking would show up in the count.
    for (int rebuild = 0; rebuild < TaggableDataTableDataSource::maxPlaceNameQuestions + 2; ++rebuild) {
      // A rebuild during an open question asks nothing, so each round first waits for the answers;
      // otherwise rounds would pass without a new question.
      ASSERT_TRUE(waitUntil(answered));
      drainMainQueue();
      source->reloadSections();
    }
    drainMainQueue();
    // One question from the item and the rest from the table: 1 + 2 = 3 when the third answer
    // brings the name, and 1 plus the limit when none does.
    EXPECT_EQ(questions, 1 + c.tableQuestions);
    EXPECT_EQ(source->locationName(), c.shown);
    EXPECT_EQ(item->addressText(), c.shown);
    EXPECT_EQ(log.contains("No name came for the place in 3 questions; its row keeps the coordinates"),
              c.shown != "Marienplatz");
    source->applyMapLocation(48.2, 11.5, 30);
    // The limit holds for one place: after a new one the item and the table ask once each, which
    // makes the 2 more, even where the table had given up before.
    EXPECT_EQ(questions, 1 + c.tableQuestions + 2) << "another place";
    // Lets the server hear both questions before it ends with this round of the loop.
    ASSERT_TRUE(waitUntil([&] { return int(server.requests().size()) == questions; }));
    // The counter and the server end with the case.
    SharedInstance<LocationServices>::replace(LocationServices::create(FakeGeocoder::maker(geocoding)));
  }
}

// A new place (a place activator made where the device stands, say) knows only its coordinates: the row shows
// them until the place's name comes, then the name.
TEST_F(TaggableDataTableDataSourceTest, APlaceKnownOnlyByItsCoordinatesIsNamedOnceTheNameComes) {
  geocoding->places = {{QString("Marienplatz"), QString("München")}};
  const auto located = own("C1", {{"ObjectCoords", "lat:48.137000,lon:11.575000,rad:20.000000"}});
  // Takes away a name but not the place, so addressText falls back to the coordinates, as the next
  // line makes sure.
  located->setAddressText(std::nullopt);
  ASSERT_EQ(located->addressText(), "(48.137, 11.575)");
  const auto source = table({located});
  EXPECT_EQ(source->locationName(), "(48.137, 11.575)");
  EXPECT_TRUE(waitUntil([&] { return source->locationName() == "Marienplatz"; }));
  // The name is written into the item as well, so it does not belong to this table's row alone.
  EXPECT_EQ(located->addressText(), "Marienplatz");
}

TEST_F(TaggableDataTableDataSourceTest, APlaceNameForAPlaceTheItemsLeftIsDropped) {
  const auto located = own("N1", {{"ObjectCoords", "lat:48.100000,lon:11.500000,rad:5.000000"}});
  const auto unlocated = own("N2");
  const auto source = table({unlocated, located});
  // Finishes what creating the table set off, so that no earlier answer fills in the address
  // cleared on the next line.
  drainMainQueue();
  located->setAddressText(std::nullopt);
  const LocationServices::PlaceTexts name{{"Name", "Old Town"}};
  // An answer comes with the coordinates it was asked for. 52.5 and 13.4 are not where the item
  // is, so the name is dropped; the second call, with 48.1 and 11.5, matches and is taken.
  source->locationNameResolved(name, 52.5, 13.4);
  EXPECT_EQ(located->addressText(), "(48.100, 11.500)") << "an answer for another place";
  source->locationNameResolved(name, 48.1, 11.5);
  EXPECT_EQ(located->addressText(), "Old Town");
  EXPECT_EQ(unlocated->addressText(), std::nullopt) << "an item without a place gets no name";
  EXPECT_EQ(source->locationName(), "Old Town");
}

TEST_F(TaggableDataTableDataSourceTest, RefusedAddressesQueueOneAlertAndReloadEachTime) {
  const auto source = table({own("U1")});
  int reloads = 0;
  source->setReloadHandler([&reloads] { ++reloads; });
  // Refused twice in a row: each refusal reloads the table, so that the field can show the kept
  // address again, but the alert waits in the queue just once, under "UrlInvalid".
  source->invalidUrlEntered();
  source->invalidUrlEntered();
  EXPECT_EQ(reloads, 2);
  EXPECT_TRUE(AlertQueue::sequenced().isPending("UrlInvalid"));
  EXPECT_EQ(AlertQueue::sequenced().count(), 1u);
  // Built directly, because the queue tells only that the alert is pending and not what it says.
  const auto alert = TaggableDataTableDataSource::makeInvalidUrlAlert();
  EXPECT_EQ(alert->title(), "");
  EXPECT_EQ(alert->message(), "Only web addresses that start with http:// or https:// can be kept.");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions().front()->title(), "OK");
}

TEST_F(TaggableDataTableDataSourceTest, EverySectionTitleAndSwitchHasAText) {
  const auto source = table({});
  // A title that starts with "**" counts as having no text. The table without items shows sections
  // of objects and activators together, so one pass reaches the titles of both.
  for (int section = 0; section < source->numberOfSections(); ++section)
    EXPECT_FALSE(source->titleForHeader(section).startsWith("**")) << source->titleForHeader(section).toStdString();
  for (const auto& info : TaggableDataTableDataSource::switchTable())
    EXPECT_FALSE(info.description.startsWith("**")) << info.description.toStdString();
}

}  // namespace taggable_data_table_data_source_test
