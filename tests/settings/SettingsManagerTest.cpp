/*
 * Checks what SettingsManager keeps from one launch to the next, how it takes odd or damaged
 * stored data, and what it derives from rights and preferred languages. Stored data lies in two
 * places, the DefaultsStore and JSON files in the home's settings directory, and tests plant
 * content in either before loading. The fixture's relaunch stands for a new start: it drops the
 * shared instances and loads again, so only what was saved comes back. A LogCapture has to exist
 * before the load whose messages it is asked about.
 */
#include "settings/SettingsManager.h"

#include "core/AppUtilities.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/DeviceIdentity.h"
#include "platform/app/SharedInstance.h"
#include "settings/PlannedPlaceData.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace settings_manager_test {

namespace {

// These texts are searched for in the captured log, so they have to match the logged wording
// letter for letter, spelling included.
const QString playingFilterMessage = "Error: Could not restore plaing filter";
const QString userDataMessage = "Error: Could not restore user data";
const QString plannedPlacesMessage = "Error: Could not restore planned places";

// QJsonDocument takes an array or an object, so the two are told apart here. Any other value would
// become an empty object, "{}".
QByteArray compact(const QJsonValue& json) {
  return json.isArray() ? QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)
                        : QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
}

// The object is taken by value, so the caller's own stays as it was and can be used for further
// cases.
QJsonObject withValue(QJsonObject json, const QString& key, const QJsonValue& value) {
  json.insert(key, value);
  return json;
}

// The file of a filter that plays German, with one key replaced.
QByteArray storedFilterWith(const QString& key, const QJsonValue& value) {
  auto filter = FilterData::create();
  // German is the mark by which a test sees that the rest of the filter was read although one key
  // was damaged.
  filter->setLanguageEnabled("de", true);
  QJsonObject json;
  filter->encode(json, CodingContext::file());
  return compact(withValue(json, key, value));
}

// The file of a signed-in user allowed to edit in the museum, with one key replaced.
QByteArray storedUserWith(const QString& key, const QJsonValue& value) {
  auto user = UserServerData::create();
  user->setUserId("U-7");
  // The user id and this right play the same part for the user file: both must still be there
  // after one other key was damaged.
  user->setGroupRights({{"museum", UserData::RightData({"edit"})}});
  QJsonObject json;
  user->encode(json, CodingContext::file());
  return compact(withValue(json, key, value));
}

// Returned as an object and not as bytes, so that a test can damage a key or put the place into a
// list first.
QJsonObject storedPlace(const QString& description) {
  auto place = PlannedPlaceData::create();
  place->setDescription(description);
  QJsonObject json;
  place->encode(json, CodingContext::file());
  return json;
}

class SettingsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { resetInstances(); }
  void TearDown() override { resetInstances(); }

  // Clears memory only. The files in the temporary home stay, which is what lets a test load them
  // again.
  static void resetInstances() {
    SharedInstance<FileSystemManager>::reset();
    SharedInstance<DefaultsStore>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<SettingsManager>::reset();
  }
  // What a new launch sees: nothing in memory, only the home's files.
  static std::shared_ptr<SettingsManager> relaunch() {
    // Changes that were not saved are lost here, so a test that expects values back calls save
    // first.
    resetInstances();
    const auto settings = SettingsManager::shared();
    settings->load();
    return settings;
  }
  QString settingsFile(const QString& name) const { return home.filePath("settings/" + name + ".json"); }
  void writeSettingsFile(const QString& name, const QByteArray& content) const {
    // Called for its effect, as the result is dropped: opening a file for writing does not create
    // the settings directory, which has to be there already.
    FileSystemManager::shared();
    QFile file(settingsFile(name));
    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
    // when the helper returns, so its content is complete before the next load.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // As a member it is there before SetUp and goes after TearDown, so the shared instances are made
  // and dropped while the temporary home exists.
  TemporaryHome home;
};

TEST_F(SettingsManagerTest, FirstLaunchOnAnEmptyHomeTakesTheDefaultsAndReportsTheMissingFiles) {
  const LogCapture log;
  const auto settings = SettingsManager::shared();
  settings->load();

  EXPECT_FALSE(settings->isShowMyObjectsEnabled());
  EXPECT_TRUE(settings->isEditingEnabled());
  EXPECT_TRUE(settings->isAutoplayEnabled());
  EXPECT_TRUE(settings->isObjectCreationEnabled());
  EXPECT_FALSE(settings->isSilentModeEnabled());
  EXPECT_FALSE(settings->isSandboxModeEnabled());
  EXPECT_FALSE(settings->isVisuallyImpairedMode());
  EXPECT_FALSE(settings->isHearingImpairedMode());
  EXPECT_FALSE(settings->isDeveloperMode());
  EXPECT_FALSE(settings->confirmedLicenseVersion());
  EXPECT_FALSE(settings->lastShownObjectId());
  EXPECT_TRUE(settings->pendingFavObjectIds().empty());
  // With nothing stored, the presets hold one tag, the language, set to the current one.
  EXPECT_EQ(settings->recordingPresets()->tags(),
            (TaggableData::Tags{{TaggableData::languageKey, settings->currentLanguageId()}}));
  EXPECT_EQ(settings->deviceId(), DeviceIdentity::identifierForVendor());
  EXPECT_FALSE(settings->userData()->userId());
  EXPECT_TRUE(settings->plannedPlaces().empty());
  EXPECT_EQ(settings->playingFilter()->masterData(), settings->defaultPlayingFilter());
  // A missing file is reported with the same message as one that cannot be read.
  for (const auto& message : {playingFilterMessage, userDataMessage, plannedPlacesMessage}) {
    EXPECT_TRUE(log.contains(message)) << message.toStdString();
  }
}

TEST_F(SettingsManagerTest, EveryStoredValueSurvivesARestart) {
  auto settings = SettingsManager::shared();
  settings->load();
  const QString deviceId = settings->deviceId();
  settings->setCurrentLanguageId("fr");
  // Each switch is set to the opposite of its first-launch value, for example editing from true to
  // false. A switch that was not stored would come back as its default and fail the check.
  settings->setShowMyObjectsEnabled(true);
  settings->setEditingEnabled(false);
  settings->setAutoplayEnabled(false);
  settings->setObjectCreationEnabled(false);
  settings->setSilentModeEnabled(true);
  settings->setSandboxModeEnabled(true);
  settings->setVisuallyImpairedMode(true);
  settings->setHearingImpairedMode(true);
  settings->setDeveloperMode(true);
  settings->setConfirmedLicenseVersion("3");
  settings->setLastShownObjectId("OBJ-1");
  // The list without an argument belongs to whoever is signed in. Nobody is at this point, so "C"
  // goes to the list for no user, while "A" and "B" are set after the user id and go to "U-7".
  // Setting the user id earlier would mix up the two.
  settings->pendingFavObjectIds() = {{"C", true}};
  settings->recordingPresets()->setTagValue("ObjectClass", "person");
  WorldServerData::shared()->setGlobalTags({{"LicenseVersion", "3"}});
  settings->playingFilter()->setLanguageEnabled("fr", true);
  settings->userData()->setUserId("U-7");
  settings->userData()->setGeneralRights(UserData::RightData({"create"}));
  settings->pendingFavObjectIds() = {{"A", true}, {"B", false}};
  auto place = PlannedPlaceData::create();
  place->setDescription("Old town");
  settings->plannedPlaces().push_back(place);
  settings->save();

  settings = relaunch();

  EXPECT_EQ(settings->currentLanguageId(), "fr");
  EXPECT_TRUE(settings->isShowMyObjectsEnabled());
  EXPECT_FALSE(settings->isEditingEnabled());
  EXPECT_FALSE(settings->isAutoplayEnabled());
  EXPECT_FALSE(settings->isObjectCreationEnabled());
  EXPECT_TRUE(settings->isSilentModeEnabled());
  EXPECT_TRUE(settings->isSandboxModeEnabled());
  EXPECT_TRUE(settings->isVisuallyImpairedMode());
  EXPECT_TRUE(settings->isHearingImpairedMode());
  EXPECT_TRUE(settings->isDeveloperMode());
  EXPECT_EQ(settings->confirmedLicenseVersion(), "3");
  EXPECT_EQ(settings->lastShownObjectId(), "OBJ-1");
  EXPECT_EQ(settings->pendingFavObjectIds(), (std::map<QString, bool>{{"A", true}, {"B", false}}));
  EXPECT_EQ(settings->pendingFavObjectIds(std::nullopt), (std::map<QString, bool>{{"C", true}}))
      << "marked while nobody was signed in";
  EXPECT_EQ(settings->recordingPresets()->tagValue("ObjectClass"), "person");
  // The global tags live in WorldServerData, which the relaunch has emptied, so finding them shows
  // that loading the settings puts them back there.
  EXPECT_EQ(WorldServerData::shared()->globalTags(), (std::map<QString, QString>{{"LicenseVersion", "3"}}));
  EXPECT_EQ(settings->deviceId(), deviceId);
  EXPECT_EQ(settings->playingFilter()->languageEnableMap(), (std::map<QString, bool>{{"fr", true}}));
  // The restored filter has to hang under the default one again, since that is where its fixed
  // criteria come from.
  EXPECT_EQ(settings->playingFilter()->masterData(), settings->defaultPlayingFilter());
  EXPECT_EQ(settings->userData()->userId(), "U-7");
  EXPECT_TRUE(settings->userData()->generalRights().ids().contains("create"));
  ASSERT_EQ(settings->plannedPlaces().size(), 1U);
  EXPECT_EQ(settings->plannedPlaces().front()->description(), "Old town");
}

TEST_F(SettingsManagerTest, ClearedOptionalTextsAreRemovedFromTheStore) {
  auto settings = SettingsManager::shared();
  settings->setConfirmedLicenseVersion("3");
  settings->save();
  // The first save has put "3" into the store, so the second must remove the key. Merely skipping
  // an empty value would bring "3" back on the relaunch.
  settings->setConfirmedLicenseVersion(std::nullopt);
  settings->save();
  EXPECT_FALSE(relaunch()->confirmedLicenseVersion());
}

TEST_F(SettingsManagerTest, OddStoredValuesReadAsTheKeyTableSays) {
  const auto store = DefaultsStore::shared();
  // "B" stands in both lists, and the list of switched-off ids wins: the result is A on and B off.
  store->setValue("FavouriteOnIds", QStringList{"A", "B"});
  store->setValue("FavouriteOffIds", QStringList{"B"});
  store->setValue("RecordingPresets", QVariantMap{{"ObjectClass", "person"}});
  store->setValue("GlobalTags", "not a dictionary");
  // The text "no" must read as false. Neither the default, which is true, nor QVariant's own
  // conversion, which makes true of this text, would give that.
  store->setValue("IsEditingEnabled", "no");
  store->synchronize();
  // Put in memory so that loading has something to replace: the unusable stored value must leave
  // the tags empty and not keep this one.
  WorldServerData::shared()->setGlobalTags({{"Stale", "1"}});

  const auto settings = SettingsManager::shared();
  settings->load();

  EXPECT_EQ(settings->pendingFavObjectIds(), (std::map<QString, bool>{{"A", true}, {"B", false}}));
  // Stored presets are taken as they are; the language tag of a first launch is not added to them.
  EXPECT_EQ(settings->recordingPresets()->tags(), (TaggableData::Tags{{"ObjectClass", "person"}}));
  EXPECT_TRUE(WorldServerData::shared()->globalTags().empty());
  EXPECT_FALSE(settings->isEditingEnabled());
}

// Favourites an earlier version kept as one list for the device were marked by the user it kept them for.
TEST_F(SettingsManagerTest, AnEarlierDeviceWideFavouritesListBelongsToTheUserSignedInWithIt) {
  auto settings = SettingsManager::shared();
  // The user is saved first, so the relaunch finds both a signed-in user and lists that carry no
  // user. The lists must go to "U-7" and leave the list for no user empty.
  settings->userData()->setUserId("U-7");
  settings->save();
  const auto store = DefaultsStore::shared();
  store->setValue("FavouriteOnIds", QStringList{"A"});
  store->setValue("FavouriteOffIds", QStringList{"B"});
  store->synchronize();

  settings = relaunch();

  EXPECT_EQ(settings->pendingFavObjectIds(), (std::map<QString, bool>{{"A", true}, {"B", false}}));
  EXPECT_TRUE(settings->pendingFavObjectIds(std::nullopt).empty());
}

// A file that cannot be read is kept for inspection and the next save does not destroy it.
TEST_F(SettingsManagerTest, DamagedFilesAreSetAsideReportedAndKeptThroughTheNextSave) {
  struct Case {
    QString file;
    QByteArray content;
    QString message;
  };
  // In turn: text that is no JSON, a list where an object is needed, an object where a list is
  // needed, and a well-formed filter whose time is far too large a number. The last one shows that
  // a bad time costs the whole filter, not just its own key.
  const std::vector<Case> cases{
      {"PlayingFilter", "{ half a fil", playingFilterMessage},
      {"UserData", "[1, 2]", userDataMessage},
      {"PlannedPlaces", "{\"description\": \"not a list\"}", plannedPlacesMessage},
      {"PlayingFilter", storedFilterWith("minActivationTime", 1e308), playingFilterMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    writeSettingsFile(c.file, c.content);
    // Made anew for each case, after the file is written and before it is loaded, so a message
    // from an earlier case cannot satisfy the check.
    const LogCapture log;
    const auto settings = relaunch();
    EXPECT_TRUE(log.contains(c.message));
    EXPECT_EQ(settings->playingFilter()->masterData(), settings->defaultPlayingFilter());
    settings->save();
    // The first and the last case damage the same file in the same home, so the newer copy has to
    // replace the older one for the content to match.
    QFile damaged(settingsFile(c.file) + ".damaged");
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), c.content);
    // The save must write a new file under the usual name and leave the copy beside it alone.
    EXPECT_TRUE(QFile::exists(settingsFile(c.file)));
  }
}

// What could be read stays in use and is saved; the original stays beside it for whatever could not.
TEST_F(SettingsManagerTest, AFileReadInPartKeepsTheReadPartInUseAndACopyOfItsOriginal) {
  using Check = std::function<void(SettingsManager&)>;
  struct Case {
    const char* name;
    QString file;
    QByteArray content;
    Check readPart;
  };
  // Only the latitude has the wrong type, a text instead of a number, but the area is dropped as a
  // whole.
  const QJsonObject textLatitude{{"latitude", "47.1"}, {"longitude", 8.3}, {"radius", 100}};
  const Check germanPlays = [](SettingsManager& settings) {
    EXPECT_TRUE(settings.playingFilter()->isLanguageEnabled("de"));
  };
  const Check userStaysWithRights = [](SettingsManager& settings) {
    EXPECT_EQ(settings.userData()->userId(), "U-7");
    EXPECT_TRUE(settings.userData()->groupRights().at("museum").hasRight(AccessRight::edit));
  };
  // Each case damages one part of an otherwise good file. In the group case "museum" must keep its
  // right while "zoo", whose ids are a number and not a list, is lost; in the two place cases a
  // damaged entry goes, but a damaged area costs only the area.
  const std::vector<Case> cases{
      {"area with a text latitude", "PlayingFilter", storedFilterWith("locationArea", textLatitude), germanPlays},
      {"unknown language mode", "PlayingFilter", storedFilterWith("languageDefaultMode", "all"), germanPlays},
      {"one broken group entry", "UserData",
       storedUserWith("groupRights", QJsonObject{{"museum", QJsonObject{{"ids", QJsonArray{"edit"}}}},
                                                 {"zoo", QJsonObject{{"ids", 3}}}}),
       userStaysWithRights},
      {"rights of the wrong type", "UserData", storedUserWith("rights", "admin"), userStaysWithRights},
      {"avatar that is no picture", "UserData", storedUserWith("avatar", "bm90IGEgcGljdHVyZQ=="), userStaysWithRights},
      {"one place that is no place", "PlannedPlaces", compact(QJsonArray{storedPlace("Harbour"), 5}),
       [](SettingsManager& settings) {
         // A failed ASSERT leaves this function, which keeps front from being called on an empty
         // list.
         ASSERT_EQ(settings.plannedPlaces().size(), 1U);
         EXPECT_EQ(settings.plannedPlaces().front()->description(), "Harbour");
       }},
      {"a place with a damaged area", "PlannedPlaces",
       compact(QJsonArray{withValue(storedPlace("Harbour"), "locationArea", textLatitude)}),
       [](SettingsManager& settings) {
         ASSERT_EQ(settings.plannedPlaces().size(), 1U);
         EXPECT_FALSE(settings.plannedPlaces().front()->locationArea());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases use the same file, so the copy of the case before is removed; the copy checked
    // below can then only come from this one.
    QFile::remove(settingsFile(c.file) + ".damaged");
    writeSettingsFile(c.file, c.content);
    const LogCapture log;

    const auto settings = relaunch();

    c.readPart(*settings);
    // Just one such line may appear for each load, however the part was damaged.
    EXPECT_EQ(log.lines().filter("File " + c.file + ".json read in part (").size(), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(FileStore::read(settingsFile(c.file) + ".damaged"), c.content);
    settings->save();
    EXPECT_EQ(FileStore::read(settingsFile(c.file) + ".damaged"), c.content) << "the save keeps the copy";
    // This load reads the file that was just saved. Running the same check again shows that the
    // readable part was written out and not only held in memory.
    const auto saved = relaunch();
    c.readPart(*saved);
  }
}

// A FIFO would block the start for ever, and with it the save on quitting.
TEST_F(SettingsManagerTest, AnythingButARegularFileIsSetAsideInsteadOfRead) {
  const QStringList names{"PlayingFilter", "UserData", "PlannedPlaces"};
  // As in the fixture's write helper, the directory has to exist before mkfifo can put anything
  // into it.
  FileSystemManager::shared();
  // Opening a FIFO to read waits until someone opens it to write, and nobody does here. The load
  // therefore has to look at the kind of file before it opens one.
  for (const QString& name : names)
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsFile(name)).constData(), 0600), 0);
  const LogCapture log;

  const auto settings = relaunch();
  settings->save();

  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(log.contains("Damaged file " + name + ".json (not a regular file) kept as " + name + ".json.damaged"));
    // True only for a regular file, so the FIFO must have been moved away and not written into.
    EXPECT_TRUE(QFileInfo(settingsFile(name)).isFile()) << "the save wrote the file anew";
  }
}

TEST_F(SettingsManagerTest, OneDamagedPlannedPlaceCostsOnlyItself) {
  QJsonObject good;
  auto place = PlannedPlaceData::create();
  place->setDescription("Harbour");
  place->encode(good, CodingContext::file());
  // The second entry is an object like a real place, but its name is a number, which decoding
  // refuses. The first entry must survive it, while the whole original list is kept beside the
  // file.
  const QByteArray content = QJsonDocument(QJsonArray{good, QJsonObject{{"description", 5}}}).toJson();
  writeSettingsFile("PlannedPlaces", content);
  const LogCapture log;

  const auto settings = relaunch();

  ASSERT_EQ(settings->plannedPlaces().size(), 1U);
  EXPECT_EQ(settings->plannedPlaces().front()->description(), "Harbour");
  EXPECT_TRUE(log.contains(plannedPlacesMessage));
  EXPECT_TRUE(QFile::exists(settingsFile("PlannedPlaces") + ".damaged"));
}

TEST_F(SettingsManagerTest, LanguagesFollowThePreferredLanguageTags) {
  // The expected codes need only match at the start, and one more may be named that must come
  // somewhere in the list; an empty one is not checked.
  struct Case {
    QStringList tags;
    std::vector<std::pair<QString, QString>> languages;
    QString current;
    QStringList codesStart;
    QString laterCode;
  };
  const QString independent = independentLanguageId();
  // In the first case "de-AT" and "de-DE" share one entry, which keeps the first tag, and the
  // independent language comes last with no code. The first language becomes the current one. Tags
  // such as "C" and "-" count as none, which leaves the independent entry alone and "en" as
  // current.
  const std::vector<Case> cases{
      {{"de-AT", "de-DE", "en-GB"}, {{"de", "de-AT"}, {"en", "en-GB"}, {independent, ""}}, "de", {"de", "en", "fr"},
       "no"},
      {{"ja"}, {{"ja", "ja"}, {independent, ""}}, "ja", {"ja", "zh"}, {}},
      {{}, {{independent, ""}}, "en", {}, {}},
      {{"C", "-"}, {{independent, ""}}, "en", {}, {}},
  };
  const auto settings = SettingsManager::shared();
  // The cases share one manager, so setting new tags must replace the languages of the case
  // before, for example "de" by "ja" as the current one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags.join(",").toStdString());
    settings->setPreferredLanguageTags(c.tags);
    std::vector<std::pair<QString, QString>> languages;
    for (const auto& language : settings->languages()) languages.emplace_back(language.id, language.languageCode);
    EXPECT_EQ(languages, c.languages);
    EXPECT_EQ(settings->currentLanguageId(), c.current);
    const QStringList& codes = settings->alphabetCompatibleLanguageCodes();
    EXPECT_EQ(codes.mid(0, c.codesStart.size()), c.codesStart);
    // A set drops repeated codes, so equal sizes mean that no code is listed twice.
    EXPECT_EQ(codes.size(), QSet<QString>(codes.begin(), codes.end()).size());
    if (!c.laterCode.isEmpty()) {
      EXPECT_TRUE(codes.contains(c.laterCode));
    }
    EXPECT_TRUE(settings->allPreferredLanguageIds().contains(independent));
  }
}

TEST_F(SettingsManagerTest, LanguageNamesFallBackToUnknownAndIndependent) {
  const SettingsManager::LanguageInfo unknown{"xx", "xx"};
  const SettingsManager::LanguageInfo independent{independentLanguageId(), ""};
  const SettingsManager::LanguageInfo german{"de", "de-DE"};
  // Expected names are built from the localized texts, so the check holds in whichever language
  // the tests run.
  EXPECT_EQ(unknown.displayName(), "-- " + localizedString("unknown", "Localizable") + " --");
  EXPECT_EQ(independent.displayName(), localizedString("independentLanguage", "Filter"));
  EXPECT_FALSE(german.displayName().isEmpty());
  EXPECT_TRUE(german.displayName().front().isUpper());
  EXPECT_EQ(german.flagAndName(), languageFlagEmoji("de") + " " + german.displayName());
}

TEST_F(SettingsManagerTest, DeveloperModeNeedsTheSwitchAndTheRight) {
  struct Case {
    bool switchOn;
    QSet<QString> rights;
    bool inForce;
  };
  // The switch and the right are both needed: neither the switch without rights nor the right with
  // the switch off is enough. "superAdmin" includes the right, "admin" does not.
  const std::vector<Case> cases{
      {true, {"developer"}, true}, {true, {"superAdmin"}, true}, {true, {"admin"}, false},
      {true, {}, false},           {false, {"developer"}, false},
  };
  const auto settings = SettingsManager::shared();
  for (const auto& c : cases) {
    settings->setDeveloperMode(c.switchOn);
    settings->userData()->setGeneralRights(UserData::RightData(c.rights));
    EXPECT_EQ(settings->isDeveloperModeInForce(), c.inForce)
        << c.switchOn << " " << c.rights.values().join(",").toStdString();
  }
}

TEST_F(SettingsManagerTest, PlayingFilterAndPresetsAcceptOnlyTheirOwnKinds) {
  const auto settings = SettingsManager::shared();
  using Kind = FilterData::FilterType;
  for (const auto kind : {Kind::language, Kind::contentFlags, Kind::groups}) {
    EXPECT_TRUE(settings->playingFilter()->supportsFilterType(kind));
  }
  for (const auto kind : {Kind::enabledOnlyFlag, Kind::location, Kind::search, Kind::targetType}) {
    EXPECT_FALSE(settings->playingFilter()->supportsFilterType(kind));
  }
  // Two kinds that the playing filter refuses, the enabled-only flag and the target type, are set
  // on the default filter instead. As that one is the playing filter's master, they are kept apart
  // from what can be changed there.
  const auto filter = settings->defaultPlayingFilter();
  EXPECT_TRUE(filter->enabledOnly());
  EXPECT_EQ(filter->targetTypes(), QSet<QString>{"ios"});
  EXPECT_EQ(filter->groupDefaultMode(), FilterData::GroupDefaultMode::anyPublic);
  for (const QString key : {"Language", "UserGroupId", "ObjectClass", "ParentObjectId"}) {
    EXPECT_TRUE(settings->recordingPresets()->supportsTag(key));
  }
  EXPECT_FALSE(settings->recordingPresets()->supportsTag("ActivationObjectId"));
}

}  // namespace

namespace {

// The unnamed namespaces within the enclosing namespace of one source file are one and the same,
// so the fixture defined further up can be used here.
TEST_F(SettingsManagerTest, CreationRightsDecideWhetherAndWhereNewObjectsGo) {
  struct Case {
    const char* name;
    bool switchOn;
    QSet<QString> generalRights;
    std::map<QString, UserData::RightData> groupRights;
    std::optional<QString> presetGroup;
    bool allowed;
    std::optional<QString> defaultGroup;
  };
  using Rights = UserData::RightData;
  // Whether creation is allowed and where objects go are separate answers: with the switch off it
  // is not allowed, yet the group is still "G1". A preset group is taken only if the user may
  // create there: "G2" wins over "G1" when both allow it, but a read-only "G1" or an unknown "G9"
  // gives way to "G2". A general right allows creation without any group.
  const std::vector<Case> cases{
      {"admin in one group", true, {}, {{"G1", Rights({"read"})}, {"G2", Rights({"admin"})}}, {}, true, "G2"},
      {"switch off beats admin", false, {"admin"}, {{"G1", Rights({"admin"})}}, {}, false, "G1"},
      {"preset group where creation is allowed", true, {}, {{"G1", Rights({"create"})}, {"G2", Rights({"admin"})}},
       "G2", true, "G2"},
      {"preset group without the right is ignored", true, {}, {{"G1", Rights({"read"})}, {"G2", Rights({"create"})}},
       "G1", true, "G2"},
      {"preset group the user does not belong to", true, {}, {{"G2", Rights({"create"})}}, "G9", true, "G2"},
      {"general right without groups", true, {"create"}, {}, {}, true, std::nullopt},
      {"no right at all", true, {}, {{"G1", Rights({"read"})}}, {}, false, std::nullopt},
  };
  const auto settings = SettingsManager::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setObjectCreationEnabled(c.switchOn);
    settings->userData()->setGeneralRights(Rights(c.generalRights));
    settings->userData()->setGroupRights(c.groupRights);
    // An empty value clears the preset, which is needed because the cases share one manager and
    // the preset of the case before would otherwise stay.
    settings->recordingPresets()->setTagValue("UserGroupId", c.presetGroup);
    EXPECT_EQ(settings->isObjectCreationAllowed(), c.allowed);
    EXPECT_EQ(settings->defaultGroupIdForNewObjects(), c.defaultGroup);
  }
}

}  // namespace

namespace {

TEST_F(SettingsManagerTest, ResettingServerDataForgetsTheUserAndTheServerButKeepsThePreferences) {
  const auto settings = SettingsManager::shared();
  // Sets some of each kind: first three preferences that must stay, then the user, its revision,
  // the global tags and the last shown object, which belong to the server and must go.
  settings->setSilentModeEnabled(true);
  settings->playingFilter()->setLanguageEnabled("fr", true);
  settings->recordingPresets()->setTagValue("ObjectClass", "person");
  settings->userData()->setUserId("U-7");
  settings->userData()->setServerRevision(12);
  WorldServerData::shared()->setGlobalTags({{"LicenseVersion", "3"}});
  settings->setLastShownObjectId("OBJ-1");

  settings->resetServerData();

  EXPECT_FALSE(settings->userData()->userId());
  EXPECT_FALSE(settings->lastShownObjectId()) << "the next start would wait for it on the new server";
  // Back to 0 and not left at 12, since the revision counts the state of the server that is being
  // forgotten.
  EXPECT_EQ(settings->userData()->serverRevision(), 0);
  EXPECT_TRUE(WorldServerData::shared()->globalTags().empty());
  EXPECT_TRUE(settings->isSilentModeEnabled());
  EXPECT_TRUE(settings->playingFilter()->isLanguageEnabled("fr"));
  EXPECT_EQ(settings->recordingPresets()->tagValue("ObjectClass"), "person");
}

}  // namespace

}  // namespace settings_manager_test
