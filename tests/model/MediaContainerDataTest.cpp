/*
 * Exercises the media entry table of a container: selecting, adding, replacing and removing
 * entries, their languages, rating and rights, the JSON form and playback. The table maps a media
 * id to an entry or to a null removal marker, and many tests mix both to show that a marker
 * occupies its id but is never handed out as an entry. Tests about files build an owner object,
 * because files no longer used go only when that owner is saved. Playback tests swap the shared
 * audio manager for a recorder and reset the shared instances afterwards.
 */
#include "model/MediaContainerData.h"

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/RecordingObserver.h"
#include "model/FilterData.h"
#include "model/RatedMediaEntry.h"
#include "model/TestMediaContainer.h"
#include "model/TestObjectData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <vector>

namespace media_container_data_test {

namespace {

using MediaType = MediaEntryData::MediaType;
using Tags = TaggableData::Tags;
using Ids = std::set<QString>;

const QString type = MediaEntryData::mediaTypeKey;
const QString parentKey = MediaEntryData::parentSoundtrackKey;
const QString language = TaggableData::languageKey;

// The text file id comes before the file id: entry("a", {}, "T1", "F1") has the text T1 and the
// recording or picture F1.
std::shared_ptr<MediaEntryData> entry(const QString& mediaId, const Tags& tags = {},
                                      std::optional<QString> textFileId = {}, std::optional<QString> fileId = {}) {
  auto item = MediaEntryData::create(mediaId, std::move(textFileId), std::move(fileId));
  for (const auto& [key, value] : tags) item->setTagValue(key, value);
  return item;
}

QJsonObject fixture(const QString& name) {
  QFile file(fixturePath(QStringLiteral("model/MediaContainerData/")) + name);
  // An ASSERT cannot be used in a function that returns a value, so a file that does not open is
  // recorded as a failure and the function goes on with an empty object.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// The keys of the table, and those of them that hold a removal marker.
std::pair<Ids, Ids> keysAndMarkers(const MediaContainerData& container) {
  Ids keys;
  Ids markers;
  for (const auto& [mediaId, item] : container.mediaEntryTable()) {
    keys.insert(mediaId);
    if (!item) markers.insert(mediaId);
  }
  return {keys, markers};
}

QString touch(const std::optional<QString>& path) {
  // The check of the optional comes first, so a missing path fails the test without being
  // dereferenced, and the caller then gets an empty string.
  EXPECT_TRUE(path && FileStore::writeAtomically(*path, "content"));
  return path.value_or(QString());
}

}  // namespace

TEST(MediaContainerDataTest, ANewContainerIsEmptyAndKnowsTheSevenKindPriorities) {
  const auto container = MediaContainerData::create();
  EXPECT_TRUE(container->mediaEntryTable().empty());
  const std::map<MediaType, int> priorities{{MediaType::avatar, 0}, {MediaType::textDoc, 1},    {MediaType::speak, 2},
                                            {MediaType::plan, 3},   {MediaType::relatedObj, 4}, {MediaType::webLink, 5},
                                            {MediaType::icon, 6}};
  EXPECT_EQ(container->madiaTypePriorMap(), priorities);
  for (const auto& [kind, priority] : priorities) EXPECT_TRUE(container->mediaEntries(kind, false).empty());
  EXPECT_TRUE(container->mediaEntries(std::nullopt, false).empty());
}

TEST(MediaContainerDataTest, SelectsEntriesByKindWithoutMarkers) {
  const auto container = TestMediaContainer::create();
  container->addMediaEntry(entry("plain"));
  container->addMediaEntry(entry("video", {{type, "video"}}));
  container->addMediaEntry(entry("avatar", {{type, "avatar"}}));
  container->addMediaEntry(entry("child", {{parentKey, "plain"}}));
  container->addMediaEntry(entry("avatarChild", {{type, "avatar"}, {parentKey, "plain"}}));
  container->addMarker("marker");

  struct Case {
    std::optional<MediaType> kind;
    bool excludeSoundtracks;
    Ids expected;
  };
  // An entry without a type tag counts as speak, and so does one tagged video. A parent tag makes
  // an entry a soundtrack, whatever its type, so excluding soundtracks drops "child" and
  // "avatarChild". No kind selects every kind, and the marker turns up in no result.
  const std::vector<Case> cases{
      {MediaType::speak, false, {"plain", "video", "child"}},
      {MediaType::speak, true, {"plain", "video"}},
      {MediaType::avatar, false, {"avatar", "avatarChild"}},
      {MediaType::avatar, true, {"avatar"}},
      {MediaType::icon, false, {}},
      {std::nullopt, false, {"plain", "video", "avatar", "child", "avatarChild"}},
      {std::nullopt, true, {"plain", "video", "avatar"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind ? MediaEntryData::rawValue(*c.kind).toStdString() : "every kind");
    EXPECT_EQ(container->mediaEntries(c.kind, c.excludeSoundtracks), c.expected);
  }
}

TEST(MediaContainerDataTest, NamesAndFindsEntriesByMediaIdButNeverAMarker) {
  const auto container = TestMediaContainer::create();
  const auto stored = entry("a");
  container->addMediaEntry(stored);
  container->addMarker("m");

  EXPECT_EQ(container->mediaEntry("a"), stored);
  EXPECT_EQ(container->mediaEntry("m"), nullptr);
  EXPECT_EQ(container->mediaEntry("x"), nullptr);
  EXPECT_EQ(stored->parent(), container);

  EXPECT_EQ(container->childPathComponents(*stored), "a");
  // The id alone is not enough: a fresh entry that merely shares the id "a" does not belong to the
  // container and gets no path from it.
  EXPECT_EQ(container->childPathComponents(*entry("a")), std::nullopt);
  EXPECT_EQ(stored->path(*container), QStringList{"a"});
  // Resolving is the way back from the path above: {"a"} leads to the very entry that reported it,
  // while a marker's id resolves to null.
  EXPECT_EQ(container->resolve({"a"}), stored);
  EXPECT_EQ(container->resolve({"m"}), nullptr);
}

// The files the new entry does not use go once the owner's file no longer names them.
TEST(MediaContainerDataTest, AddingUnderATakenIdReplacesTheEntryAndKeepsOnlyTheFilesStillUsed) {
  struct Case {
    const char* name;
    std::optional<QString> newFileId;
    std::optional<QString> newTextFileId;
    bool recordingKept;
    bool textKept;
  };
  // Each case replaces an entry that uses the text T1 and the recording F1. With F2 and T1 as the
  // new ids, for instance, F1 is no longer used and goes on saving, while T1 stays because the
  // replacement still names it.
  const std::vector<Case> cases{
      {"same ids", "F1", "T1", true, true},
      {"new recording", "F2", "T1", false, true},
      {"new text", "F1", "T2", true, false},
      {"no files", std::nullopt, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto owner = TestObjectData::create();
    const auto container = owner->mediaContainer();
    const auto old = entry("a", {}, "T1", "F1");
    container->addMediaEntry(old);
    // Both files exist before the replacement, so a file missing later was deleted by the
    // container or its owner.
    const QString recording = touch(AudioDataManager::recordingFileUrl("F1"));
    const QString text = touch(MediaEntryData::textFileURL("T1"));

    // The observers join only after the old entry was added, since the journals below are to show
    // the replacement alone.
    const auto containerObserver = std::make_shared<RecordingObserver>();
    const auto ownerObserver = std::make_shared<RecordingObserver>();
    container->addObserver("test", containerObserver);
    owner->addObserver("test", ownerObserver);
    const auto replacement = entry("a", {}, c.newTextFileId, c.newFileId);
    container->addMediaEntry(replacement);
    drainMainQueue();

    EXPECT_EQ(container->mediaEntry("a"), replacement);
    EXPECT_EQ(replacement->parent(), container);
    EXPECT_EQ(old->parent(), nullptr);
    // Replacing by itself deletes nothing, not even in the case where neither file is used any
    // more.
    EXPECT_TRUE(QFileInfo::exists(recording) && QFileInfo::exists(text));
    ASSERT_TRUE(owner->saveToFile());
    EXPECT_EQ(QFileInfo::exists(recording), c.recordingKept);
    EXPECT_EQ(QFileInfo::exists(text), c.textKept);
    // Replacing is one change to the outside, not a removal followed by an addition: each observer
    // is called once. The flag is false at the container, where the change happened, and true at
    // its owner, which it reached from below.
    EXPECT_EQ(containerObserver->calls(), (RecordingObserver::Journal{{"test", false}}));
    EXPECT_EQ(ownerObserver->calls(), (RecordingObserver::Journal{{"test", true}}));
    // The next case uses F1 and T1 again, so whatever this one kept has to go.
    FileStore::remove(recording);
    FileStore::remove(text);
  }
}

TEST(MediaContainerDataTest, RemovingDeletesTheEntrysFilesAndAnswersWhetherTheIdWasThere) {
  const auto owner = TestObjectData::create();
  // The cast is unchecked and relies on TestObjectData building its media container as a
  // TestMediaContainer.
  const auto container = std::static_pointer_cast<TestMediaContainer>(owner->mediaContainer());
  const auto removed = entry("a", {{type, "avatar"}}, "T1", "F1");
  container->addMediaEntry(removed);
  container->addMarker("m");
  // The type avatar makes F1 a picture instead of a recording, so its file has to be created under
  // the picture path for the removal to find it.
  const QString picture = touch(MediaEntryData::avatarImageFileURL("F1"));
  const QString text = touch(MediaEntryData::textFileURL("T1"));
  // A running expectation: each successful removal below advances it with ++changes, so the
  // container's counter must rise by exactly one per removal and stay put for a refused one.
  auto changes = container->changeCounter();

  EXPECT_TRUE(container->removeMediaEntry("a"));
  EXPECT_TRUE(QFileInfo::exists(picture)) << "until the owner's file no longer names it";
  ASSERT_TRUE(owner->saveToFile());
  EXPECT_FALSE(QFileInfo::exists(picture));
  EXPECT_FALSE(QFileInfo::exists(text));
  EXPECT_EQ(removed->parent(), nullptr);
  EXPECT_EQ(container->changeCounter(), ++changes);

  // A marker's id is a key like any other here: removing it succeeds, counts as a change and
  // leaves no new marker behind.
  EXPECT_TRUE(container->removeMediaEntry("m"));
  EXPECT_EQ(container->changeCounter(), ++changes);
  EXPECT_TRUE(container->mediaEntryTable().empty());

  // The marker went in the step before, so its id is now as unknown as "x".
  EXPECT_FALSE(container->removeMediaEntry("m"));
  EXPECT_FALSE(container->removeMediaEntry("x"));
  EXPECT_EQ(container->changeCounter(), changes);
}

TEST(MediaContainerDataTest, AnEntrysLanguageIsItsParentSoundtracksUnlessThatOneIsIndependent) {
  const auto container = TestMediaContainer::create();
  container->addMediaEntry(entry("de", {{language, "de"}}));
  container->addMediaEntry(entry("independent", {{language, "independent"}}));
  container->addMediaEntry(entry("silent"));
  container->addMarker("marker");

  struct Case {
    Tags tags;
    std::optional<QString> expected;
  };
  // A child tagged "en" under the parent "de" is answered as "de": the parent's language wins. The
  // child's own tag counts only when the parent is independent, has no language, or is not held as
  // an entry. With a marker as parent and no own tag there is no language at all.
  const std::vector<Case> cases{
      {{{parentKey, "de"}, {language, "en"}}, "de"},
      {{{parentKey, "de"}}, "de"},
      {{{parentKey, "independent"}, {language, "en"}}, "en"},
      {{{parentKey, "silent"}, {language, "en"}}, "en"},
      {{{parentKey, "missing"}, {language, "en"}}, "en"},
      {{{parentKey, "marker"}}, std::nullopt},
      {{{language, "independent"}}, "independent"},
  };
  for (const auto& c : cases) {
    // Adding under the same id replaces the child of the previous case, so no tags carry over.
    container->addMediaEntry(entry("child", c.tags));
    EXPECT_EQ(container->entryLanguage("child"), c.expected) << c.expected.value_or("none").toStdString();
  }
  EXPECT_EQ(container->entryLanguage("marker"), std::nullopt);
  EXPECT_EQ(container->entryLanguage("missing"), std::nullopt);
}

TEST(MediaContainerDataTest, CollectsRealLanguagesAndTheIgnoreFlagOfThoseThatHaveOne) {
  const auto container = TestMediaContainer::create();
  container->addMediaEntry(entry("de", {{language, "de"}}));
  container->addMediaEntry(entry("enIgnoring", {{language, "en"}, {TaggableData::ignoreLangKey, "true"}}));
  container->addMediaEntry(entry("independent", {{language, "independent"}, {TaggableData::ignoreLangKey, "true"}}));
  container->addMediaEntry(entry("none", {{TaggableData::ignoreLangKey, "true"}}));
  container->addMediaEntry(entry("frChildOfDe", {{parentKey, "de"}, {language, "fr"}}));
  container->addMediaEntry(entry("itPicture", {{type, "avatar"}, {language, "it"}}));

  struct Case {
    std::optional<MediaType> kind;
    bool excludeSoundtracks;
    std::set<std::optional<QString>> languages;
    bool ignoresLanguage;
  };
  // "fr" is missing because that child takes "de" from its parent. "independent" is no real
  // language, so neither it nor its ignore flag counts, and the flag of the entry without a
  // language is passed over too. In the first case the flag is therefore true through "enIgnoring"
  // alone. Among the avatars only "it" is found, and nothing there ignores the language.
  const std::vector<Case> cases{
      {std::nullopt, false, {"de", "en", "it"}, true},
      {MediaType::avatar, false, {"it"}, false},
  };
  for (const auto& c : cases) {
    // The set is not empty at the start, and the value put in here must still be there at the end:
    // collecting adds to the caller's set and does not replace it.
    std::set<std::optional<QString>> languages{std::nullopt};
    bool ignoresLanguage = false;
    container->collectLanguages(c.kind, c.excludeSoundtracks, languages, ignoresLanguage);
    auto expected = c.languages;
    expected.insert(std::nullopt);
    EXPECT_EQ(languages, expected);
    EXPECT_EQ(ignoresLanguage, c.ignoresLanguage);
  }
}

TEST(MediaContainerDataTest, RatesItselfByItsBestPositiveEntry) {
  struct Case {
    const char* name;
    std::vector<FilterConformity> ratings;
    FilterConformity expected;
  };
  // Only ratings above zero take part, so 0.0, unrated and -1.0 together still give no match. Of
  // {0.4, 3} and {0.8, 1} the second wins: the first number decides, even though the other one is
  // smaller.
  const std::vector<Case> cases{
      {"no entries", {}, FilterConformity::noMatch},
      {"no positive entry", {{0.0, 3}, FilterConformity::unrated, {-1.0, 2}}, FilterConformity::noMatch},
      {"the best one", {{0.4, 3}, {0.8, 1}, FilterConformity::unrated}, {0.8, 1}},
  };
  const auto filter = FilterData::create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto container = TestMediaContainer::create();
    // Every case holds a marker, so rating has to step over a null entry, also when there is
    // nothing else in the table.
    container->addMarker("marker");
    // The index serves as media id, which keeps the ids distinct; equal ids would replace one
    // another and lose ratings.
    for (size_t i = 0; i < c.ratings.size(); ++i)
      container->addMediaEntry(RatedMediaEntry::create(QString::number(i), c.ratings[i]));
    EXPECT_EQ(container->filterConformity(*filter), c.expected);
  }
}

TEST(MediaContainerDataTest, HasTheRightsOfItsOwnerAndNoneWithoutOne) {
  // The smallest parent that can answer for rights: a node of the hierarchy that also offers the
  // current user's rights.
  class Owner : public HierarchicalObject, public CurrentUserRightsProtocol {
   public:
    std::shared_ptr<const AccessRightsProtocol> currentUserRights() const override { return rights; }
    std::shared_ptr<const AccessRightsProtocol> rights = std::make_shared<NoRights>();
  };
  const auto container = MediaContainerData::create();
  const auto rights = container->currentUserRights();
  // Without an owner the container still answers with an object, one that denies editing, so the
  // caller gets a refusal instead of a null pointer.
  ASSERT_NE(rights, nullptr);
  EXPECT_FALSE(rights->hasRight(AccessRight::edit));

  const auto owner = std::make_shared<Owner>();
  container->setParent(owner);
  // This compares pointers. The owner's rights grant as little as those before, so only the
  // identity of the object shows that the answer now comes from the owner.
  EXPECT_EQ(container->currentUserRights(), owner->rights);
}

TEST(MediaContainerDataTest, WritesItsEntriesAndMarkersIntoTheOwnersObjectAndReadsThemBack) {
  const auto container = TestMediaContainer::create();
  container->addMediaEntry(entry("speak", {{language, "de"}}, "T1", "F1"));
  container->addMediaEntry(entry("avatar", {{type, "avatar"}}, std::nullopt, "P1"));
  container->addMediaEntry(entry("child", {{parentKey, "speak"}}, "T2"));
  container->addMarker("gone");

  // The object already holds a key of its owner. Encoding must add its own key beside it and leave
  // the present one alone.
  QJsonObject json{{"objectId", "OBJ"}};
  container->encode(json, CodingContext::file());
  // QJsonObject returns its keys sorted, which fixes the order expected here and below whatever
  // the order of insertion.
  EXPECT_EQ(json.keys(), (QStringList{"mediaEntries", "objectId"}));
  const QJsonObject entries = json.value("mediaEntries").toObject();
  EXPECT_EQ(entries.keys(), (QStringList{"avatar", "child", "gone", "speak"}));
  // A marker is written as JSON null. Leaving it out would lose the removal when the file is read
  // back.
  EXPECT_TRUE(entries.value("gone").isNull());

  const auto read = TestMediaContainer::create();
  read->decode(json, CodingContext::file());
  EXPECT_TRUE(*read == *container);
  EXPECT_EQ(keysAndMarkers(*read), keysAndMarkers(*container));
  EXPECT_EQ(read->mediaEntry("speak")->fileId(), "F1");
  EXPECT_EQ(read->mediaEntry("child")->parent(), read);
  // Reading fills the table without counting as a change, although adding the same entries one by
  // one would be one.
  EXPECT_EQ(read->changeCounter(), 0);
}

TEST(MediaContainerDataTest, ReadsTheLegacyFormsAndDropsEntriesUnderAnotherKey) {
  struct Case {
    const char* file;
    // Null when the file's top level is already the object to decode; otherwise the key under
    // which that object lies.
    const char* nestedKey;
    Ids keys;
    Ids markers;
  };
  const std::vector<Case> cases{
      {"soundtracks.json", nullptr, {"S1", "S2", "GONE"}, {"GONE"}},
      {"recordings.json", "recordings", {"R1", "GONE"}, {"GONE"}},
      {"misfiled-entries.json", nullptr, {"c"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QJsonObject json = fixture(c.file);
    if (c.nestedKey) json = json.value(c.nestedKey).toObject();
    const auto container = TestMediaContainer::create();
    container->decode(json, CodingContext::file());
    EXPECT_EQ(keysAndMarkers(*container), std::make_pair(c.keys, c.markers));
    for (const auto& mediaId : c.keys) {
      // A marker's id yields no entry, so "GONE" is passed over here and only real entries are
      // checked for their parent.
      if (const auto item = container->mediaEntry(mediaId)) {
        EXPECT_EQ(item->parent(), container);
      }
    }

    // The old forms are only read. Whatever key the entries came from, they are written back under
    // "mediaEntries" alone.
    QJsonObject written;
    container->encode(written, CodingContext::file());
    EXPECT_EQ(written.keys(), QStringList{"mediaEntries"});
  }
}

TEST(MediaContainerDataTest, FallsBackToTheLegacyKeyAndOnFailureStaysAsItWas) {
  // The two entries differ only in their ids and in the tags, and the lack of tags is what makes
  // the second one undecodable.
  const QByteArray goodEntry = R"({"mediaId": "b", "creationTime": null, "tags": {}})";
  const QByteArray badEntry = R"({"mediaId": "a", "creationTime": null})";
  struct Case {
    const char* name;
    QByteArray json;
    // No value means that decoding succeeds. An empty list means a failure at the top level, where
    // there is no key to name; otherwise the list leads to the entry that failed.
    std::optional<QStringList> failurePath;
  };
  // In the third case "mediaEntries" holds a good entry "b" beside the bad "a", yet nothing of it
  // is taken over: one bad entry sends the decoder to "soundtracks", and the failure found there
  // is the one reported.
  const std::vector<Case> cases{
      {"an undecodable entry turns to the legacy key",
       R"({"mediaEntries": {"a": )" + badEntry + R"(}, "soundtracks": {"b": )" + goodEntry + "}}",
       std::nullopt},
      {"neither key", R"({"objectId": "x"})", QStringList{}},
      {"the legacy key's failure is reported",
       R"({"mediaEntries": {"b": )" + goodEntry + R"(, "a": )" + badEntry + R"(}, "soundtracks": {"a": )" +
           badEntry + "}}",
       QStringList{"soundtracks", "a"}},
      {"an entry that is no object", R"({"soundtracks": {"a": 3}})", QStringList{"soundtracks", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto container = TestMediaContainer::create();
    // The old entry tells both outcomes apart: after a success it must have given way to "b",
    // after a failure it must still be there.
    container->addMediaEntry(entry("old"));
    const auto before = keysAndMarkers(*container);
    try {
      container->decode(parse(c.json), CodingContext::file());
      EXPECT_FALSE(c.failurePath) << "decoded";
      EXPECT_EQ(keysAndMarkers(*container).first, Ids{"b"});
    } catch (const DecodingError& error) {
      ASSERT_TRUE(c.failurePath) << error.description().toStdString();
      EXPECT_EQ(error.codingPath(), *c.failurePath);
      EXPECT_EQ(keysAndMarkers(*container), before);
    }
  }
}

TEST(MediaContainerDataTest, EqualContainersHaveTheSameKeysMarkersAndEntries) {
  const auto make = [](const QString& tagValue, bool withMarker) {
    const auto container = TestMediaContainer::create();
    container->addMediaEntry(entry("a", {{language, tagValue}}));
    if (withMarker) container->addMarker("m");
    return container;
  };
  EXPECT_TRUE(*make("de", true) == *make("de", true));
  EXPECT_FALSE(*make("de", true) == *make("en", true));
  EXPECT_FALSE(*make("de", true) == *make("de", false));

  // Both containers hold the keys "a" and "m", but "m" is an entry here and a marker in the other.
  // Comparing the keys alone would wrongly call them equal.
  const auto withEntry = make("de", false);
  withEntry->addMediaEntry(entry("m"));
  EXPECT_FALSE(*make("de", true) == *withEntry);
}

TEST(MediaContainerDataDeathTest, TheBaseCannotBeRead) {
  // In this style GoogleTest starts the test program anew for the death test instead of only
  // forking it, which is the sounder way when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Decoding ends the process when called on the base class itself; the tests above read through
  // TestMediaContainer instead.
  EXPECT_DEATH(MediaContainerData::create()->decode(QJsonObject(), CodingContext::file()), "");
}

namespace {

// Takes the place of the shared audio manager: it makes no sound, notes the arguments of each play
// request and returns the prepared answer, so a test can also act out a playback that fails.
class RecordingAudioDataManager : public AudioDataManager {
 public:
  struct Call {
    QString name;
    bool isUtterance = false;
    QString languageId;
    bool headsetOnly = false;
    bool operator==(const Call&) const = default;
    // GoogleTest finds this function by its name and uses it to print a call readably when the
    // recorded and expected lists differ.
    friend void PrintTo(const Call& call, std::ostream* os) {
      *os << "(" << call.name.toStdString() << (call.isUtterance ? ", spoken, " : ", played, ")
          << call.languageId.toStdString() << (call.headsetOnly ? ", headset)" : ")");
    }
  };

  bool play(const QString& name, bool isUtterance, const QString& languageId, bool headsetOnly) override {
    calls.push_back({name, isUtterance, languageId, headsetOnly});
    return answer;
  }
  void stop() override { ++stops; }

  std::vector<Call> calls;
  bool answer = true;
  int stops = 0;
};

class PlayMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // playMedia gets no manager passed in, so the recorder has to be installed as the shared
    // instance before a test plays anything.
    SharedInstance<AudioDataManager>::replace(audio);
    // No entry is tagged "fr", so a call with "fr" can only come from falling back to the current
    // language.
    SettingsManager::shared()->setCurrentLanguageId("fr");
    container->addMediaEntry(entry("both", {{language, "en"}}, "T1", "F1"));
    container->addMediaEntry(entry("emptyFileId", {}, "T2", ""));
    container->addMediaEntry(entry("parent", {{language, "de"}}));
    container->addMediaEntry(entry("child", {{parentKey, "parent"}}, "T3"));
    container->addMediaEntry(entry("independentChild", {{parentKey, "parent"}, {language, "independent"}}, "T4"));
    // The parent "gone" is never added, which leaves this entry without a language from either
    // side.
    container->addMediaEntry(entry("orphan", {{parentKey, "gone"}}, "T5"));
    container->addMediaEntry(entry("independentRecording", {{language, "independent"}}, std::nullopt, "F6"));
    container->addMarker("marker");
  }
  void TearDown() override {
    // Both instances outlive the fixture, so they are reset to keep the recorder and the language
    // "fr" from reaching other tests.
    SharedInstance<AudioDataManager>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  std::shared_ptr<RecordingAudioDataManager> audio = std::make_shared<RecordingAudioDataManager>();
  std::shared_ptr<TestMediaContainer> container = TestMediaContainer::create();
};

}  // namespace

TEST_F(PlayMediaTest, PlaysTheRecordingOrSpeaksTheTextInTheEntrysLanguage) {
  using Call = RecordingAudioDataManager::Call;
  struct Case {
    const char* name;
    QString mediaId;
    bool headsetOnly;
    bool allowText;
    bool allowFile;
    bool managerAnswer;
    bool expected;
    std::vector<Call> calls;
  };
  // A recording comes before a text, and the text is used only when no recording may or can be
  // played: if the manager refuses F1, the result is false and T1 is not tried. A text always
  // needs a real language, so "independent" or none becomes the current "fr", while a recording
  // such as F6 is passed on with "independent" unchanged. "child" shows the parent's "de" reaching
  // the text T3.
  const std::vector<Case> cases{
      {"an unknown id", "missing", false, true, true, true, false, {}},
      {"a marker", "marker", false, true, true, true, false, {}},
      {"the recording first", "both", true, true, true, true, true, {{"F1", false, "en", true}}},
      {"the text when no file may play", "both", false, true, false, true, true, {{"T1", true, "en", false}}},
      {"no fallback to the text", "both", false, true, true, false, false, {{"F1", false, "en", false}}},
      {"nothing allowed", "both", false, false, false, true, false, {}},
      {"an empty file id is no recording, no language is spoken in the current one",
       "emptyFileId",
       false,
       true,
       true,
       true,
       true,
       {{"T2", true, "fr", false}}},
      {"an entry without content", "parent", false, true, true, true, false, {}},
      {"a soundtrack in its parent's language", "child", false, true, true, true, true, {{"T3", true, "de", false}}},
      {"an own independent language comes first and is spoken in the current one",
       "independentChild",
       false,
       true,
       true,
       true,
       true,
       {{"T4", true, "fr", false}}},
      {"no language anywhere", "orphan", false, true, true, true, true, {{"T5", true, "fr", false}}},
      {"a recording gets the language as it is",
       "independentRecording",
       false,
       true,
       true,
       true,
       true,
       {{"F6", false, "independent", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Container and recorder serve all cases, so the calls of the previous one must go before the
    // lists are compared.
    audio->calls.clear();
    audio->answer = c.managerAnswer;
    EXPECT_EQ(container->playMedia(c.mediaId, c.headsetOnly, false, c.allowText, c.allowFile), c.expected);
    EXPECT_EQ(audio->calls, c.calls);
  }
  // In none of the cases does playMedia stop the manager by itself, not even when there is nothing
  // to play.
  EXPECT_EQ(audio->stops, 0);
}

}  // namespace media_container_data_test
