#include "model/LocalObjectFixture.h"

#include "model/AccessRightsProtocol.h"
#include "model/ActivatorData.h"
#include "model/UserData.h"

#include <functional>
#include <vector>

namespace unpublished_work_test {

namespace {

// U1 made "OBJ-1" in the group "G", in which U2 may edit, extend and remove as well.
class UnpublishedWorkTest : public LocalObjectFixture {
 protected:
  void SetUp() override {
    LocalObjectFixture::SetUp();
    server->setTagValue("UserGroupId", QStringLiteral("G"));
  }

  static void signIn(const std::optional<QString>& userId) {
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(userId);
    user->setGroupRights({{"G", UserData::RightData(QSet<QString>{"edit", "extend", "remove"})}});
  }
  static bool mayChange(const TaggableData& item) {
    const auto rights = item.currentUserRights();
    return rights->canEdit() || rights->canExtend() || rights->canRemove();
  }
  static QJsonObject fileWithout(const ObjectLocalData& object, const QString& key) {
    QJsonObject json = fileForm(object);
    json.remove(key);
    return json;
  }
};

}  // namespace

// The signed-in user's first change makes the copy's unpublished changes theirs: another user may change neither the
// object nor its activators while they are unpublished, the file keeps the author, and once the changes are gone the
// next user's change is that user's.
TEST_F(UnpublishedWorkTest, ChangesAreTheirAuthorsUntilPublishedOrReverted) {
  const auto copy = localCopy();
  EXPECT_FALSE(copy->authorId().has_value()) << "a copy without changes is nobody's work";
  copy->setTagValue("Comment", QStringLiteral("U1's note"));
  EXPECT_EQ(copy->authorId(), QString("U1"));
  const auto activator = copy->findActivator("ACT-1");
  ASSERT_TRUE(activator);

  struct Case {
    std::optional<QString> signedIn;
    bool holdsAnothersWork;
  };
  for (const Case& c : {Case{"U2", true}, Case{std::nullopt, true}, Case{"U1", false}}) {
    SCOPED_TRACE(c.signedIn.value_or("nobody").toStdString());
    signIn(c.signedIn);
    EXPECT_EQ(copy->holdsAnotherUsersWork(), c.holdsAnothersWork);
    EXPECT_EQ(activator->holdsAnotherUsersWork(), c.holdsAnothersWork) << "an activator is the object's";
    if (c.signedIn) {
      EXPECT_EQ(mayChange(*copy), !c.holdsAnothersWork);
      EXPECT_EQ(mayChange(*activator), !c.holdsAnothersWork);
    }
  }

  ASSERT_TRUE(copy->saveToFile());
  EXPECT_EQ(reloaded(*copy)->authorId(), QString("U1"));

  copy->revertChanges(ChangeScope::all);
  signIn("U2");
  EXPECT_FALSE(copy->holdsAnotherUsersWork()) << "nothing unpublished is left";
  EXPECT_TRUE(mayChange(*copy));
  copy->setTagValue("Comment", QStringLiteral("U2's note"));
  EXPECT_EQ(copy->authorId(), QString("U2"));
}

// However one author's work ends, published, reverted, or gone already when a file naming them was written, the next
// user's first change is that user's own, with nothing read in between, and stays so in the file.
TEST_F(UnpublishedWorkTest, AChangeAfterAnAuthorsWorkEndedIsItsMakers) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ObjectLocalData>(const std::shared_ptr<ObjectLocalData>& copy)> endWork;
  };
  const auto note = QStringLiteral("U1's note");
  const std::vector<Case> cases{
      {"reverted",
       [](const std::shared_ptr<ObjectLocalData>& copy) {
         copy->revertChanges(ChangeScope::all);
         return copy;
       }},
      {"published",
       [&](const std::shared_ptr<ObjectLocalData>& copy) {
         // As the server's answer does: its copy takes the change, and what it holds now is dropped here.
         server->setTagValue("Comment", note);
         copy->dropSyncedValues(ChangeScope::all, server);
         return copy;
       }},
      {"a file naming an author without changes",
       [](const std::shared_ptr<ObjectLocalData>& copy) {
         QJsonObject file = fileForm(*copy);
         file.insert("tags", QJsonObject());
         WorldLocalData::shared()->removeObject(copy->objectId());
         auto loaded = ObjectLocalData::create();
         loaded->decode(file, CodingContext::file());
         WorldLocalData::shared()->addObject(loaded);
         WorldLocalData::shared()->linkObjectsToServerWorld();
         return loaded;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn("U1");
    server->setTagValue("Comment", std::nullopt);
    const auto copy = localCopy();
    copy->setTagValue("Comment", note);
    ASSERT_EQ(copy->authorId(), QString("U1"));
    const auto after = c.endWork(copy);
    ASSERT_FALSE(after->hasChangesToCommit(ChangeScope::all, false));

    signIn("U2");
    after->setTagValue("Comment", QStringLiteral("U2's note"));
    EXPECT_EQ(after->authorId(), QString("U2"));
    EXPECT_FALSE(after->holdsAnotherUsersWork());
    ASSERT_TRUE(after->saveToFile());
    EXPECT_EQ(reloaded(*after)->authorId(), QString("U2"));
    WorldLocalData::shared()->removeObject(after->objectId());
  }
}

// An older file names no author: whoever made its changes, they stay open to every user, as they were, and stay so
// until they are published or reverted. A file that names nobody ("authorId": null) holds nobody's work.
TEST_F(UnpublishedWorkTest, ChangesOfAnOlderFileStayTheDevicesUntilPublished) {
  const auto copy = localCopy();
  copy->setTagValue("Comment", QStringLiteral("a note"));
  struct Case {
    const char* name;
    QJsonObject file;
    std::optional<QString> author;
  };
  QJsonObject nobody = fileForm(*copy);
  nobody.insert("authorId", QJsonValue());
  const std::vector<Case> cases{{"older file", fileWithout(*copy, "authorId"), QString()},
                                {"nobody's", nobody, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn("U1");
    auto loaded = ObjectLocalData::create();
    loaded->decode(c.file, CodingContext::file());
    loaded->setMaster(server);
    EXPECT_EQ(loaded->authorId(), c.author);
    signIn("U2");
    EXPECT_FALSE(loaded->holdsAnotherUsersWork());
    EXPECT_TRUE(mayChange(*loaded));
    loaded->setTagValue("Comment", QStringLiteral("U2's note"));
    EXPECT_EQ(loaded->authorId(), c.author ? c.author : QString("U2"));
  }
}

}  // namespace unpublished_work_test
