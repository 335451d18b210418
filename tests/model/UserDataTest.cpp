/*
 * Checks how a user is written to JSON and read back, which damage costs one field and which
 * rejects the whole user, how right ids are split and matched, and what signing out resets.
 * fullUser() supplies a user with every field set, and encoded() and decoded() convert it to and
 * from JSON. storedUserWith() changes a single key of that JSON, so a table case differs from a
 * good file in one place. Many checks encode the user again and compare the JSON, which covers
 * several fields at once.
 */
#include "model/UserServerData.h"

#include "core/DecodingError.h"
#include "core/RecordingObserver.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace user_data_test {

namespace {

using RightData = UserData::RightData;

// Stands for an absent key: storedUserWith() removes the key for it, whereas a JSON null would be
// written as a value.
const QJsonValue missing(QJsonValue::Undefined);

QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject fixture(const QString& name) {
  QFile file(fixturePath(QStringLiteral("model/")) + name);
  // ASSERT_TRUE needs a function returning void, so a file that can't be opened is reported here
  // and the test goes on with an empty object.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The file form is the default because it is the one that carries the server revision.
QJsonObject encoded(const UserData& user, const CodingContext& context = CodingContext::file()) {
  QJsonObject json;
  user.encode(json, context);
  return json;
}

// A DecodingError passes through to the caller, who then gets no user at all.
std::shared_ptr<UserServerData> decoded(const QJsonObject& json, const CodingContext& context = CodingContext::file()) {
  auto user = UserServerData::create();
  user->decode(json, context);
  return user;
}

QImage avatarPicture() {
  // The sides differ, so swapped width and height would show in the size check. Pixels are not
  // compared, since JPEG does not keep them exactly.
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  return image;
}

// A signed-in user with something in every field.
std::shared_ptr<UserServerData> fullUser() {
  auto user = UserServerData::create();
  user->setUserId(QString("user-7"));
  user->setNickname("Ada");
  user->setEmail("ada@example.org");
  user->setAvatar(avatarPicture());
  user->setGeneralRights(RightData({"read", "create"}));
  user->setGroupRights({{"museum", RightData({"edit", "admin"})}, {"", RightData({"read"})}});
  user->setFavouriteObjectIds({"object-1", "object-2"});
  // Not 0, because 0 is what a lost or unreadable revision falls back to.
  user->setServerRevision(42);
  return user;
}

// The settings file of a signed-in user, with one key replaced or removed.
QJsonObject storedUserWith(const QString& key, const QJsonValue& value) {
  QJsonObject json = encoded(*fullUser());
  if (value.isUndefined())
    json.remove(key);
  else
    json.insert(key, value);
  return json;
}

}  // namespace

TEST(UserDataTest, JsonRoundTripKeepsEveryField) {
  const auto user = fullUser();
  const QJsonObject json = encoded(*user);

  // The JSON key differs from the name of the getter. Both this array and the right ids come from
  // unordered sets but are compared in sorted order, so encoding has to sort them.
  EXPECT_EQ(json.value("favouriteObjects").toArray(), QJsonArray({"object-1", "object-2"}));
  EXPECT_FALSE(json.contains("favouriteObjectIds"));
  EXPECT_EQ(json.value("rights").toObject(), parse(R"({"ids": ["create", "read"]})"));
  EXPECT_EQ(json.value("serverRevision"), 42);
  const QByteArray jpeg = QByteArray::fromBase64(json.value("avatar").toString().toLatin1());
  // These two bytes open every JPEG stream.
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")) << "the avatar is stored as JPEG";

  const auto copy = decoded(json);
  EXPECT_EQ(copy->userId(), QString("user-7"));
  EXPECT_EQ(copy->nickname(), "Ada");
  EXPECT_EQ(copy->email(), "ada@example.org");
  ASSERT_TRUE(copy->avatar());
  EXPECT_EQ(copy->avatar()->size(), avatarPicture().size());
  EXPECT_EQ(copy->generalRights().ids(), user->generalRights().ids());
  ASSERT_EQ(copy->groupIds(), (QStringList{"", "museum"}));
  EXPECT_EQ(copy->groupRights().at("museum").ids(), (QSet<QString>{"edit", "admin"}));
  EXPECT_EQ(copy->groupRights().at("").ids(), QSet<QString>{"read"});
  EXPECT_EQ(copy->favouriteObjectIds(), user->favouriteObjectIds());
  EXPECT_EQ(copy->serverRevision(), 42);
}

TEST(UserDataTest, SignedOutUserWritesNullsAndReadsBack) {
  const auto user = UserServerData::create();
  const QJsonObject json = encoded(*user);
  // A signed-out user has a null id in the JSON. The key has to be there, because decoding treats
  // a missing "userId" as damage.
  EXPECT_TRUE(json.value("userId").isNull());
  EXPECT_TRUE(json.value("avatar").isNull());
  EXPECT_EQ(json.value("serverRevision"), 0);

  const auto copy = decoded(json);
  EXPECT_FALSE(copy->userId());
  EXPECT_FALSE(copy->avatar());
}

TEST(UserDataTest, ServerRevisionTravelsInFilesOnly) {
  const auto user = fullUser();
  EXPECT_FALSE(encoded(*user, CodingContext::serverMessage()).contains("serverRevision"));

  // Written in the file form, so the revision 42 is in the JSON. Reading it as a server message
  // must still ignore it and leave 0.
  QJsonObject message = encoded(*user, CodingContext::file());
  EXPECT_EQ(decoded(message, CodingContext::serverMessage())->serverRevision(), 0);

  struct Case {
    QJsonValue stored;
    qint64 revision;
  };
  // A whole number is taken as it is. The text "7" and the fraction 1.5 are not converted or
  // rounded but give 0, as null and a missing key do.
  for (const auto& c : std::vector<Case>{{7, 7}, {"7", 0}, {1.5, 0}, {QJsonValue::Null, 0}, {missing, 0}}) {
    // The value is wrapped in an array because a JSON document can hold only an array or an
    // object.
    EXPECT_EQ(decoded(storedUserWith("serverRevision", c.stored))->serverRevision(), c.revision)
        << QJsonDocument(QJsonArray{c.stored}).toJson().toStdString();
  }
}

// What cannot be read costs only itself, and whatever was there but is dropped is noted, so that the
// settings keep the file's original before the next save writes the rest.
TEST(UserDataTest, CollectionsAndAvatarFallBackInsteadOfFailing) {
  // The field kept is what the user writes under the same key after reading the value, and noted
  // says whether the report must mention a loss. Missing keys and nulls lose nothing and stay
  // unnoted, while the favourites ["object-1", 2] keep "object-1" and note the dropped 2.
  struct Case {
    const char* name;
    const char* key;
    QJsonValue value;
    QJsonValue kept;
    bool noted;
  };
  const QJsonObject noRights{{"ids", QJsonArray()}};
  const QJsonObject readRights{{"ids", QJsonArray{"read"}}};
  const std::vector<Case> cases{
      {"no favourites", "favouriteObjects", missing, QJsonArray(), false},
      {"favourites that are not texts", "favouriteObjects", QJsonArray{"object-1", 2}, QJsonArray{"object-1"}, true},
      {"favourites as one text", "favouriteObjects", "object-1", QJsonArray(), true},
      {"no rights", "rights", missing, noRights, false},
      {"rights without ids", "rights", QJsonObject{{"id", QJsonArray{"read"}}}, noRights, true},
      {"rights as one text", "rights", QJsonObject{{"ids", "read"}}, noRights, true},
      {"rights of another type", "rights", QJsonArray{"read"}, noRights, true},
      {"no group rights", "groupRights", missing, QJsonObject(), false},
      {"one damaged group entry", "groupRights", QJsonObject{{"a", readRights}, {"b", QJsonArray{"read"}}},
       QJsonObject{{"a", readRights}}, true},
      {"group rights of another type", "groupRights", "museum", QJsonObject(), true},
      {"no avatar", "avatar", missing, QJsonValue::Null, false},
      {"avatar null", "avatar", QJsonValue::Null, QJsonValue::Null, false},
      {"avatar that is no picture", "avatar", QString::fromLatin1(QByteArray("not a picture").toBase64()),
       QJsonValue::Null, true},
      {"revision null", "serverRevision", QJsonValue::Null, 0, false},
      {"revision as text", "serverRevision", "7", 0, true},
      {"revision beyond exact integers", "serverRevision", 1e300, 0, true},
  };
  for (const auto& c : cases) {
    // Declared outside the assertion, which runs its statement in a scope of its own.
    std::shared_ptr<UserServerData> user;
    // A new report for each case, or a note from an earlier one would make a silent loss look
    // reported.
    DecodingReport report;
    // Stops the test on a throw, since user would still be null and the next check would
    // dereference it.
    ASSERT_NO_THROW(user = decoded(storedUserWith(c.key, c.value), CodingContext::file(&report))) << c.name;
    EXPECT_EQ(user->userId(), QString("user-7")) << c.name << ": the user stays signed in";
    EXPECT_EQ(encoded(*user).value(c.key), c.kept) << c.name;
    EXPECT_EQ(!report.isEmpty(), c.noted) << c.name << ": " << report.summary().toStdString();
  }
}

TEST(UserDataTest, LegacyFileWithoutAvatarKeepsTheUserSignedIn) {
  // Read from a stored file and not built with encoded(), so a later change to the encoding can't
  // alter what this test feeds in.
  const auto user = decoded(fixture("user-without-avatar.json"));
  EXPECT_EQ(user->userId(), QString("user-7"));
  EXPECT_FALSE(user->avatar());
  EXPECT_TRUE(user->groupRights().at("museum").hasRight(AccessRight::edit));
  EXPECT_EQ(user->favouriteObjectIds(), QSet<QString>{"object-1"});
  EXPECT_EQ(user->serverRevision(), 12);
}

TEST(UserDataTest, DamagedUserThrowsAndChangesNothing) {
  struct Case {
    const char* name;
    const char* key;
    QJsonValue value;
  };
  // The wrong type for an avatar rejects the user, unlike a text that holds no picture, which the
  // fallback test expects to be dropped with a note.
  const std::vector<Case> cases{
      {"no user id", "userId", missing},
      {"user id of the wrong type", "userId", 7},
      {"no nickname", "nickname", missing},
      {"nickname null", "nickname", QJsonValue::Null},
      {"no e-mail", "email", missing},
      {"avatar of the wrong type", "avatar", QJsonArray{}},
  };
  // The values differ from those of fullUser(), such as revision 3 against 42, so a field taken
  // over before the error would show in the comparison. The same user serves all cases, as none of
  // them may change it.
  auto user = UserServerData::create();
  user->setUserId(QString("someone"));
  user->setGeneralRights(RightData({"read"}));
  user->setServerRevision(3);
  const QJsonObject before = encoded(*user);

  for (const auto& c : cases) {
    EXPECT_THROW(user->decode(storedUserWith(c.key, c.value), CodingContext::file()), DecodingError) << c.name;
    EXPECT_EQ(encoded(*user), before) << c.name;
  }
}

TEST(UserDataTest, RightsFromIdListSplitAtSemicolonsOnly) {
  struct Case {
    QString text;
    QSet<QString> ids;
  };
  // For example, ";read;;create;read;" splits into empty pieces, "read" twice and "create". The
  // empty pieces are dropped and the set merges the repeated one. Spaces, commas and letter case
  // stay part of an id.
  const std::vector<Case> cases{
      {"", {}},
      {";", {}},
      {"read", {"read"}},
      {";read;;create;read;", {"read", "create"}},
      {"read ;edit", {"read ", "edit"}},
      {" admin", {" admin"}},
      {"Admin;admin", {"Admin", "admin"}},
      {"a,b;c", {"a,b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RightData::initFromIdList(c.text).ids(), c.ids) << c.text.toStdString();
}

TEST(UserDataTest, RightsMatchExactTexts) {
  // The ids become "Admin", "edit " with its space, and "read", and only the last equals the text
  // of a right.
  const auto rights = RightData::initFromIdList("Admin;edit ;read");
  EXPECT_FALSE(rights.hasRight(AccessRight::admin));
  EXPECT_FALSE(rights.hasRight(AccessRight::edit));
  EXPECT_TRUE(rights.hasRight(AccessRight::read));
}

TEST(UserDataTest, ClearSignsOutAndTellsObserversOnce) {
  const auto user = fullUser();
  const auto observer = std::make_shared<RecordingObserver>();
  user->addObserver("test", observer);

  user->clear();
  // Runs pending main-queue work before the journal is read, as a notification posted there would
  // not have arrived yet.
  drainMainQueue();

  EXPECT_FALSE(user->userId());
  EXPECT_TRUE(user->nickname().isEmpty());
  EXPECT_TRUE(user->email().isEmpty());
  EXPECT_FALSE(user->avatar());
  EXPECT_TRUE(user->generalRights().ids().isEmpty());
  EXPECT_TRUE(user->groupIds().isEmpty());
  EXPECT_TRUE(user->favouriteObjectIds().isEmpty());
  EXPECT_EQ(user->serverRevision(), 0);
  // One entry in the journal, although clearing resets many fields.
  EXPECT_EQ(observer->calls(), (RecordingObserver::Journal{{"test", false}}));
  // Compares the whole file form with that of a new user, which also catches an encoded field that
  // the checks above don't name.
  EXPECT_EQ(encoded(*user), encoded(*UserServerData::create()));
}

}  // namespace user_data_test
