/*
 * Drives the source that turns an object into the sections and rows of a preview table.
 * presentObject reads the object's entries, its parents and children, the current language and the
 * playing filter, fills the sections of a model, and can start playback at once. Later changes in
 * settings, objects or downloads are taken in through the main queue, so the tests drain it before
 * looking at the result. A ChainAudio stands in as the shared audio manager and records what was
 * played and how often playback was stopped.
 */
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/TableView.h"
#include "playback/MainPreviewManager.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/ObjectSoundtrackCell.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewObjects.h"

#include <QThread>

#include <gtest/gtest.h>

namespace preview_data_source_test {

namespace {

using SectionType = PreviewDataModel::SectionType;
using PreviewObjects::Entry;

MainPreviewManager::SelectedObjectInfo spot(const QString& objectId) {
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = objectId;
  return info;
}

Entry speak(const QString& id, const QString& language, const QString& textFileId,
            const TaggableData::Tags& more = {}) {
  TaggableData::Tags tags{{"MediaType", "speak"}, {"Language", language}};
  // Extra tags are written last, so one with the key Language or MediaType would replace the
  // default given above.
  for (const auto& [key, value] : more) tags[key] = value;
  return {id, tags, textFileId};
}

// Counts the changes an observable tells.
struct ChangeCount : Observer {
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++changes; }
  int changes = 0;
};

class PreviewDataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Member initialisers run before SetUp, so the data source already exists when the audio
    // manager is swapped. The swap still comes before any object is presented.
    SharedInstance<AudioDataManager>::replace(audio);
    SettingsManager::shared()->setCurrentLanguageId("en");
    // Content without a group belongs to the public one, which the playing filter lets through.
    const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    WorldServerData::shared()->groups()->insert(group);
    for (const char* language : {"en", "de", "fr"}) SettingsManager::shared()->playingFilter()->setLanguageEnabled(language, true);
    // These ids have a text to read. T-GONE, used further down, is left out on purpose so that one
    // entry points at a text that does not exist.
    for (const char* id : {"T-EN", "T-EN2", "T-DE", "T-SUB", "T-DOC"}) PreviewObjects::writeText(id, "Words.");
  }
  // Takes this test's ChainAudio out of the shared slot, so a later test does not find it there.
  void TearDown() override { SharedInstance<AudioDataManager>::reset(); }

  std::vector<SectionType> types() const {
    std::vector<SectionType> result;
    for (const auto& section : dataSource->previewDataModel()->sections()) result.push_back(section->type());
    return result;
  }
  // Gives the ids of the first section of that type. An absent section and an empty one both give
  // an empty list, so use types() to tell them apart.
  QStringList ids(SectionType type) const {
    for (const auto& section : dataSource->previewDataModel()->sections())
      if (section->type() == type) return section->ids();
    return {};
  }
  const std::optional<QString>& selected() const { return dataSource->previewDataModel()->selectedMainSpeakId(); }

  // The order of declaration matters: the home directory is set up first and goes last, and the
  // table exists before the data source that is created on it and outlives it.
  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  TableView table;
  std::shared_ptr<PreviewDataSource> dataSource = PreviewDataSource::create(table);
};

}  // namespace

TEST_F(PreviewDataSourceTest, SectionsFollowWhatTheObjectHolds) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::vector<SectionType> expected;
  };
  // Avatar and children sections appear even for an object with no entries. One spoken text brings
  // a player; the soundtrack section needs a second one to choose from. The text section shows up
  // where there are texts but nothing spoken.
  const Case cases[] = {
      {"nothing", {}, {SectionType::avatar, SectionType::childrenObject}},
      {"texts only",
       {{"DOC", {{"MediaType", "textDoc"}, {"Language", "en"}}, "T-DOC"}},
       {SectionType::avatar, SectionType::text, SectionType::childrenObject}},
      {"one spoken text", {speak("EN", "en", "T-EN")}, {SectionType::avatar, SectionType::player, SectionType::childrenObject}},
      {"two spoken texts, a link and a relation",
       {speak("EN", "en", "T-EN"), speak("DE", "de", "T-DE"),
        {"LINK", {{"MediaType", "webLink"}, {"LinkUrl", "https://example.org"}}},
        {"BY", {{"MediaType", "relatedObj"}, {"RelatedObjectId", "PAINTER"}}}},
       {SectionType::avatar, SectionType::player, SectionType::soundtrack, SectionType::childrenObject,
        SectionType::externalLink, SectionType::relatedObject}},
  };
  PreviewObjects::add("PAINTER", {{"Description", "Painter"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dataSource->presentObject(PreviewObjects::add(QString("OBJ-") + c.name, {}, c.entries), false);
    EXPECT_EQ(types(), c.expected);
  }
  // Presenting nothing empties the model, yet the table keeps one section: the spacer that follows
  // the model's own sections.
  dataSource->presentObject(nullptr, false);
  EXPECT_TRUE(types().empty());
  EXPECT_EQ(table.numberOfSections(), 1);
}

TEST_F(PreviewDataSourceTest, RowsAndHeadersOfTheTable) {
  PreviewObjects::add("CHILD", {{"ParentObjectId", "ROOM"}});
  PreviewObjects::add("HALL", {});
  dataSource->presentObject(PreviewObjects::add("ROOM", {{"ParentObjectId", "HALL"}},
                                                {speak("EN", "en", "T-EN"), speak("DE", "de", "T-DE")}),
                            false);
  // avatar, player, soundtrack, children, parents, spacer
  ASSERT_EQ(table.numberOfSections(), 6);
  // The two arrays are read by section index, in the order named above. The single child gives two
  // rows, while the two spoken texts share one soundtrack row. The spacer has no rows and consists
  // of its header height of 20 alone.
  const int rows[] = {1, 1, 1, 2, 1, 0};
  const int heights[] = {50, 0, 40, 40, 0, 20};
  for (int section = 0; section < 6; ++section) {
    EXPECT_EQ(table.numberOfRows(section), rows[section]) << section;
    EXPECT_EQ(dataSource->headerHeight(section), heights[section]) << section;
  }
  // The table gets a size, is shown, reloaded and laid out before its cells are asked for. The
  // height of 3000 leaves ample room for the few rows.
  table.resize(360, 3000);
  table.show();
  table.reloadData();
  table.layoutRows();
  EXPECT_NE(dynamic_cast<ObjectPlayerCell*>(table.cellForRow({1, 0})), nullptr);
  EXPECT_NE(dynamic_cast<ObjectSoundtrackCell*>(table.cellForRow({2, 0})), nullptr);

  // LEAF has no spoken text, so there is no player or soundtrack section and the children move
  // from index 3 to index 1.
  dataSource->presentObject(PreviewObjects::add("LEAF", {}), false);
  EXPECT_EQ(table.numberOfRows(1), 0) << "no children: the section stays, inactive";
  EXPECT_EQ(dataSource->headerHeight(1), 0);
}

TEST_F(PreviewDataSourceTest, ParentsAreListedUpToThreeAndNotPastTheExclusiveSpot) {
  PreviewObjects::add("A", {{"ParentObjectId", "B"}});
  PreviewObjects::add("B", {{"ParentObjectId", "C"}});
  PreviewObjects::add("C", {{"ParentObjectId", "D"}});
  PreviewObjects::add("D", {});
  PreviewObjects::add("X", {{"ParentObjectId", "Y"}});
  PreviewObjects::add("Y", {{"ParentObjectId", "X"}});
  // An id of exactly 36 characters. With -TAIL appended as the parent's id, the lookup must still
  // find this object, so what follows the first 36 characters is dropped.
  const QString objectId(36, 'L');
  PreviewObjects::add(objectId, {});
  struct Case {
    QString parent;
    std::optional<QString> spotId;
    QStringList expected;
  };
  // A leads to B, C and D, but the list ends after three. X and Y are each other's parent, so the
  // walk has to stop at an id it has already listed or it would only end at the limit. With B as
  // the exclusive spot, B itself is still listed and C is not. A parent that cannot be found gives
  // an empty list.
  const Case cases[] = {
      {"A", std::nullopt, {"A", "B", "C"}},
      {"X", std::nullopt, {"X", "Y"}},
      {"A", "B", {"A", "B"}},
      {objectId + "-TAIL", std::nullopt, {objectId}},
      {"MISSING", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent.toStdString());
    // Set in every round, also to nothing, so that the spot of one case does not shorten the
    // parents of the next.
    MainPreviewManager::shared()->setExclusiveSpotInfo(
        c.spotId ? std::optional(spot(*c.spotId)) : std::nullopt);
    dataSource->presentObject(PreviewObjects::make("HERE", {{"ParentObjectId", c.parent}}), false);
    EXPECT_EQ(ids(SectionType::parentObject), c.expected);
  }
  // When the presented object is itself the exclusive spot, its parents are left out altogether,
  // although A exists and has parents of its own.
  MainPreviewManager::shared()->setExclusiveSpotInfo(spot("SPOT"));
  dataSource->presentObject(PreviewObjects::add("SPOT", {{"ParentObjectId", "A"}}), false);
  EXPECT_EQ(ids(SectionType::parentObject), QStringList());
}

// Ada moves the wing to another museum in her unpublished changes and signs out: a piece of the wing's room lists its
// parents as the server holds them to whoever is signed in then, nobody or Ben, and as she left them to Ada again.
TEST_F(PreviewDataSourceTest, AnotherAuthorsDraftLeadsTheParentsOfItsAuthorAlone) {
  PreviewObjects::addServer("ROOM", {{"ParentObjectId", "WING"}});
  PreviewObjects::addServer("WING", {{"ParentObjectId", "MUSEUM"}});
  PreviewObjects::addServer("MUSEUM", {});
  PreviewObjects::addServer("OTHER", {});
  const auto user = SettingsManager::shared()->userData();
  // Ada has to be signed in before the local change is made, since that is what makes the change
  // hers. Only WING gets a local version; the other objects exist as the server holds them.
  user->setUserId(QStringLiteral("ADA"));
  WorldLocalData::shared()->findOrCreateLocalObject("WING")->setTagValue("ParentObjectId", QStringLiteral("OTHER"));
  struct Signed {
    const char* who;
    std::optional<QString> userId;
    QStringList parents;
  };
  // The walk from PIECE goes to ROOM and WING for everyone and differs only in the third step,
  // MUSEUM or OTHER. Ada comes last to show that her change outlived the sign-ins in between and
  // was merely not applied for the others.
  for (const Signed& signedIn : {Signed{"nobody", std::nullopt, {"ROOM", "WING", "MUSEUM"}},
                                 Signed{"Ben", QStringLiteral("BEN"), {"ROOM", "WING", "MUSEUM"}},
                                 Signed{"Ada again", QStringLiteral("ADA"), {"ROOM", "WING", "OTHER"}}}) {
    SCOPED_TRACE(signedIn.who);
    user->setUserId(signedIn.userId);
    dataSource->presentObject(PreviewObjects::make("PIECE", {{"ParentObjectId", "ROOM"}}), false);
    EXPECT_EQ(ids(SectionType::parentObject), signedIn.parents);
  }
}

TEST_F(PreviewDataSourceTest, ChildrenAreSortedByTheirSortingText) {
  // Created out of order, so the expected list can only come from sorting: Aardvark, Mole, Zebra
  // gives C2, C4, C1. C3 belongs to another parent and stays out, and C4 shows that an object
  // known only from the server counts as a child too.
  PreviewObjects::add("C1", {{"ParentObjectId", "ROOM"}, {"Description", "Zebra"}});
  PreviewObjects::add("C2", {{"ParentObjectId", "ROOM"}, {"Description", "Aardvark"}});
  PreviewObjects::add("C3", {{"ParentObjectId", "ELSEWHERE"}, {"Description", "Bee"}});
  PreviewObjects::addServer("C4", {{"ParentObjectId", "ROOM"}, {"Description", "Mole"}});
  dataSource->presentObject(PreviewObjects::add("ROOM", {}), false);
  EXPECT_EQ(ids(SectionType::childrenObject), QStringList({"C2", "C4", "C1"}));
  EXPECT_TRUE(dataSource->mainChildrenSectionData()->isActive());
}

TEST_F(PreviewDataSourceTest, TheMainSpokenTextMatchesTheLanguage) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    QString language;
    std::optional<QString> expected;
  };
  // In the second case the current language is de and neither entry is German; the French one wins
  // because its IgnoreLang tag lets it match any language. In the last case nothing matches, and
  // the selection stays empty instead of falling back to the English text.
  const Case cases[] = {
      {"the first of the language", {speak("EN", "en", "T-EN"), speak("DE", "de", "T-DE")}, "de", "DE"},
      {"a text that ignores the language matches any",
       {speak("ANY", "fr", "T-EN", {{"IgnoreLang", "true"}}), speak("EN", "en", "T-EN2")}, "de", "ANY"},
      {"no text of the language", {speak("EN", "en", "T-EN")}, "it", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The language is set before the object is presented, so the choice is made with it already in
    // place.
    SettingsManager::shared()->setCurrentLanguageId(c.language);
    dataSource->presentObject(PreviewObjects::make(QString("OBJ-") + c.name, {}, c.entries), false);
    EXPECT_EQ(selected(), c.expected);
  }
}

TEST_F(PreviewDataSourceTest, PlayingStartsTheChainOfTheMainSpokenText) {
  // SUB names EN as its ParentSoundtrack, which puts it behind EN in the same chain. DE is a main
  // text of its own and must not appear among the player's ids.
  auto object = PreviewObjects::add("ROOM", {}, {speak("EN", "en", "T-EN"), speak("DE", "de", "T-DE"),
                                                 {"SUB", {{"MediaType", "speak"}, {"ParentSoundtrack", "EN"}}, "T-SUB"}});
  dataSource->presentObject(object, true);
  EXPECT_EQ(selected(), "EN");
  EXPECT_EQ(dataSource->mainPlayerSectionData()->ids(), QStringList({"EN", "SUB"}));
  EXPECT_EQ(audio->played, QStringList({"T-EN"}));
  // Reports the end of the running text. Only then may the next one of the chain start, which is
  // why the list held T-EN alone until here.
  audio->finish();
  EXPECT_EQ(audio->played, QStringList({"T-EN", "T-SUB"}));

  // The settings telling of a change that keeps the same text neither selects nor plays it again.
  SettingsManager::shared()->markChanged(false, false);
  // The notice of the settings is handled in the main queue; without the drain the check below
  // would pass before anything had happened.
  drainMainQueue();
  EXPECT_EQ(audio->played.size(), 2);
}

TEST_F(PreviewDataSourceTest, ATextInAnotherLanguageSwitchesTheGuide) {
  dataSource->presentObject(PreviewObjects::add("ROOM", {}, {speak("EN", "en", "T-EN"), speak("DE", "de", "T-DE")}),
                            false);
  // Presenting the object may already have stopped playback, so the count is compared with its
  // value at this point and not with zero.
  const int stops = audio->stops;
  dataSource->selectMainSpeak("DE", false);
  // The choice works backwards into the settings: picking a text in another language makes that
  // language the current one, and the chosen text must stay selected afterwards.
  EXPECT_EQ(SettingsManager::shared()->currentLanguageId(), "de");
  EXPECT_EQ(selected(), "DE");
  EXPECT_GT(audio->stops, stops);
}

TEST_F(PreviewDataSourceTest, TheTextModeHoldsTheTextsOfTheMainSpokenText) {
  // Replaces the common text from SetUp, so that each part can be recognised in the joined result.
  PreviewObjects::writeText("T-EN", "Hello.");
  PreviewObjects::writeText("T-SUB", "More.");
  dataSource->presentObject(
      PreviewObjects::add("ROOM", {}, {speak("EN", "en", "T-EN", {{"Description", "Welcome"}}),
                                       {"SUB", {{"MediaType", "speak"}, {"ParentSoundtrack", "EN"}}, "T-SUB"},
                                       {"SUB-DE", {{"MediaType", "speak"}, {"ParentSoundtrack", "EN"}, {"Language", "de"}},
                                        "T-DE"},
                                       {"GONE", {{"MediaType", "speak"}, {"ParentSoundtrack", "EN"}}, "T-GONE"}}),
      false);
  using Run = AttributedText::Run;
  using Attributes = AttributedText::Attributes;
  // The description of the main text forms a run of its own, and the bodies of EN and SUB are
  // joined into a second, each part closed by an empty line. SUB has no language and is taken in.
  // SUB-DE is left out because the current language is en, and GONE because its text cannot be
  // read.
  const std::vector<Run> expected{{"Welcome\n\n", Attributes::description},
                                  {"Hello.\n\nMore.\n\n", Attributes::text}};
  EXPECT_EQ(dataSource->previewDataModel()->currentSpeakAltText().runs(), expected);
}

// Changes of the presented object, of the playing filter and downloads of children rebuild the preview;
// someone listening must not notice.
TEST_F(PreviewDataSourceTest, ARebuildKeepsWhatIsBeingListenedTo) {
  auto object = PreviewObjects::add("ROOM", {}, {speak("EN", "en", "T-EN"),
                                                 {"SUB", {{"MediaType", "speak"}, {"ParentSoundtrack", "EN"}}, "T-SUB"}});
  dataSource->presentObject(object, true);
  // Keeps the section object itself, so the loop can check that a rebuild reuses it; an equal but
  // new section would not pass.
  const auto player = dataSource->mainPlayerSectionData();
  const int stops = audio->stops;
  // Five ways to trigger a rebuild: a change of the object, a change of the filter, the download
  // of a child, of the object itself and of a user group. The type is spelled out for each because
  // lambdas have different types and could not share one list.
  const auto rebuilds = {std::function<void()>([&] { object->markChanged(false, true); }),
                         std::function<void()>([&] { SettingsManager::shared()->playingFilter()->markChanged(false, true); }),
                         std::function<void()>([&] {
                           PreviewObjects::add("CHILD", {{"ParentObjectId", "ROOM"}});
                           dataSource->objectDownloaded("CHILD");
                         }),
                         std::function<void()>([&] { dataSource->objectDownloaded("ROOM"); }),
                         std::function<void()>([&] { dataSource->userGroupDownloaded("GROUP"); })};
  for (const auto& rebuild : rebuilds) {
    rebuild();
    // The rebuild may be waiting in the main queue, so each trigger is drained before its effects
    // are checked and before the next one follows.
    drainMainQueue();
    EXPECT_EQ(dataSource->mainPlayerSectionData(), player);
    EXPECT_EQ(selected(), "EN");
    EXPECT_EQ(player->ids(), QStringList({"EN", "SUB"}));
    EXPECT_EQ(dataSource->previewDataModel()->speakToPlayId(), "EN");
    EXPECT_EQ(audio->stops, stops);
  }
  // Proves that the rebuilds really took place: the child added on the way is now listed, although
  // the player did not change.
  EXPECT_EQ(ids(SectionType::childrenObject), QStringList({"CHILD"}));
  audio->finish();
  EXPECT_EQ(audio->played, QStringList({"T-EN", "T-SUB"})) << "the chain goes on after the rebuilds";
}

// During a download a hall's children arrive many at a time: what came in one turn of the event loop is taken in at
// once, into the children section alone, in the order a build of the whole page gives them; the other sections stay.
TEST_F(PreviewDataSourceTest, ChildrenArrivingTogetherChangeTheChildrenSectionOnceAndNothingElse) {
  // Pads the number to three digits, as in ROOM-007, so that sorting by text gives the same order
  // as sorting by number.
  const auto name = [](int index) { return QStringLiteral("ROOM-%1").arg(index, 3, 10, QLatin1Char('0')); };
  for (int index = 0; index < 300; ++index)
    PreviewObjects::addServer(name(index), {{"ParentObjectId", "HALL"}, {"Description", name((index * 7) % 400)}});
  const auto hall = PreviewObjects::add("HALL", {}, {speak("EN", "en", "T-EN"), speak("DE", "de", "T-DE")});
  dataSource->presentObject(hall, false);
  // Clears what the first build left in the queue, so the observers added below count only what
  // the later arrivals cause.
  drainMainQueue();
  const auto sections = dataSource->previewDataModel()->sections();
  const auto children = dataSource->mainChildrenSectionData();
  ASSERT_EQ(children->ids().size(), 300);
  const auto childChanges = std::make_shared<ChangeCount>();
  const auto pageChanges = std::make_shared<ChangeCount>();
  children->addObserver("Test", childChanges);
  dataSource->previewDataModel()->addObserver("Test", pageChanges);

  for (int index = 300; index < 400; ++index) {
    // The new children sort in between the old ones, not behind them: index 300 gets ROOM-100, as
    // 2100 % 400 is 100. Simply appending them would therefore give the wrong order.
    PreviewObjects::addServer(name(index), {{"ParentObjectId", "HALL"}, {"Description", name((index * 7) % 400)}});
    // Goes through the registered delegates, the way a download reports, and not straight to the
    // data source. The queue is not drained inside the loop, so a hundred reports are pending
    // together.
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.objectDownloaded(name(index)); });
  }
  drainMainQueue();
  EXPECT_EQ(childChanges->changes, 1);
  EXPECT_EQ(pageChanges->changes, 0);
  // Compares shared pointers, so it holds only if the very same section objects are still in place
  // and in the same order.
  EXPECT_EQ(dataSource->previewDataModel()->sections(), sections);
  // A second source builds the whole page from scratch and serves as the reference for the order
  // the first one reached by adding children.
  const auto rebuilt = PreviewDataSource::create(table);
  rebuilt->presentObject(hall, false);
  EXPECT_EQ(children->ids(), rebuilt->mainChildrenSectionData()->ids());
  EXPECT_EQ(children->ids().size(), 400);
}

TEST_F(PreviewDataSourceTest, DownloadReportsFromOtherThreadsReachTheTableOnTheMainThreadWhileItExists) {
  dataSource->presentObject(PreviewObjects::add("ROOM", {}), false);
  PreviewObjects::add("CHILD", {{"ParentObjectId", "ROOM"}});
  QThread* worker = QThread::create([this] { dataSource->objectDownloaded("CHILD"); });
  worker->start();
  // Waiting ensures that the report has been made before the checks go on, and that the thread has
  // ended before it is deleted.
  worker->wait();
  delete worker;
  // The report has come in, but the main queue has not run yet, so the sections must be unchanged.
  // A child showing up here would mean the worker thread had altered them itself.
  EXPECT_TRUE(ids(SectionType::childrenObject).isEmpty());
  drainMainQueue();
  EXPECT_EQ(ids(SectionType::childrenObject), QStringList({"CHILD"}));

  // The source is destroyed while its report may still be queued. The last drain then runs that
  // work, which must notice that its source is gone; the test passes by getting through it without
  // a crash.
  dataSource->userGroupDownloaded("GROUP");
  dataSource.reset();
  drainMainQueue();
}

}  // namespace preview_data_source_test
