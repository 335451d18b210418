/*
 * Exercises the behaviour an object derives from its tags: class and role, location, description
 * and display texts, context lines, tag rights, child lookup, sync state, avatar and unlock hints.
 * Objects are built in memory, given raw tags through setOwnTag, and the derived getters are
 * compared with expected values. Groups, parent objects, languages and user rights do not reach
 * the object as arguments; a test puts them into the shared settings and the two shared worlds
 * before it asks. Those shared instances outlive a test, so the fixture resets them on both sides,
 * and table-driven tests that change them reset again per case.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/ObjectData.h"
#include "model/TestObjectData.h"
#include "model/UserGroupData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

namespace object_data_test {

namespace {

using ObjectClass = ObjectData::ObjectClass;

// Every test starts with a fresh user, fresh languages and no known groups.
class ObjectDataTest : public ::testing::Test {
 protected:
  // Resetting before the test as well as after it keeps out state left by other suites in the same
  // process.
  void SetUp() override { resetShared(); }
  void TearDown() override { resetShared(); }

  // Table-driven tests also call this inside their loops, so that groups and objects of one case
  // cannot decide the next.
  static void resetShared() {
    SharedInstance<SettingsManager>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<WorldLocalData>::reset();
  }

  // The order of the ids matters, because descriptions are searched in this order. Each id also
  // fills the second field of its entry.
  static void setLanguages(const QStringList& ids) {
    std::vector<SettingsManager::LanguageInfo> languages;
    for (const auto& id : ids) languages.push_back({id, id});
    SettingsManager::shared()->setLanguages(std::move(languages));
  }

  // Without coordinates the tag stays absent instead of being stored with a null value. The text
  // has the form "lat:10.0,lon:20.0,rad:30.0".
  static std::shared_ptr<ActivatorData> activator(const QString& id, const std::optional<QString>& coords = {}) {
    auto made = ActivatorData::create(id);
    if (coords) made->setTagValue("ObjectCoords", coords);
    return made;
  }
};

TEST_F(ObjectDataTest, ClassesAndRolesConvertExactlyAndListInPickerOrder) {
  // The loop relies on the enumerators being contiguous from 0 with place as the last one; a class
  // added after place would go untested here and in the container count below.
  for (int index = 0; index <= static_cast<int>(ObjectClass::place); ++index) {
    const auto objectClass = static_cast<ObjectClass>(index);
    EXPECT_EQ(ObjectData::objectClassFromRawValue(ObjectData::rawValue(objectClass)), objectClass);
  }
  // The enumerator carries an underscore because concept is a C++20 keyword; the stored text does
  // not.
  EXPECT_EQ(ObjectData::rawValue(ObjectClass::concept_), "concept");
  // The comparison is case-sensitive, and a text that matches no class gives null instead of the
  // undefined class.
  EXPECT_EQ(ObjectData::objectClassFromRawValue("Painting"), std::nullopt);

  const auto& list = ObjectData::objectClassList();
  // This has to be an ASSERT, since reading list[19] from a shorter list would be out of range.
  ASSERT_EQ(list.size(), 22U);
  EXPECT_EQ(std::count(list.begin(), list.end(), ObjectClass::undefined), 0);
  EXPECT_EQ(list[19], ObjectClass::concept_);
  EXPECT_EQ(list.front(), ObjectClass::museum);
  EXPECT_EQ(list.back(), ObjectClass::place);

  // Counting over the whole enumeration catches a class that becomes a container by mistake, which
  // the two single checks below would miss.
  int containers = 0;
  for (int index = 0; index <= static_cast<int>(ObjectClass::place); ++index)
    containers += ObjectData::isContainerClass(static_cast<ObjectClass>(index)) ? 1 : 0;
  EXPECT_EQ(containers, 5);
  EXPECT_TRUE(ObjectData::isContainerClass(ObjectClass::project));
  EXPECT_FALSE(ObjectData::isContainerClass(ObjectClass::building));

  EXPECT_EQ(ObjectData::activationRoleList(),
            (std::vector{ObjectData::ActivationRole::background, ObjectData::ActivationRole::exclusive,
                         ObjectData::ActivationRole::permanent}));
  EXPECT_EQ(ObjectData::activationRoleFromRawValue("Exclusive"), std::nullopt);
  EXPECT_EQ(ObjectData::localizedText(ObjectClass::painting), "Painting");
}

TEST_F(ObjectDataTest, TagBackedPropertiesAndSupportedTags) {
  // One row gives the two tag values and what follows from them. PictureSize depends on the class,
  // the other two flags on the role.
  struct Case {
    std::optional<QString> objectClassTag;
    std::optional<QString> roleTag;
    ObjectClass objectClass;
    bool pictureSize;
    bool requireHeadset;
    bool tryDisableScanner;
  };
  // "Painting" and "Exclusive" differ from valid values in case only and count as no class and no
  // role. So row three loses PictureSize but keeps the role's tags, while row five has a class and
  // no role. The three valid roles support RequireHeadset, and of them exclusive alone supports
  // TryDisableScanner.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, ObjectClass::undefined, false, false, false},
      {"painting", "background", ObjectClass::painting, true, true, false},
      {"Painting", "exclusive", ObjectClass::undefined, false, true, true},
      {"nonsense", "permanent", ObjectClass::undefined, false, true, false},
      {"sculpture", "Exclusive", ObjectClass::sculpture, false, false, false},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create();
    object->setOwnTag("ObjectClass", c.objectClassTag);
    object->setOwnTag("ActivationRole", c.roleTag);
    // Makes a failing row recognizable, for example "nonsense/permanent", with "-" for a null tag.
    const auto label = c.objectClassTag.value_or("-") + "/" + c.roleTag.value_or("-");
    EXPECT_EQ(object->objectClass(), c.objectClass) << label.toStdString();
    EXPECT_EQ(object->supportsTag("PictureSize"), c.pictureSize) << label.toStdString();
    EXPECT_EQ(object->supportsTag("RequireHeadset"), c.requireHeadset) << label.toStdString();
    EXPECT_EQ(object->supportsTag("TryDisableScanner"), c.tryDisableScanner) << label.toStdString();
  }

  auto object = TestObjectData::create("A", ObjectClass::book);
  EXPECT_EQ(object->tags().at("ObjectClass"), "book") << "the class given at creation is an own tag";
  // Keys ending in an underscore are prefixes of tag families. The bare prefix is what counts as
  // supported here; a full key such as "Description_de" is refused in the next loop.
  for (const char* key :
       {"IsEnabled", "NeedUnlock", "Description", "Description_", "Comment", "ContentFlag_", "NeedFlag_", "TargetType_",
        "ObjectClass", "UserGroupId", "ParentObjectId", "ActivationRole", "Dating", "ObjectCoords"})
    EXPECT_TRUE(object->supportsTag(key)) << key;
  // The last key differs from the supported "ObjectClass" only in case, so the lookup must be
  // exact.
  for (const char* key : {"TargetType_web", "Description_de", "ContentFlag_fun", "AvatarMediaId", "objectclass"})
    EXPECT_FALSE(object->supportsTag(key)) << key;

  // Just the exact text "true" switches the flag on; "TRUE" reads as false.
  object->setOwnTag("NeedUnlock", "TRUE");
  EXPECT_FALSE(object->needUnlock());
  object->setOwnTag("NeedUnlock", "true");
  EXPECT_TRUE(object->needUnlock());
  // Without the tag the group id is empty, and the empty id is also the one that stands for the
  // default group in the rights tests.
  EXPECT_EQ(object->userGroupId(), QString());
  object->setOwnTag("UserGroupId", "G1");
  EXPECT_EQ(object->userGroupId(), "G1");
  EXPECT_FALSE(TestObjectData::create("")->hasId());
}

// A key is copied when supportsTag accepts it as a whole, so language variants and target types
// stay behind along with the content flags.
TEST_F(ObjectDataTest, CopyTagsTakesOnlyWholeSupportedKeysAndNeverContentFlags) {
  auto source = TestObjectData::create("S");
  source->setOwnTag("ContentFlag_fun", "true");
  source->setOwnTag("Description_de", "Brunnen");
  source->setOwnTag("Description", "Fountain");
  source->setOwnTag("TargetType_web", "false");
  // A tag with a null value is an entry of its own and must arrive as null, not be skipped.
  source->setOwnTag("Comment", std::nullopt);
  auto target = TestObjectData::create("T");
  target->setOwnTag("Description", "Old");
  target->copyTags(*source);
  // Comparing the complete map shows two things at once: "Old" was overwritten by "Fountain", and
  // none of the three suffixed keys came along.
  EXPECT_EQ(target->tags(), (TaggableData::Tags{{"Description", "Fountain"}, {"Comment", std::nullopt}}));
}

TEST_F(ObjectDataTest, LocationComesFromTheCoordinatesElseFromAnActivator) {
  auto object = TestObjectData::create();
  EXPECT_EQ(object->location(), std::nullopt);
  // A removal marker takes up an activator id without holding an activator, so the search for a
  // location has to step over it to reach "A1".
  object->addRemovalMarker("A0");
  object->addActivator(activator("A1", QString("lat:10.0,lon:20.0,rad:30.0")));
  EXPECT_EQ(object->location(), (LocationArea{10, 20, 30}));
  // Own coordinates win over the activator's: the result changes from 10, 20, 30 to 1, 2, 3
  // although "A1" is still there.
  object->setOwnTag("ObjectCoords", "lat:1.0,lon:2.0,rad:3.0");
  EXPECT_EQ(object->location(), (LocationArea{1, 2, 3}));
  object->setOwnTag("ObjectCoords", "somewhere");
  EXPECT_EQ(object->location(), (LocationArea{10, 20, 30})) << "coordinates that do not parse count as none";
}

// Ids and lookups answer different questions: activatorIds joins own and master ids, markers
// included, while findActivator returns an activator instance or null.
TEST_F(ObjectDataTest, ActivatorIdsJoinTheMastersAndMarkersFindNothing) {
  auto master = TestObjectData::create("O");
  master->addActivator(activator("M1"));
  master->addActivator(activator("shared"));
  auto object = TestObjectData::create("O");
  object->setMaster(master);
  object->addActivator(activator("L1"));
  // The master has an activator under the same id. The set therefore meets "shared" twice, once
  // from the master and once as the marker, and lists it once.
  object->addRemovalMarker("shared");
  EXPECT_EQ(object->activatorIds(), (QSet<QString>{"M1", "shared", "L1"}));
  EXPECT_EQ(object->findActivator("shared"), nullptr);
  EXPECT_EQ(object->findActivator("M1"), nullptr) << "the base finds own activators only";
  EXPECT_NE(object->findActivator("L1"), nullptr);
}

// For each language in turn the own tag is looked up before the master's, and the first language
// with text wins. The steps below change one tag at a time, so their order matters.
TEST_F(ObjectDataTest, DescriptionFollowsTheLanguagesOwnTagsBeforeTheMasters) {
  setLanguages({"de", "fr", "independent"});
  // This second list is separate from the language order and takes effect once the object is a
  // person. "ru" is missing from the first list on purpose, so the two orders give different
  // texts.
  SettingsManager::shared()->setAlphabetCompatibleLanguageCodes({"ru", "fr"});
  auto master = TestObjectData::create("O");
  master->setOwnTag("Description_de", "Haus");
  master->setOwnTag("Description_fr", "Maison");
  master->setOwnTag("Description_independent", "ignored");
  master->setOwnTag("Description_ru", "Dom");
  auto object = TestObjectData::create("O");
  object->setMaster(master);

  EXPECT_EQ(object->descriptionText(std::nullopt), "Haus");
  // A null own entry hides the master's "Haus" instead of falling through to it, so the search
  // goes on to "fr".
  object->setOwnTag("Description_de", std::nullopt);
  EXPECT_EQ(object->descriptionText(std::nullopt), "Maison") << "an own empty entry skips that language";
  object->setOwnTag("Description_fr", "Chez moi");
  EXPECT_EQ(object->descriptionText(std::nullopt), "Chez moi");
  // A language asked for by id need not be in the configured list; "ru" is not, and the master's
  // text is still found.
  EXPECT_EQ(object->descriptionText(QString("ru")), "Dom");
  EXPECT_EQ(object->descriptionText(QString("it")), "Chez moi") << "a language without text falls back to the list";

  // With the class person the search starts with "ru" from the alphabet list, so the master's
  // "Dom" beats the own "Chez moi".
  object->setOwnTag("ObjectClass", "person");
  EXPECT_EQ(object->descriptionText(std::nullopt), "Dom") << "names of persons follow the alphabet list";

  auto plain = TestObjectData::create("P");
  // "independent" is in the configured list, yet its text is passed over. The tag without a
  // language suffix then serves as the fallback when no language has text.
  plain->setOwnTag("Description_independent", "not a language");
  EXPECT_EQ(plain->descriptionText(std::nullopt), std::nullopt);
  plain->setOwnTag("Description", "Plain");
  EXPECT_EQ(plain->descriptionText(std::nullopt), "Plain");
}

TEST_F(ObjectDataTest, DisplayTextsFallBackInTheirOwnOrder) {
  // Uses local time, with seconds, because the expected text below is formatted from this same
  // value.
  const auto created = QDateTime(QDate(2020, 5, 17), QTime(14, 30, 5), Qt::LocalTime);
  struct Case {
    std::optional<QString> description;
    std::optional<QString> comment;
    bool hasCreationTime;
    QString publicDisplay;
    QString sorting;
    QString overview;
  };
  // Formatting through QLocale keeps the expectation correct under whichever default locale the
  // tests run.
  const QString time = QLocale().toString(created, QStringLiteral("d MMM yyyy, HH:mm:ss"));
  // The public text goes from description to class name and leaves out comment and time. Sorting
  // takes comment, description, time; the overview takes description, comment, time. Row two shows
  // the difference: "Painting" in public, "note" in the other two. Without a creation time the
  // last step gives an empty text.
  const std::vector<Case> cases{
      {"Tower", "note", true, "Tower", "note", "Tower"},
      {std::nullopt, "note", true, "Painting", "note", "note"},
      {"Tower", std::nullopt, true, "Tower", "Tower", "Tower"},
      {std::nullopt, std::nullopt, true, "Painting", time, time},
      {std::nullopt, std::nullopt, false, "Painting", "", ""},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create("O", ObjectClass::painting);
    object->setOwnTag("Description", c.description);
    object->setOwnTag("Comment", c.comment);
    // Every row carries a language tag, and no expected text contains it.
    object->setOwnTag("Language", "de");
    if (c.hasCreationTime) object->setCreationTime(created);
    EXPECT_EQ(object->displayText(TaggableData::DisplayType::publicDisplay, std::nullopt), c.publicDisplay);
    EXPECT_EQ(object->displayText(TaggableData::DisplayType::sorting, std::nullopt), c.sorting);
    EXPECT_EQ(object->displayText(TaggableData::DisplayType::overview, std::nullopt), c.overview);
  }
}

TEST_F(ObjectDataTest, ContextNamesTheDescribedGroupInCapitals) {
  auto group = UserGroupServerData::initWithGroupId("G1");
  group->setTagValue("Description", QString("City museums"));
  WorldServerData::shared()->groups()->insert(group);
  // This group is known but has no description, which must give the same empty result as an
  // unknown group.
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G2"));

  auto object = TestObjectData::create();
  EXPECT_EQ(object->contextTexts(std::nullopt, 2), QStringList());
  object->setOwnTag("UserGroupId", "G1");
  // The group's description is turned into capitals; the tag itself keeps its spelling.
  EXPECT_EQ(object->contextTexts(std::nullopt, 1), QStringList{"CITY MUSEUMS"});
  EXPECT_EQ(object->contextTexts(std::nullopt, 0), QStringList());
  object->setOwnTag("UserGroupId", "G2");
  EXPECT_EQ(object->contextTexts(std::nullopt, 2), QStringList()) << "a group without description";
  object->setOwnTag("UserGroupId", "unknown");
  EXPECT_EQ(object->contextTexts(std::nullopt, 2), QStringList());
}

// Each case asks whether user "U1" may set one tag on an object that lies in group "G1". Changing
// UserGroupId is a move and is judged on both the old and the new group.
TEST_F(ObjectDataTest, TagRightsFollowGroupsCreatorAndAdministrators) {
  using Rights = std::map<QString, QString>;
  // The map goes from group id to a rights text, with the empty id for the default group. A null
  // value means removing the tag, which for UserGroupId is a move to the default group.
  struct Case {
    const char* name;
    QString general;
    Rights groups;
    bool isCreator;
    QString key;
    std::optional<QString> value;
    bool allowed;
  };
  // A move from "G1" to "G2" needs edit on the old group and create on the new one: edit and
  // create pass, edit and edit fail, read and create fail. Being the creator replaces the right on
  // the old group but not create on the new one. The role tag asks for more than edit, so an
  // editor who may set a description may not set it.
  const std::vector<Case> cases{
      {"general admin may do anything", "admin", {}, false, "ActivationRole", "exclusive", true},
      {"editor sets a plain tag", "", {{"G1", "edit"}}, false, "Description", "x", true},
      {"reader may not", "", {{"G1", "read"}}, false, "Description", "x", false},
      {"role needs more than edit", "", {{"G1", "edit"}}, false, "ActivationRole", "exclusive", false},
      {"group admin sets the role", "", {{"G1", "admin"}}, false, "ActivationRole", "exclusive", true},
      {"same group needs edit on it", "", {{"G1", "edit"}}, false, "UserGroupId", "G1", true},
      {"creator keeps his object", "", {}, true, "UserGroupId", "G1", true},
      {"creator needs create on the new group", "", {}, true, "UserGroupId", "G2", false},
      {"move with create on the new group", "", {{"G1", "edit"}, {"G2", "create"}}, false, "UserGroupId", "G2", true},
      {"move without create on the new group", "", {{"G1", "edit"}, {"G2", "edit"}}, false, "UserGroupId", "G2", false},
      {"move without edit on the old group", "", {{"G1", "read"}, {"G2", "create"}}, false, "UserGroupId", "G2", false},
      {"to the default group needs create there", "", {{"G1", "edit"}}, false, "UserGroupId", std::nullopt, false},
      {"to the default group with create",
       "",
       {{"G1", "edit"}, {"", "create"}},
       false,
       "UserGroupId",
       std::nullopt,
       true},
  };
  for (const auto& c : cases) {
    // A new user per case keeps the rights of the previous row from adding to this one.
    SharedInstance<SettingsManager>::reset();
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(QString("U1"));
    user->setGeneralRights(UserData::RightData::initFromIdList(c.general));
    std::map<QString, UserData::RightData> groupRights;
    // Groups a row does not mention get no entry at all, so a missing right is tested as missing
    // and not as an empty one.
    for (const auto& [group, rights] : c.groups) groupRights[group] = UserData::RightData::initFromIdList(rights);
    user->setGroupRights(groupRights);
    auto object = TestObjectData::create();
    object->setOwnTag("UserGroupId", "G1");
    // Matching the user id set above is what makes the user the creator.
    object->setOwnTag("CreatorId", c.isCreator ? "U1" : "U2");
    EXPECT_EQ(object->isTagValueAllowed(c.key, c.value), c.allowed) << c.name;
  }
}

TEST_F(ObjectDataTest, ChildrenAreNamedByPathComponents) {
  auto object = TestObjectData::create();
  auto named = activator("A1");
  // An empty id is allowed, and its path component is then the bare prefix "activator:".
  auto unnamed = activator("");
  object->addActivator(named);
  object->addActivator(unnamed);
  object->addRemovalMarker("gone");

  EXPECT_EQ(object->child("media"), object->mediaContainer());
  EXPECT_EQ(object->child("Media"), nullptr);
  EXPECT_EQ(object->child("activator:A1"), named);
  EXPECT_EQ(object->child("activator:"), unnamed);
  // A marker and an unknown id give the same null result; a caller cannot tell them apart here.
  EXPECT_EQ(object->child("activator:gone"), nullptr);
  EXPECT_EQ(object->child("activator:missing"), nullptr);
  EXPECT_EQ(object->child("A1"), nullptr);

  EXPECT_EQ(named->path(*object), QStringList{"activator:A1"});
  EXPECT_EQ(object->mediaContainer()->path(*object), QStringList{"media"});
  // The new activator has the same id as the held one, but identity decides, not the id. Otherwise
  // a detached copy would get a path that leads to a different instance.
  EXPECT_EQ(object->childPathComponents(*activator("A1")), std::nullopt) << "only the held instance is named";
  // Resolving the path returned above leads back to the same instance, so path and resolve are
  // inverse to each other.
  EXPECT_EQ(object->resolve({"activator:A1"}), named);
}

TEST_F(ObjectDataTest, OnlyUserChangesAnywhereBelowPutTheObjectOutOfSync) {
  auto object = TestObjectData::create();
  auto held = activator("A1");
  object->addActivator(held);
  // The flag is set by hand so that a later false can come only from the change under test. It is
  // set again before each further change, as a cleared flag would hide whether that one had an
  // effect.
  object->setSyncWithFile(true);

  // With these arguments the change is reported as not made by the user, which must leave the flag
  // alone for the object and for what it holds.
  object->markChanged(false, false);
  held->markChanged(false, false);
  EXPECT_TRUE(object->isSyncWithFile());

  held->setTagValue("Comment", QString("moved"));
  EXPECT_FALSE(object->isSyncWithFile()) << "a user change of an activator bubbles up";

  object->setSyncWithFile(true);
  object->mediaContainer()->addMediaEntry(MediaEntryData::create("M1"));
  EXPECT_FALSE(object->isSyncWithFile()) << "so does a new media entry";

  object->setSyncWithFile(true);
  object->setTagValue("Description", QString("new"));
  EXPECT_FALSE(object->isSyncWithFile());
}

TEST_F(ObjectDataTest, AvatarIsCachedPerFileIdAndDroppedWhenItCannotLoad) {
  // The width tells the pictures apart, since JPEG compression does not keep pixels exactly. A
  // failed ASSERT leaves just this lambda, not the test.
  const auto writePicture = [](const QString& fileId, int width) {
    QImage image(width, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(FileStore::writeAtomically(*MediaEntryData::avatarImageFileURL(fileId), FileStore::jpegData(image)));
  };
  // The second argument of create is the text file id, left empty here; the picture is found by
  // the third one.
  const auto avatarEntry = [](const QString& mediaId, const QString& fileId) {
    auto entry = MediaEntryData::create(mediaId, std::nullopt, fileId);
    entry->setTagValue("MediaType", QString("avatar"));
    return entry;
  };
  writePicture("F1", 20);
  writePicture("F2", 30);
  auto object = TestObjectData::create();
  EXPECT_EQ(object->avatarImage(), std::nullopt);

  object->mediaContainer()->addMediaEntry(avatarEntry(ObjectData::defaultAvatarMediaId, "F1"));
  ASSERT_TRUE(object->avatarImage());
  EXPECT_EQ(object->avatarImage()->width(), 20);
  // The file now holds a picture 25 wide, but the cache goes by file id, so 20 is still the right
  // answer.
  writePicture("F1", 25);
  EXPECT_EQ(object->avatarImage()->width(), 20) << "the same file id is not read again";

  // The same media id replaces the entry. Its new file id no longer matches the cached one, so the
  // picture is read again.
  object->mediaContainer()->addMediaEntry(avatarEntry(ObjectData::defaultAvatarMediaId, "F2"));
  EXPECT_EQ(object->avatarImage()->width(), 30);

  // No picture was written for "F3". The old image must not linger, or the object would show a
  // picture it no longer has.
  object->mediaContainer()->addMediaEntry(avatarEntry(ObjectData::defaultAvatarMediaId, "F3"));
  EXPECT_EQ(object->avatarImage(), std::nullopt) << "a picture that cannot load empties the cache";

  writePicture("F2", 30);  // replacing the entry deleted the picture it no longer used
  object->mediaContainer()->addMediaEntry(avatarEntry("Chosen", "F2"));
  // The default entry still points to the missing "F3", so a width of 30 can come only from the
  // entry named by this tag.
  object->setOwnTag("AvatarMediaId", "Chosen");
  EXPECT_EQ(object->avatarImage()->width(), 30);
}

TEST_F(ObjectDataTest, UnlockHintsNameDescribedActivatorsWithTheirPlace) {
  // Needed for "Description_de" to be the text that the hint picks up.
  SettingsManager::shared()->setCurrentLanguageId("de");
  auto object = TestObjectData::create();
  auto described = activator("A1", QString("lat:1.0,lon:2.0,rad:3.0"));
  described->setTagValue("Description_de", QString("Am Tor"));
  object->addActivator(described);
  object->addActivator(activator("A2"));
  object->addRemovalMarker("A3");
  // Starting with one hint shows that the collector appends. "A2" has no description and "A3" is a
  // marker, so just "A1" adds to it.
  std::vector<ObjectData::UnlockHint> hints{{"earlier", std::nullopt}};
  object->collectUnlockHints(hints);
  ASSERT_EQ(hints.size(), 2U);
  EXPECT_EQ(hints[1].first, "Am Tor");
  EXPECT_EQ(hints[1].second, (LocationArea{1, 2, 3}));
}

// The ancestors stand in turns in the local and the server world; each names its parent with text after the id.
TEST_F(ObjectDataTest, ContextNamesTheContainerAncestorsOfTheObjectsGroupBeforeTheGroup) {
  struct Ancestor {
    ObjectClass objectClass;
    QString group;
    std::optional<QString> description;
  };
  struct Case {
    const char* name;
    std::vector<Ancestor> ancestors;
    QString group;
    int count;
    QStringList expected;
    bool loop = false;
  };
  using enum ObjectClass;
  // When the group has a text, one line is kept for it: count 2 gives one ancestor and the group.
  // The limit is tested after an ancestor was added, so count 1 gives the same two lines. Group
  // "G2" has no text, so both lines go to ancestors. In the loop case five lines are asked for and
  // three come, because an ancestor met again ends the walk.
  const std::vector<Case> cases{
      {"count 2 leaves room for the group", {{museum, "G1", "Hall"}, {book, "G1", "Guide"}}, "G1", 2,
       {"Hall", "CITY MUSEUMS"}},
      {"count 1 is tested after the first ancestor", {{museum, "G1", "Hall"}, {book, "G1", "Guide"}}, "G1", 1,
       {"Hall", "CITY MUSEUMS"}},
      {"no group text reserves no line", {{museum, "G2", "Hall"}, {book, "G2", "Guide"}}, "G2", 2,
       {"Hall", "Guide"}},
      {"another group's container is passed over", {{museum, "G2", "Other"}, {exhibition, "G1", "Show"}}, "G1", 3,
       {"Show", "CITY MUSEUMS"}},
      {"other classes and undescribed containers are passed over",
       {{painting, "G1", "Picture"}, {museum, "G1", std::nullopt}, {project, "G1", "Plan"}}, "G1", 3,
       {"Plan", "CITY MUSEUMS"}},
      {"the default group", {{artGallery, "", "Gallery"}}, "", 2, {"Gallery"}},
      {"a loop ends the walk", {{museum, "G1", "Hall"}, {book, "G1", "Guide"}}, "G1", 5,
       {"Hall", "Guide", "CITY MUSEUMS"}, true},
      {"no lines asked", {{museum, "G1", "Hall"}}, "G1", 0, {}},
  };
  // Gives ids in the 8-4-4-4-12 form of a UUID: index 1 becomes
  // "00000001-0000-0000-0000-000000000000".
  const auto idOf = [](size_t index) {
    return QString("%1-0000-0000-0000-000000000000").arg(index, 8, 10, QChar('0'));
  };
  for (const auto& c : cases) {
    resetShared();
    auto group = UserGroupServerData::initWithGroupId("G1");
    group->setTagValue("Description", QString("City museums"));
    WorldServerData::shared()->groups()->insert(group);
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G2"));
    for (size_t index = 0; index < c.ancestors.size(); ++index) {
      const auto& ancestor = c.ancestors[index];
      auto object = TestObjectData::create(idOf(index), ancestor.objectClass);
      // The default group is expressed by a null tag, not by an empty text.
      object->setOwnTag("UserGroupId", ancestor.group.isEmpty() ? std::nullopt : std::optional(ancestor.group));
      object->setOwnTag("Description", ancestor.description);
      // Each ancestor names the next, and the last names none unless the case is a loop, where it
      // points back to index 0. The added " x" requires the walk to read the id from the start of
      // the text.
      if (index + 1 < c.ancestors.size() || c.loop)
        object->setOwnTag("ParentObjectId", idOf(c.loop && index + 1 == c.ancestors.size() ? 0 : index + 1) + " x");
      // Alternating the worlds makes a walk that looks in just one of them stop after the first
      // ancestor.
      if (index % 2 == 0)
        WorldLocalData::shared()->addObject(object);
      else
        WorldServerData::shared()->addObject(object);
    }
    // The starting object is in neither world; the walk needs just its own tags.
    auto object = TestObjectData::create("start");
    if (!c.group.isEmpty()) object->setOwnTag("UserGroupId", c.group);
    object->setOwnTag("ParentObjectId", idOf(0));
    EXPECT_EQ(object->contextTexts(std::nullopt, c.count), c.expected) << c.name;
  }
}

// The object lies in group "G1", which the user may edit; a parent must be one the user may extend.
TEST_F(ObjectDataTest, ParentMustBeAnObjectTheUserMayExtend) {
  // The general rights come last with an empty default, so that a single row has to name them.
  struct Case {
    const char* name;
    QString objectRights;
    std::optional<QString> parentId;
    bool allowed;
    QString general = {};
  };
  // Setting a parent needs edit on the object plus extend on the parent, or being the parent's
  // creator. "P-EXTEND (old)" fails because here the whole text has to be an id. The general
  // administrator may even name an unknown parent.
  const std::vector<Case> cases{
      {"no parent needs only edit", "edit", std::nullopt, true},
      {"parent in a group the user may extend", "edit", "P-EXTEND", true},
      {"parent in a group the user may only read", "edit", "P-READ", false},
      {"the user's own parent", "edit", "P-OWN", true},
      {"the whole text must name the parent", "edit", "P-EXTEND (old)", false},
      {"unknown parent", "edit", "P-UNKNOWN", false},
      {"a parent the user may extend, an object he may not edit", "read", "P-EXTEND", false},
      {"general admin", "read", "P-UNKNOWN", true, "admin"},
  };
  const auto parent = [](const QString& id, const QString& group, const QString& creator) {
    auto made = TestObjectData::create(id);
    made->setOwnTag("UserGroupId", group);
    made->setOwnTag("CreatorId", creator);
    return made;
  };
  for (const auto& c : cases) {
    resetShared();
    WorldServerData::shared()->addObject(parent("P-EXTEND", "G2", "U2"));
    WorldLocalData::shared()->addObject(parent("P-READ", "G3", "U2"));
    // The user has just read in "G3", so this parent can be accepted only because "U1" created it.
    WorldServerData::shared()->addObject(parent("P-OWN", "G3", "U1"));
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(QString("U1"));
    user->setGeneralRights(UserData::RightData::initFromIdList(c.general));
    user->setGroupRights({{"G1", UserData::RightData::initFromIdList(c.objectRights)},
                          {"G2", UserData::RightData::initFromIdList("extend")},
                          {"G3", UserData::RightData::initFromIdList("read")}});
    auto object = TestObjectData::create();
    object->setOwnTag("UserGroupId", "G1");
    EXPECT_EQ(object->isTagValueAllowed("ParentObjectId", c.parentId), c.allowed) << c.name;
  }
}

}  // namespace

}  // namespace object_data_test
