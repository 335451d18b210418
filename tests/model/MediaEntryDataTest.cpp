/*
 * Checks what a media entry derives from its tags, its file ids and its surroundings: kind,
 * language, display texts, filter score, stored JSON and files. Entries are built in memory by
 * entryWith and tagged or read by decodedEntry, and join the container of a TestObject where
 * parent, user group or owning object matter. Most tests walk a table of cases and compare one
 * result per row. Settings, worlds and the file system manager are shared instances, so tests that
 * depend on languages set them first through useLanguages, and MediaEntryWithObjects resets the
 * worlds and settings around each test.
 */
#include "model/MediaEntryData.h"

#include "core/AppUtilities.h"
#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectData.h"
#include "model/TestObjectData.h"
#include "model/UserGroupData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace media_entry_data_test {

namespace {

using MediaType = MediaEntryData::MediaType;
using Tags = std::map<QString, QString>;

// A minimal object whose children are the plain data variants, so an entry can be tested inside a
// container without local or server behaviour. The constructor is private, which leaves create as
// the way in and ensures that the children get linked.
class TestObject : public ObjectData {
 public:
  static std::shared_ptr<TestObject> create(const QString& objectId) {
    // Built with new because std::make_shared cannot reach the private constructor. The children
    // are linked once a shared_ptr owns the object, not from within the constructor.
    auto object = std::shared_ptr<TestObject>(new TestObject(objectId));
    object->linkChildren();
    return object;
  }

 protected:
  std::shared_ptr<ActivatorData> makeActivator() const override { return ActivatorData::create(); }
  std::shared_ptr<MediaContainerData> makeMediaContainer() const override { return MediaContainerData::create(); }

 private:
  explicit TestObject(const QString& objectId) : ObjectData(MediaContainerData::create(), std::nullopt, objectId) {}
};

// Gives tests the editing hooks that only the local variant uses.
class EditableEntry : public MediaEntryData {
 public:
  static std::shared_ptr<EditableEntry> create(const QString& mediaId, std::optional<QString> fileId) {
    return std::shared_ptr<EditableEntry>(new EditableEntry(mediaId, std::move(fileId)));
  }
  using MediaEntryData::setOwnFileId;
  using MediaEntryData::setStoredAvatarImage;

 private:
  // The text file id stays unset, as the picture tests need no more than the file id.
  EditableEntry(const QString& mediaId, std::optional<QString> fileId)
      : MediaEntryData(mediaId, std::nullopt, std::move(fileId)) {}
};

// Sets the tags on the entry it is given and returns that same entry, typed as it came in, so an
// EditableEntry keeps its extra methods. The map hands out its keys in sorted order, not in the
// order a test lists them: "IgnoreLang" is set before "Language", and that before "MediaType".
template <class Entry = MediaEntryData>
std::shared_ptr<Entry> tagged(std::shared_ptr<Entry> entry, const Tags& tags) {
  for (const auto& [key, value] : tags) entry->setTagValue(key, value);
  return entry;
}

std::shared_ptr<MediaEntryData> entryWith(const QString& mediaId, const Tags& tags) {
  return tagged(MediaEntryData::create(mediaId), tags);
}

// Starts from an entry without an id, so whatever the result holds came from the JSON. A
// DecodingError passes through to the test.
std::shared_ptr<MediaEntryData> decodedEntry(const QJsonObject& json) {
  auto entry = MediaEntryData::create();
  entry->decode(json, CodingContext::file());
  return entry;
}

QJsonObject fixture(const QString& name) {
  QFile file(fixturePath(QStringLiteral("model/MediaEntryData/")) + name);
  // Not fatal: if the file cannot be opened the failure is recorded and an empty object is
  // returned, so further failures may follow from this one.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Builds the path without help from MediaEntryData, so it can serve as the expected value for that
// class's own path functions.
QString dataPath(const QString& fileName) {
  return QDir(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data)).filePath(fileName);
}

void writeFile(const QString& fileName, const QByteArray& content) {
  // A fatal check returns from this helper only; the calling test is marked as failed but goes on.
  ASSERT_TRUE(FileStore::writeAtomically(dataPath(fileName), content));
}

// An 8 by 8 picture in one colour. JPEG is lossy, so a test that reads a pixel back has to allow
// for some deviation from the colour given here.
QByteArray jpeg(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  return FileStore::jpegData(image);
}

// The device's own languages are cleared first, so that no language of the machine running the tests
// (its alphabet's neighbours included) takes part in a lookup.
void useLanguages(const QStringList& ids, const QString& current) {
  SettingsManager::shared()->setPreferredLanguageTags({});
  std::vector<SettingsManager::LanguageInfo> languages;
  // The id fills both fields, so no test can depend on a language name that differs from its id.
  // The order of the list matters, because it ranks the languages for descriptions and scores.
  for (const auto& id : ids) languages.push_back({id, id});
  SettingsManager::shared()->setLanguages(languages);
  SettingsManager::shared()->setCurrentLanguageId(current);
}

// An object with a container, and entries added to it.
class MediaEntryInObject : public ::testing::Test {
 protected:
  // The tags are set before the entry joins the container. Tests call this repeatedly with the
  // same id; the entry added last is then the one found under it.
  std::shared_ptr<MediaEntryData> add(const QString& mediaId, const Tags& tags) {
    auto entry = entryWith(mediaId, tags);
    object->mediaContainer()->addMediaEntry(entry);
    return entry;
  }

  std::shared_ptr<TestObject> object = TestObject::create("object-1");
};

TEST(MediaEntryDataKinds, MissingOrUnknownKindIsSpeakAndKeepsARecording) {
  struct Case {
    std::optional<QString> tag;
    MediaType kind;
    QString mediaFile;
  };
  // The last column shows that the kind picks the file name for the same id: speak and textDoc
  // lead to a recording, the other kinds to a picture. The unknown "video" behaves just like a
  // missing tag.
  const std::vector<Case> cases{
      {std::nullopt, MediaType::speak, "f1.m4a"},
      {"video", MediaType::speak, "f1.m4a"},
      {"speak", MediaType::speak, "f1.m4a"},
      {"textDoc", MediaType::textDoc, "f1.m4a"},
      {"avatar", MediaType::avatar, "f1.avatarImage.jpg"},
      {"plan", MediaType::plan, "f1.avatarImage.jpg"},
      {"webLink", MediaType::webLink, "f1.avatarImage.jpg"},
      {"relatedObj", MediaType::relatedObj, "f1.avatarImage.jpg"},
      {"icon", MediaType::icon, "f1.avatarImage.jpg"}};
  for (const auto& c : cases) {
    const auto entry = MediaEntryData::create("m");
    // Skipped when there is no tag, so the first case tests an absent key and not a key stored
    // without a value.
    if (c.tag) entry->setTagValue(MediaEntryData::mediaTypeKey, c.tag);
    SCOPED_TRACE(c.tag.value_or("(none)").toStdString());
    EXPECT_EQ(entry->mediaType(), c.kind);
    EXPECT_EQ(entry->mediaFileURL("f1"), dataPath(c.mediaFile));
  }
}

TEST(MediaEntryDataKinds, KindsOrderByTheirTexts) {
  // Deliberately not in alphabetical order: if kinds compared by a position such as this one,
  // speak would stay in front. By text, avatar comes first and webLink last.
  std::vector<MediaType> kinds{MediaType::speak,   MediaType::textDoc,    MediaType::avatar, MediaType::plan,
                               MediaType::webLink, MediaType::relatedObj, MediaType::icon};
  std::sort(kinds.begin(), kinds.end());
  const std::vector<MediaType> expected{MediaType::avatar, MediaType::icon,    MediaType::plan,   MediaType::relatedObj,
                                        MediaType::speak,  MediaType::textDoc, MediaType::webLink};
  EXPECT_EQ(kinds, expected);
  EXPECT_TRUE(MediaType::textDoc > MediaType::speak);
  EXPECT_TRUE(MediaType::avatar <= MediaType::avatar);
}

// Takes the values of four enumerations to their text and back, and collects their localised texts
// on the way for one common check at the end.
TEST(MediaEntryDataKinds, EnumerationTextsConvertBothWaysAndAreLocalised) {
  QStringList texts;
  for (const auto type : MediaEntryData::allWebLinkTypes) {
    EXPECT_EQ(MediaEntryData::webLinkTypeFromRawValue(MediaEntryData::rawValue(type)), type);
    texts << MediaEntryData::localizedText(type);
  }
  for (const auto type : MediaEntryData::allRelationTypes) {
    EXPECT_EQ(MediaEntryData::relationTypeFromRawValue(MediaEntryData::rawValue(type)), type);
    texts << MediaEntryData::localizedText(type);
  }
  for (const auto mode : MediaEntryData::allOpeningModes) {
    EXPECT_EQ(MediaEntryData::openingModeFromRawValue(MediaEntryData::rawValue(mode)), mode);
    texts << MediaEntryData::localizedText(mode);
  }
  // These values are spelled out instead of taken from a list, so a value added to the enumeration
  // is not tested until it is added here too.
  for (const auto type : {MediaEntryData::VisibityType::invisible, MediaEntryData::VisibityType::showMin,
                          MediaEntryData::VisibityType::showAll}) {
    EXPECT_EQ(MediaEntryData::visibityTypeFromRawValue(MediaEntryData::rawValue(type)), type);
    texts << MediaEntryData::localizedText(type);
  }
  // A leading "**" counts here as the sign of a text that was not localised.
  for (const auto& text : texts) EXPECT_FALSE(text.startsWith("**")) << text.toStdString();
  EXPECT_EQ(MediaEntryData::localizedText(MediaEntryData::WebLinkType::homepage), "Homepage");
  // Conversion takes the stored text, not the displayed one: the tag value is "homepage", while
  // "Homepage" is what the user sees.
  EXPECT_FALSE(MediaEntryData::webLinkTypeFromRawValue("Homepage"));
  // The conversion reports an unknown kind as empty. The fallback to speak belongs to mediaType(),
  // not to this function.
  EXPECT_FALSE(MediaEntryData::mediaTypeFromRawValue("video"));
}

TEST(MediaEntryDataTags, FlagsAnswerOnlyToTheirExactText) {
  struct Case {
    std::optional<QString> value;
    bool defaultTrueFlag;
    bool ignoresLanguage;
  };
  // Comparison is exact and respects case. A flag that is on by default goes off only for "false",
  // so "False" and "no" leave it on; ignoring the language is off by default and goes on only for
  // "true", so "TRUE" leaves it off.
  const std::vector<Case> cases{{std::nullopt, true, false}, {"false", false, false}, {"False", true, false},
                                {"no", true, false},         {"true", true, true},     {"TRUE", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(none)").toStdString());
    const auto entry = entryWith("m", {});
    for (const auto& key : {MediaEntryData::allowAutoPlayKey, MediaEntryData::showGeneralInfoKey,
                            TaggableData::isEnabledKey, TaggableData::ignoreLangKey})
      entry->setTagValue(key, c.value);
    EXPECT_EQ(entry->allowAutoPlay(), c.defaultTrueFlag);
    EXPECT_EQ(entry->showGeneralInfo(), c.defaultTrueFlag);
    EXPECT_EQ(entry->isEnabled(), c.defaultTrueFlag);
    EXPECT_EQ(entry->ignoresLanguage(), c.ignoresLanguage);
  }
}

// An absent mode and an unknown text such as "sideways" give the same default, so a bad tag value
// never surfaces as an error here.
TEST(MediaEntryDataTags, OpeningModeDefaultsToInternally) {
  EXPECT_EQ(entryWith("m", {})->openingMode(), MediaEntryData::OpeningMode::internally);
  EXPECT_EQ(entryWith("m", {{"OpeningMode", "sideways"}})->openingMode(), MediaEntryData::OpeningMode::internally);
  EXPECT_EQ(entryWith("m", {{"OpeningMode", "requestUser"}})->openingMode(), MediaEntryData::OpeningMode::requestUser);
}

TEST(MediaEntryDataTags, IsForLanguage) {
  struct Case {
    Tags tags;
    bool forDe;
  };
  // An entry without a language, or with "independent", suits any language asked for. An "en"
  // entry suits "de" only if its IgnoreLang is exactly "true"; "yes" does not count.
  const std::vector<Case> cases{{{}, true},
                                {{{"Language", "de"}}, true},
                                {{{"Language", "independent"}}, true},
                                {{{"Language", "en"}}, false},
                                {{{"Language", "en"}, {"IgnoreLang", "true"}}, true},
                                {{{"Language", "en"}, {"IgnoreLang", "yes"}}, false}};
  for (const auto& c : cases) EXPECT_EQ(entryWith("m", c.tags)->isForLanguage("de"), c.forDe);
  // "independent" is returned as it stands and not turned into a missing language, so callers have
  // to expect it as a value.
  EXPECT_EQ(entryWith("m", {{"Language", "independent"}})->language(), "independent");
}

// The two kinds of getter differ for an unset id: fileId() gives empty text, while ownFileId()
// keeps the difference between unset and empty. Code that must tell the two apart, such as
// encoding, needs the latter.
TEST(MediaEntryDataIds, UnsetIdsReadAsEmptyText) {
  const auto entry = MediaEntryData::create("m");
  EXPECT_EQ(entry->fileId(), QString());
  EXPECT_EQ(entry->textFileId(), QString());
  EXPECT_FALSE(entry->ownFileId());
  EXPECT_TRUE(entry->hasId());
  EXPECT_FALSE(MediaEntryData::create()->hasId());
}

TEST_F(MediaEntryInObject, SoundtrackSpeaksItsParentsLanguageUnlessThatIsIndependent) {
  struct Case {
    std::optional<QString> parentLanguage;
    std::optional<QString> expected;
  };
  // The child's own tag says "en" throughout. A parent speaking "de" overrides it; a parent that
  // is independent or has no language leaves the child its own.
  const std::vector<Case> cases{{"de", "de"}, {"independent", "en"}, {std::nullopt, "en"}};
  for (const auto& c : cases) {
    auto parent = add("parent", {{"MediaType", "speak"}});
    // Set after the parent joined the container, and once more for each case, so the child has to
    // read the parent's current tag. A missing value stands for a parent without a language.
    parent->setTagValue(TaggableData::languageKey, c.parentLanguage);
    const auto child = add("child", {{"Language", "en"}, {"ParentSoundtrack", "parent"}});
    EXPECT_EQ(child->parentSoundtrack(), parent);
    EXPECT_EQ(child->language(), c.expected);
  }
}

// Being top level depends on the id tag, not on whether the parent can be found. With the parent
// gone the entry is still a child, but it falls back on its own language; only clearing the id
// makes it top level.
TEST_F(MediaEntryInObject, ParentSoundtrackMissingFromTheContainer) {
  const auto orphan = add("child", {{"Language", "en"}, {"ParentSoundtrack", "gone"}});
  EXPECT_EQ(orphan->parentSoundtrack(), nullptr);
  EXPECT_FALSE(orphan->isTopLevel());
  EXPECT_EQ(orphan->language(), "en");

  orphan->setParentSoundtrackId(std::nullopt);
  EXPECT_TRUE(orphan->isTopLevel());
}

TEST_F(MediaEntryInObject, UserGroupComesFromTheOwningObject) {
  const auto entry = add("m", {});
  // An owning object without a group tag yields the explicit "no group" id. That differs from the
  // missing value below, which means that there is no owning object to ask.
  EXPECT_EQ(entry->userGroupId(), UserGroupData::noGroupId);
  object->setTagValue(ObjectData::userGroupIdTag, QString("museum"));
  EXPECT_EQ(entry->userGroupId(), "museum");
  EXPECT_EQ(entry->owningObject(), object);

  EXPECT_EQ(entryWith("m", {})->userGroupId(), std::nullopt);
  // A container alone is not enough: it belongs to no object, so the entry still has no group.
  const auto looseContainer = MediaContainerData::create();
  const auto inLooseContainer = entryWith("m", {});
  looseContainer->addMediaEntry(inLooseContainer);
  EXPECT_EQ(inLooseContainer->userGroupId(), std::nullopt);
}

// Asks for single keys whether an entry of the given kind and language offers them. The answer can
// depend on the parent soundtrack, so the probe has to sit in the same container as its parents.
TEST_F(MediaEntryInObject, SupportedTags) {
  struct Case {
    QString key;
    Tags tags;
    bool supported;
  };
  // The two parents differ only in language. Below "de-parent" the language is inherited and
  // cannot be tagged on the child; below "free-parent" the child may have one of its own.
  add("de-parent", {{"MediaType", "speak"}, {"Language", "de"}});
  add("free-parent", {{"MediaType", "speak"}, {"Language", "independent"}});
  // IgnoreLang needs a language to ignore: a bare entry is not offered it, but a child that
  // inherits "de" is, while a relatedObj entry is refused even with a language of its own.
  // Descriptions per language work the other way round: an entry in "de" is refused them unless it
  // ignores its language, and one without a language gets them.
  const std::vector<Case> cases{
      {"MediaType", {{"MediaType", "speak"}}, false},
      {"ParentSoundtrack", {{"MediaType", "speak"}}, false},
      {"PrefNextSpeakId", {{"MediaType", "icon"}}, true},
      {"ContentFlag_", {{"MediaType", "relatedObj"}}, true},
      {"ShowGeneralInfo", {{"MediaType", "avatar"}}, true},
      {"ShowGeneralInfo", {{"MediaType", "plan"}}, false},
      {"LinkUrl", {{"MediaType", "webLink"}}, true},
      {"OpeningMode", {{"MediaType", "speak"}}, false},
      {"RelationKey", {{"MediaType", "relatedObj"}}, true},
      {"LectorObjectId", {}, true},
      {"AvatarMediaId", {{"MediaType", "textDoc"}}, false},
      {"Language", {{"ParentSoundtrack", "de-parent"}}, false},
      {"Language", {{"ParentSoundtrack", "free-parent"}}, true},
      {"Language", {{"MediaType", "relatedObj"}}, false},
      {"IgnoreLang", {}, false},
      {"IgnoreLang", {{"ParentSoundtrack", "de-parent"}}, true},
      {"IgnoreLang", {{"MediaType", "relatedObj"}, {"Language", "de"}}, false},
      {"Description_", {{"Language", "de"}}, false},
      {"Description_", {{"Language", "de"}, {"IgnoreLang", "true"}}, true},
      {"Description_fr", {}, true},
      {"IsForeign", {}, false},
      {"Dating", {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    // Each round puts a new entry under the id "probe", so no tags carry over from the case
    // before.
    EXPECT_EQ(add("probe", c.tags)->supportsTag(c.key), c.supported);
  }
}

TEST_F(MediaEntryInObject, ForeignFlagIsOfferedToWhoMayExtendButNotEdit) {
  // Rights are granted per user group, and the entry takes its group from this object.
  object->setTagValue(ObjectData::userGroupIdTag, QString("museum"));
  const auto entry = add("m", {});
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(QString("visitor"));
  user->setGroupRights({{"museum", UserData::RightData({"extend"})}});
  EXPECT_TRUE(entry->supportsTag(TaggableData::isForeignKey));
  // The right to edit outweighs the right to extend: with both, the flag is no longer offered. The
  // detached entry has no group to look up rights for, so it is refused as well.
  user->setGroupRights({{"museum", UserData::RightData({"extend", "edit"})}});
  EXPECT_FALSE(entry->supportsTag(TaggableData::isForeignKey));
  EXPECT_FALSE(entryWith("detached", {})->supportsTag(TaggableData::isForeignKey));
}

// A missing value asks whether the tag may be removed. Spoken and text entries must keep a
// language, picture kinds may lose it, and changing it to another language is allowed for both.
TEST(MediaEntryDataRules, LanguageMayBeRemovedOnlyFromPictureKinds) {
  for (const auto& [kind, removable] : std::vector<std::pair<QString, bool>>{
           {"speak", false}, {"textDoc", false}, {"avatar", true}, {"webLink", true}}) {
    const auto entry = entryWith("m", {{"MediaType", kind}});
    EXPECT_EQ(entry->isTagValueAllowed("Language", std::nullopt), removable) << kind.toStdString();
    EXPECT_TRUE(entry->isTagValueAllowed("Language", QString("fr")));
  }
  EXPECT_TRUE(entryWith("m", {})->isTagValueAllowed("LinkUrl", std::nullopt));
}

TEST(MediaEntryDataRules, ContentAvailability) {
  // Just these three files exist; the ids t2, f2, p2 and "missing" in the table lead to nothing.
  writeFile("t1.txt", "text");
  writeFile("f1.m4a", "audio");
  writeFile("p1.avatarImage.jpg", jpeg(Qt::red));
  struct Case {
    Tags tags;
    std::optional<QString> textFileId;
    std::optional<QString> fileId;
    bool available;
  };
  // What counts as content depends on the kind. A textDoc needs its text and an avatar its
  // picture, while plan and icon pass without a file. A webLink needs the LinkUrl tag to be
  // present, even if empty. Speak, which is also the kind of an untagged entry, is satisfied by
  // either text or recording: "t1" makes up for a missing recording, and "f1" for a missing text.
  const std::vector<Case> cases{
      {{{"MediaType", "textDoc"}}, "t1", std::nullopt, true},
      {{{"MediaType", "textDoc"}}, "t2", std::nullopt, false},
      {{{"MediaType", "avatar"}}, std::nullopt, "p1", true},
      {{{"MediaType", "avatar"}}, std::nullopt, "p2", false},
      {{{"MediaType", "plan"}}, std::nullopt, "p2", true},
      {{{"MediaType", "icon"}}, std::nullopt, std::nullopt, true},
      {{{"MediaType", "webLink"}, {"LinkUrl", ""}}, std::nullopt, std::nullopt, true},
      {{{"MediaType", "webLink"}}, std::nullopt, std::nullopt, false},
      {{}, "t1", "missing", true},
      {{}, "t2", "f1", true},
      {{{"MediaType", "speak"}}, "t2", "f2", false},
      {{{"MediaType", "speak"}}, std::nullopt, "../f1", false}};
  for (size_t index = 0; index < cases.size(); ++index) {
    const auto& c = cases[index];
    SCOPED_TRACE(index);
    EXPECT_EQ(tagged(MediaEntryData::create("m", c.textFileId, c.fileId), c.tags)->isContentAvailable(), c.available);
  }
}

TEST(MediaEntryDataTexts, DescriptionFollowsTheEntrysLanguage) {
  useLanguages({"de", "en", "fr"}, "de");
  // The master supplies texts the entry lacks. It has no German one, which the second case depends
  // on.
  const auto master = entryWith("server", {{"Description_en", "master english"}, {"Description_fr", "master french"}});
  struct Case {
    Tags tags;
    std::optional<QString> languageId;
    std::optional<QString> expected;
  };
  // With no language given the search starts at "de", finds it stored without a value, moves on to
  // "en" and takes "master english". An entry with a language of its own answers "plain" whatever
  // language is asked for, unless it ignores its language; then it searches like an entry without
  // one.
  const std::vector<Case> cases{
      {{}, QString("it"), "italian"},
      {{}, std::nullopt, "master english"},
      {{{"Language", "fr"}}, QString("it"), "plain"},
      {{{"Language", "independent"}}, std::nullopt, "plain"},
      {{{"Language", "fr"}, {"IgnoreLang", "true"}}, std::nullopt, "master english"}};
  for (const auto& c : cases) {
    // "Description_de" is stored without a value: it passes on to the next language, not to the master.
    const auto entry = decodedEntry(QJsonDocument::fromJson(R"({"mediaId": "m", "creationTime": null, "tags": {
        "Description": "plain", "Description_de": null, "Description_it": "italian"}})")
                                        .object());
    entry->setMaster(master);
    for (const auto& [key, value] : c.tags) entry->setTagValue(key, value);
    EXPECT_EQ(entry->descriptionText(c.languageId), c.expected);
  }

  // "it" is not among the languages set above, so none of those can match; the text in the entry's
  // own language is still found.
  const auto ignoring = entryWith("m", {{"Language", "it"}, {"IgnoreLang", "true"}, {"Description_it", "own it"}});
  EXPECT_EQ(ignoring->descriptionText(std::nullopt), "own it");
  // Without any description the result is a missing value, not an empty text.
  EXPECT_EQ(entryWith("m", {})->descriptionText(std::nullopt), std::nullopt);
}

TEST_F(MediaEntryInObject, DisplayTexts) {
  const QDateTime created(QDate(2023, 5, 4), QTime(10, 0));
  const auto dated = [&](const std::shared_ptr<MediaEntryData>& entry) {
    entry->setCreationTime(created);
    return entry;
  };
  const QString flag = languageFlagEmoji("de") + ' ';
  const auto plain = dated(add("plain", {{"Language", "de"}}));
  // The date text is taken from an entry that has nothing else to show. The later checks compare
  // against it and so do not depend on the date format of the machine.
  const QString date = plain->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt);
  EXPECT_FALSE(date.isEmpty());
  EXPECT_EQ(plain->displayText(TaggableData::DisplayType::overview, std::nullopt), flag + date);

  // Sorting prefers the internal comment, whereas the public display and the overview show the
  // description. The language flag appears in the overview only.
  const auto commented = add("commented", {{"Comment", "note"}, {"Description", "about"}, {"Language", "de"}});
  EXPECT_EQ(commented->displayText(TaggableData::DisplayType::sorting, std::nullopt), "note");
  EXPECT_EQ(commented->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt), "about");
  EXPECT_EQ(commented->displayText(TaggableData::DisplayType::overview, std::nullopt), flag + "about");

  // The id marks the object's default avatar. While the object names no other avatar, the overview
  // shows the fixed default text, and without a language flag although the entry has a language.
  const auto avatar = add(ObjectData::defaultAvatarMediaId, {{"MediaType", "avatar"}, {"Language", "de"}});
  EXPECT_EQ(avatar->displayText(TaggableData::DisplayType::overview, std::nullopt),
            localizedString("defaultAvatarDescrition", "TaggableData"));
  // Once the object names another avatar this entry is treated like any other: no text of its own,
  // so flag and date.
  object->setTagValue(ObjectData::avatarMediaIdTag, QString("other"));
  EXPECT_EQ(dated(avatar)->displayText(TaggableData::DisplayType::overview, std::nullopt), flag + date);

  EXPECT_EQ(add("link", {{"MediaType", "webLink"}, {"LinkType", "homepage"}})
                ->displayText(TaggableData::DisplayType::overview, std::nullopt),
            "Homepage");
  EXPECT_EQ(add("rel", {{"MediaType", "relatedObj"}, {"RelationType", "author"}, {"Language", "de"}})
                ->displayText(TaggableData::DisplayType::overview, std::nullopt),
            MediaEntryData::localizedText(MediaEntryData::RelationType::author));
  // "fax" is no known link type, so there is no type text and the date steps in. There is no flag,
  // because the entry has no language.
  EXPECT_EQ(dated(add("badLink", {{"MediaType", "webLink"}, {"LinkType", "fax"}}))
                ->displayText(TaggableData::DisplayType::overview, std::nullopt),
            date);
  // With neither text nor creation time the result is empty rather than a placeholder.
  EXPECT_EQ(add("undated", {})->displayText(TaggableData::DisplayType::sorting, std::nullopt), QString());
}

TEST_F(MediaEntryInObject, ContextTextsPutTheParentBeforeTheObject) {
  object->setTagValue(TaggableData::descriptionKey, QString("object"));
  add("parent", {{"Description", "parent"}});
  const auto child = add("child", {{"ParentSoundtrack", "parent"}});
  // The number limits how many texts are returned, and the nearest context wins: with 1 only the
  // parent's text is left, with 3 both appear since there are no more, and with 0 the list is
  // empty.
  EXPECT_EQ(child->contextTexts(std::nullopt, 1), QStringList{"parent"});
  EXPECT_EQ(child->contextTexts(std::nullopt, 3), (QStringList{"parent", "object"}));
  EXPECT_EQ(child->contextTexts(std::nullopt, 0), QStringList{});
  // Turning general info off drops the parent's text along with the object's, whatever the limit.
  child->setTagValue(MediaEntryData::showGeneralInfoKey, QString("false"));
  EXPECT_EQ(child->contextTexts(std::nullopt, 3), QStringList{});
  EXPECT_EQ(add("top", {})->contextTexts(std::nullopt, 2), QStringList{"object"});
}

// Copying is filtered by what the target supports, not by what the source holds. MediaType and
// ParentSoundtrack are not taken over, so the target stays a webLink and gets no parent. Comment
// is overwritten, and RelationKey, which the source lacks, survives: copying adds and replaces but
// does not clear.
TEST(MediaEntryDataTags, CopyTagsTakesWhatThisKindSupportsSilently) {
  const auto source = entryWith("source", {{"MediaType", "speak"},
                                           {"LinkUrl", "https://example.org"},
                                           {"ParentSoundtrack", "p"},
                                           {"ContentFlag_kids", "true"},
                                           {"Description_de", "Hallo"},
                                           {"Comment", "copied"}});
  const auto target = entryWith("target", {{"MediaType", "webLink"}, {"Comment", "old"}, {"RelationKey", "kept"}});
  const auto counter = target->changeCounter();
  target->copyTags(*source);
  const TaggableData::Tags expected{{"MediaType", "webLink"},
                                    {"LinkUrl", "https://example.org"},
                                    {"ContentFlag_kids", "true"},
                                    {"Description_de", "Hallo"},
                                    {"Comment", "copied"},
                                    {"RelationKey", "kept"}};
  EXPECT_EQ(target->tags(), expected);
  // Copying must not count as an edit, so the counter stands still although tags changed.
  EXPECT_EQ(target->changeCounter(), counter);
}

class MediaEntryRating : public ::testing::Test {
 protected:
  // The score depends on the order of this list, so it is set for each test instead of relying on
  // what an earlier one left.
  void SetUp() override { useLanguages({"de", "en", "fr"}, "de"); }

  // No language criterion and no content-flag group in play unless a test sets them.
  std::shared_ptr<FilterData> filter = FilterData::create(std::nullopt, FilterData::LanguageDefaultMode::enabled);
};

TEST_F(MediaEntryRating, LanguagesFurtherDownTheListScoreLess) {
  struct Case {
    QStringList languages;
    Tags tags;
    std::optional<double> score;
  };
  // For pictures with "de", "en", "fr" listed, "en" in second place gives 1.0, "fr" in third 0.75
  // and the unlisted "it" 0.5. Moving "en" to the top raises it by another step to 1.25, while the
  // current language "de" gives 1.0 at the top. A picture without a language still gets 1.0, but
  // speak, textDoc and unknown kinds get 0.0. Ignoring the language gives 1.0 even for "it".
  const std::vector<Case> cases{
      {{"de", "en", "fr"}, {{"MediaType", "avatar"}, {"Language", "en"}}, 1.0},
      {{"de", "en", "fr"}, {{"MediaType", "avatar"}, {"Language", "fr"}}, 0.75},
      {{"de", "en", "fr"}, {{"MediaType", "avatar"}, {"Language", "it"}}, 0.5},
      {{"de", "en", "fr"}, {{"MediaType", "speak"}, {"Language", "de"}}, 1.0},
      {{"en", "de", "fr"}, {{"Language", "en"}}, 1.25},
      {{"de", "en", "fr"}, {{"Language", "it"}, {"IgnoreLang", "true"}}, 1.0},
      {{"de", "en", "fr"}, {{"MediaType", "avatar"}}, 1.0},
      {{"de", "en", "fr"}, {{"MediaType", "speak"}}, 0.0},
      {{"de", "en", "fr"}, {{"MediaType", "video"}}, 0.0},
      {{"de", "en", "fr"}, {{"MediaType", "textDoc"}}, 0.0}};
  for (size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(index);
    // The order of languages is part of the case, so it is set anew for each one; the current
    // language stays "de".
    useLanguages(cases[index].languages, "de");
    EXPECT_EQ(entryWith("m", cases[index].tags)->filterScore(*filter, true).score, cases[index].score);
  }
}

TEST_F(MediaEntryRating, CommonAndLanguageCriteriaCount) {
  filter->setEnabledOnly(true);
  const auto french = entryWith("m", {{"MediaType", "avatar"}, {"Language", "fr"}});
  // The first number is the score, the second counts the criteria that were met. Here that is the
  // enabled check alone; the language lowers the score to 0.75 without being counted.
  EXPECT_EQ(french->filterScore(*filter, false), (FilterConformity{0.75, 1}));

  // Once languages are chosen in the filter they become a criterion of their own: the count rises
  // to 2 while the score stays at 0.75. An entry in the switched-off "en" is rejected outright.
  filter->setLanguageEnabled("fr", true);
  filter->setLanguageEnabled("en", false);
  EXPECT_EQ(french->filterScore(*filter, false), (FilterConformity{0.75, 2}));
  EXPECT_EQ(entryWith("m", {{"Language", "en"}})->filterScore(*filter, false), FilterConformity::noMatch);

  // A failed criterion is not balanced by the others: the language still fits, yet the disabled
  // entry does not match.
  french->setTagValue(TaggableData::isEnabledKey, QString("false"));
  EXPECT_EQ(french->filterScore(*filter, false), FilterConformity::noMatch);
}

TEST_F(MediaEntryRating, ContentFlagsOfTheObjectsGroup) {
  // The flags have to be known to the group in the shared server world, because the filter state
  // is looked up by group id and flag.
  auto group = UserGroupServerData::initWithGroupId("museum");
  group->contentFlagList = {{"kids", "For children"}, {"loud", "Loud"}};
  group->rebuildContentFlagDefaults();
  WorldServerData::shared()->groups()->insert(group);
  filter->setFlagState("museum", "kids", FilterData::FilterState::obligatory);
  filter->setFlagState("museum", "loud", FilterData::FilterState::avoid);

  const auto object = TestObject::create("object-1");
  object->setTagValue(ObjectData::userGroupIdTag, QString("museum"));
  // The entry must join the object's container before it is scored; the group, and with it the
  // flags that matter, is found through the owning object.
  const auto addEntry = [&](const Tags& tags) {
    auto entry = entryWith("m", tags);
    object->mediaContainer()->addMediaEntry(entry);
    return entry;
  };
  EXPECT_EQ(addEntry({{"MediaType", "avatar"}, {"ContentFlag_kids", "true"}})->filterScore(*filter, false),
            (FilterConformity{1.0, 1}));
  // The avoided flag does not exclude the entry but halves its score, and the factor for "fr"
  // applies on top: 0.5 * 0.75 = 0.375. The count stays at 1 for the obligatory flag.
  EXPECT_EQ(addEntry({{"MediaType", "avatar"}, {"ContentFlag_kids", "true"}, {"ContentFlag_loud", "true"},
                      {"Language", "fr"}})
                ->filterScore(*filter, false),
            (FilterConformity{0.5 * 0.75, 1}));
  // Without the obligatory flag there is no match, however well the rest fits.
  EXPECT_EQ(addEntry({{"MediaType", "avatar"}})->filterScore(*filter, false), FilterConformity::noMatch);

  // The filter holds no flag states for this group and the world does not know it, so even the
  // flag that matched before does not help.
  object->setTagValue(ObjectData::userGroupIdTag, QString("unknown"));
  EXPECT_EQ(addEntry({{"MediaType", "avatar"}, {"ContentFlag_kids", "true"}})->filterScore(*filter, false),
            FilterConformity::noMatch);
  // An entry without an object has no group, so the flag criteria do not apply: full score, with
  // no criterion counted.
  EXPECT_EQ(entryWith("detached", {{"MediaType", "avatar"}})->filterScore(*filter, false),
            (FilterConformity{1.0, 0}));
}

TEST(MediaEntryDataJson, WrittenAndReadBackEqual) {
  // The four combinations of set and unset ids, because an unset id must be left out of the JSON
  // instead of being written as null, and must be unset again after reading.
  for (const auto& [textFileId, fileId] : std::vector<std::pair<std::optional<QString>, std::optional<QString>>>{
           {"t1", "f1"}, {std::nullopt, "f2"}, {"t3", std::nullopt}, {std::nullopt, std::nullopt}}) {
    const auto entry = tagged(MediaEntryData::create("m1", textFileId, fileId),
                              {{"MediaType", "speak"}, {"Language", "de"}, {"Description", "Hallo"}});
    // A whole second in UTC, so equality after reading back does not hinge on fractions of a
    // second or on the local time zone.
    entry->setCreationTime(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    entry->setContentRank(3.5);
    QJsonObject json;
    entry->encode(json, CodingContext::file());
    EXPECT_EQ(json.contains("textFileId"), textFileId.has_value());
    EXPECT_EQ(json.contains("fileId"), fileId.has_value());
    // These older key names must not appear in what is written, whichever ids are set.
    for (const auto& legacy : {"soundtrackId", "soundtrackFileId", "mimeType", "speekId"})
      EXPECT_FALSE(json.contains(legacy));

    const auto copy = decodedEntry(json);
    EXPECT_EQ(*copy, *entry);
    EXPECT_EQ(copy->mediaId(), "m1");
    EXPECT_EQ(copy->ownTextFileId(), textFileId);
    EXPECT_EQ(copy->ownFileId(), fileId);
  }
}

TEST(MediaEntryDataJson, LegacyFormsAreRead) {
  struct Case {
    QString file;
    QString mediaId;
    std::optional<QString> textFileId;
    std::optional<QString> fileId;
  };
  // The last two columns are the ids after reading. An empty file id stays an empty text and is
  // not turned into unset. In the plain text recording, "F7" ends up as the text file id, leaving
  // the file id unset, and the kind becomes textDoc, which is checked separately after the loop.
  const std::vector<Case> cases{{"both-ids.json", "M1", std::nullopt, "F1"},
                                {"soundtrack-ids.json", "S1", std::nullopt, "F2"},
                                {"null-file-id.json", "M3", std::nullopt, "F7"},
                                {"empty-file-id.json", "M4", std::nullopt, ""},
                                {"plain-text-recording.json", "M5", "F7", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const auto entry = decodedEntry(fixture(c.file));
    EXPECT_EQ(entry->mediaId(), c.mediaId);
    EXPECT_EQ(entry->ownTextFileId(), c.textFileId);
    EXPECT_EQ(entry->ownFileId(), c.fileId);
  }
  EXPECT_EQ(decodedEntry(fixture("plain-text-recording.json"))->mediaType(), MediaType::textDoc);
}

// Reading is all or nothing: an entry that already has content must come out of a failed decode
// with its old ids and tags, not with a mixture of old and new.
TEST(MediaEntryDataJson, AFailedReadLeavesTheEntryAsItWas) {
  const auto entry = tagged(MediaEntryData::create("kept", "t", "f"), {{"MediaType", "avatar"}});
  const auto before = entry->tags();
  try {
    entry->decode(fixture("without-id.json"), CodingContext::file());
    FAIL() << "an entry without any id was read";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::keyNotFound);
    // When no id is found at all, the error names the older key, so messages and handlers will see
    // "soundtrackId" and not "mediaId".
    EXPECT_EQ(error.name(), "soundtrackId");
  }
  // This JSON has valid ids and fails only at the tags, so the checks below would catch ids that
  // were stored before the whole entry had been read.
  QJsonObject withoutTags = fixture("both-ids.json");
  withoutTags.remove("tags");
  EXPECT_THROW(entry->decode(withoutTags, CodingContext::file()), DecodingError);
  EXPECT_EQ(entry->mediaId(), "kept");
  EXPECT_EQ(entry->ownFileId(), "f");
  EXPECT_EQ(entry->tags(), before);
}

TEST(MediaEntryDataFiles, FileNamesInTheDataDirectory) {
  EXPECT_EQ(MediaEntryData::avatarImageFileURL("ab12"), dataPath("ab12.avatarImage.jpg"));
  EXPECT_EQ(MediaEntryData::textFileURL("t9"), dataPath("t9.txt"));
  // The given part follows the id after a dot and may contain dots itself: "x" and "y.z" give
  // "x.y.z".
  EXPECT_EQ(MediaEntryData::dataFileURL("x", "y.z"), dataPath("x.y.z"));
  LogCapture log;
  // An id that would lead out of the data directory gives no path at all, and neither does an
  // empty one. Callers therefore have to handle a missing path before they touch a file.
  EXPECT_EQ(MediaEntryData::textFileURL("../settings/UserData"), std::nullopt);
  EXPECT_EQ(MediaEntryData::avatarImageFileURL(""), std::nullopt);
}

TEST(MediaEntryDataFiles, PictureIsReadOnlyForPictureKinds) {
  writeFile("p1.avatarImage.jpg", jpeg(Qt::blue));
  writeFile("junk.avatarImage.jpg", "no picture");
  // The picture in memory is 4 by 4 and the one on disk 8 by 8, so the size of the result tells
  // which of the two was used.
  QImage inMemory(4, 4, QImage::Format_RGB32);
  inMemory.fill(Qt::green);
  struct Case {
    Tags tags;
    std::optional<QString> fileId;
    std::optional<QSize> size;
  };
  // A readable file wins over the picture in memory. If the file is missing or there is no id, the
  // one in memory is used. A file that exists but cannot be read as a picture gives nothing,
  // without falling back. Speak and untagged entries give nothing although both sources are there.
  const std::vector<Case> cases{{{{"MediaType", "avatar"}}, "p1", QSize(8, 8)},
                                {{{"MediaType", "icon"}}, "junk", std::nullopt},
                                {{{"MediaType", "plan"}}, "missing", QSize(4, 4)},
                                {{{"MediaType", "plan"}}, std::nullopt, QSize(4, 4)},
                                {{{"MediaType", "speak"}}, "p1", std::nullopt},
                                {{}, "p1", std::nullopt}};
  for (size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(index);
    const auto entry = tagged(EditableEntry::create("m", cases[index].fileId), cases[index].tags);
    entry->setStoredAvatarImage(inMemory);
    const auto picture = entry->loadAvatarImage();
    EXPECT_EQ(picture ? std::optional(picture->size()) : std::nullopt, cases[index].size);
  }
}

TEST(MediaEntryDataFiles, PictureIsCachedPerFileId) {
  const auto entry = tagged(EditableEntry::create("m", QString("c1")), {{"MediaType", "avatar"}});
  // This miss must not be remembered, or the picture written next would not be found.
  EXPECT_FALSE(entry->avatarImage());
  writeFile("c1.avatarImage.jpg", jpeg(Qt::blue));
  ASSERT_TRUE(entry->avatarImage());

  // With the file gone, a result can only come from the cache.
  ASSERT_TRUE(FileStore::remove(dataPath("c1.avatarImage.jpg")));
  EXPECT_TRUE(entry->avatarImage());

  writeFile("c2.avatarImage.jpg", jpeg(Qt::red));
  // Changing the id has to invalidate the cached picture; otherwise the blue one of "c1" would
  // still be returned.
  entry->setOwnFileId(QString("c2"));
  const auto reloaded = entry->avatarImage();
  ASSERT_TRUE(reloaded);
  // Red comes back only roughly as 255 after JPEG compression, but far above the red part of the
  // blue picture, which is close to 0.
  EXPECT_GT(qRed(reloaded->pixel(4, 4)), 200);
}

TEST(MediaEntryDataFiles, DeletingKeepsWhatTheReplacementUses) {
  struct Case {
    QString kind;
    std::shared_ptr<TaggableData> replacement;
    QStringList remaining;
  };
  // "e1" exists both as a recording and as a picture, which shows that an entry deletes only the
  // file that belongs to its kind.
  const QStringList files{"d1.txt", "d2.txt", "e1.m4a", "e1.avatarImage.jpg"};
  // In the first case the replacement names "e1" again but "d2" instead of "d1", so only d1.txt
  // goes. Without a replacement the recording goes too. In the third the replacement keeps "d1"
  // and has no file id, so only the picture goes. The last replacement is no media entry, names no
  // files and so protects nothing.
  const std::vector<Case> cases{
      {"speak", MediaEntryData::create("m", "d2", "e1"), {"d2.txt", "e1.m4a", "e1.avatarImage.jpg"}},
      {"speak", nullptr, {"d2.txt", "e1.avatarImage.jpg"}},
      {"avatar", MediaEntryData::create("m", "d1", std::nullopt), {"d1.txt", "d2.txt", "e1.m4a"}},
      {"avatar", TaggableData::create(), {"d2.txt", "e1.m4a"}}};
  for (size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(index);
    // All files are written again for each case, since the case before has deleted some of them.
    for (const auto& name : files) writeFile(name, "x");
    const auto entry = tagged(MediaEntryData::create("m", "d1", "e1"), {{"MediaType", cases[index].kind}});
    entry->deleteFiles(cases[index].replacement.get());
    for (const auto& name : files)
      EXPECT_EQ(QFileInfo::exists(dataPath(name)), cases[index].remaining.contains(name)) << name.toStdString();
  }
}

TEST(MediaEntryDataFiles, AnIdLeavingTheDataDirectoryTouchesNothing) {
  const QString outside = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::settings);
  // Real files are placed exactly where the id would lead if it were simply joined to the data
  // directory, so a deletion there would be noticed.
  ASSERT_TRUE(FileStore::writeAtomically(QDir(outside).filePath("UserData.txt"), "keep"));
  ASSERT_TRUE(FileStore::writeAtomically(QDir(outside).filePath("UserData.m4a"), "keep"));
  LogCapture log;
  const auto entry = MediaEntryData::create("m", "../settings/UserData", "../settings/UserData");
  entry->deleteFiles(nullptr);
  EXPECT_TRUE(QFileInfo::exists(QDir(outside).filePath("UserData.txt")));
  EXPECT_TRUE(QFileInfo::exists(QDir(outside).filePath("UserData.m4a")));
  // The files exist, but an id that leaves the data directory does not count as content either.
  EXPECT_FALSE(entry->isContentAvailable());
}

// The user's own objects: a person, a team, a group, a concept, a painting and one without class; the
// server world holds a person of its own.
class MediaEntryWithObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before as well as after each test: tests without this fixture also use the shared
    // worlds and settings and may have left something behind.
    resetWorlds();
    using enum ObjectData::ObjectClass;
    const std::vector<std::pair<QString, ObjectData::ObjectClass>> ownObjects{
        {"person", person}, {"team", team}, {"group", logicalGroup}, {"concept", concept_}, {"painting", painting}};
    for (const auto& [id, objectClass] : ownObjects)
      WorldLocalData::shared()->addObject(TestObjectData::create(id, objectClass));
    WorldLocalData::shared()->addObject(TestObjectData::create("unclassed"));
    // Lives in the server world only. It has a class that fits a lector, so where it is refused
    // the reason is the world it belongs to.
    serverPerson = TestObjectData::create("server-person", person);
    WorldServerData::shared()->addObject(serverPerson);
  }
  void TearDown() override { resetWorlds(); }

  static void resetWorlds() {
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  std::shared_ptr<TestObjectData> serverPerson;
};

TEST_F(MediaEntryWithObjects, LectorsAndRelatedObjectsMustBeOwnObjectsOfAFittingClass) {
  struct Case {
    QString key;
    std::optional<QString> relationType;
    std::optional<QString> value;
    bool allowed;
  };
  const QString lector = MediaEntryData::lectorObjectIdKey;
  const QString related = MediaEntryData::relatedObjectIdKey;
  // Lectors may be persons, teams or groups, and an object without a class is refused. For related
  // objects the relation type decides: "author" takes a team but no concept, "style" a concept but
  // no person, while "prefNext", an unknown type or none accept the classes tried here. A missing
  // value removes the tag and is allowed, and objects that are missing or only on the server are
  // refused for both keys.
  const std::vector<Case> cases{
      {lector, std::nullopt, std::nullopt, true},     {lector, std::nullopt, "person", true},
      {lector, std::nullopt, "team", true},           {lector, std::nullopt, "group", true},
      {lector, std::nullopt, "painting", false},      {lector, std::nullopt, "unclassed", false},
      {lector, std::nullopt, "server-person", false}, {lector, std::nullopt, "missing", false},
      {related, "author", std::nullopt, true},        {related, "author", "team", true},
      {related, "author", "concept", false},          {related, "style", "concept", true},
      {related, "style", "person", false},            {related, "prefNext", "person", true},
      {related, std::nullopt, "unclassed", true},     {related, "unknown", "painting", true},
      {related, "author", "server-person", false},    {related, std::nullopt, "missing", false},
  };
  for (const auto& c : cases) {
    auto entry = entryWith("m", {{"MediaType", "relatedObj"}});
    // Left unset where the case has no type, so that the absent tag is tested separately from the
    // unknown type "unknown".
    if (c.relationType) entry->setTagValue(MediaEntryData::relationTypeKey, c.relationType);
    EXPECT_EQ(entry->isTagValueAllowed(c.key, c.value), c.allowed)
        << c.key.toStdString() << " " << c.relationType.value_or("-").toStdString() << " "
        << c.value.value_or("-").toStdString();
  }
}

// Looser than the rule for choosing an object: "server-person" could not be picked as a related
// object, yet an entry that already refers to it has content. An id found in neither world, or no
// id at all, has none.
TEST_F(MediaEntryWithObjects, ARelatedObjectIsContentWhileEitherWorldHoldsIt) {
  for (const auto& [relatedId, available] : std::vector<std::pair<std::optional<QString>, bool>>{
           {"server-person", true}, {"painting", true}, {"missing", false}, {std::nullopt, false}}) {
    auto entry = entryWith("m", {{"MediaType", "relatedObj"}});
    entry->setTagValue(MediaEntryData::relatedObjectIdKey, relatedId);
    EXPECT_EQ(entry->isContentAvailable(), available) << relatedId.value_or("-").toStdString();
  }
}

TEST_F(MediaEntryWithObjects, ARelationWithoutTypeShowsTheRelatedObjectsDescription) {
  useLanguages({"de"}, "de");
  // The related object is in the server world, so the display too has to look beyond the user's
  // own objects.
  serverPerson->setOwnTag("Description", "Ada");
  serverPerson->setOwnTag("Description_fr", "Ada (fr)");
  const auto overview = [](const Tags& tags, const std::optional<QString>& languageId) {
    auto entry = entryWith("m", tags);
    entry->setCreationTime(QDateTime(QDate(2023, 5, 4), QTime(10, 0)));
    return entry->displayText(TaggableData::DisplayType::overview, languageId);
  };
  const Tags relation{{"MediaType", "relatedObj"}, {"Language", "de"}, {"RelatedObjectId", "server-person"}};
  EXPECT_EQ(overview(relation, std::nullopt), "Ada") << "without the language flag";
  EXPECT_EQ(overview(relation, QString("fr")), "Ada (fr)");

  // A known relation type takes precedence: its text replaces the description of the related
  // object, although that is still available.
  Tags typed = relation;
  typed["RelationType"] = "style";
  EXPECT_EQ(overview(typed, std::nullopt), MediaEntryData::localizedText(MediaEntryData::RelationType::style));

  // The painting has no description, so the entry falls back on its own flag and date. The
  // expected date comes from an entry without language or texts and with the same creation time.
  Tags undescribed = relation;
  undescribed["RelatedObjectId"] = "painting";
  const auto dated = entryWith("d", {});
  dated->setCreationTime(QDateTime(QDate(2023, 5, 4), QTime(10, 0)));
  EXPECT_EQ(overview(undescribed, std::nullopt),
            languageFlagEmoji("de") + ' ' + dated->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt));
}

}  // namespace

}  // namespace media_entry_data_test
