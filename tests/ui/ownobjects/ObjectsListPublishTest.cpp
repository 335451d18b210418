#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "server/DataRequestFixture.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/ownobjects/ObjectsListModel.h"
#include "ui/ownobjects/OwnObjectsWorld.h"

#include <QJsonDocument>

namespace objects_list_publish_test {

using namespace std::chrono_literals;
using Action = ObjectsListModel::SwipeAction;

namespace {

// The signed-in user may do anything with objects outside groups; the stand-in holds "OBJ-1", whose local copy
// the user edited and now publishes, reverts or removes from its row in the objects list.
class ObjectsListPublishTest : public DataRequestFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside the base's SetUp returns from that function alone; the wrapper ends
    // this one too, so nobody is signed in on a fixture that did not start.
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    signInWithEveryRight();
    // The filter asks for the object's group, which is the stand-in's objects' own: none.
    const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
    group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
    WorldServerData::shared()->groups()->insert(group);
    model.filter = OwnObjectsWorld::screenFilter();
    // No view is attached, so the model's wish for a reload goes straight back to the model.
    model.reloadList = [this] { model.reload(); };
  }
  void TearDown() override {
    // The alert queue is shared between tests: an alert left over here would be the current one in
    // the next test.
    AlertQueue::sequenced().clear();
    DataRequestFixture::TearDown();
  }
  // The object has to be fetched before its copy is edited, hence the wait. The access time puts
  // the copy in the list, and the reload makes the model take it up.
  std::shared_ptr<ObjectLocalData> editedCopy(const QString& description) {
    bool fetched = false;
    request->objectData("OBJ-1", [&](DataRequestStatus status, auto&&...) { fetched = status == DataRequestStatus::success; });
    EXPECT_TRUE(waitUntil([&] { return fetched; }, 15s));
    const auto object = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
    object->setTagValue("Description", description);
    object->setLastAccessTime(QDateTime::currentDateTimeUtc());
    model.reload();
    return object;
  }
  QJsonObject serverTags(const QString& objectId) {
    server->send({{"showContent", objectId}});
    const QString prefix = QStringLiteral("Content of %1: ").arg(objectId);
    const QStringList lines = server->errorOutput().split('\n');
    // Searching from the end finds the latest printout, not one from an earlier call. After the
    // prefix one more word is skipped, and section keeps the spaces inside the JSON that follows.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->startsWith(prefix))
        return QJsonDocument::fromJson(line->mid(prefix.size()).section(' ', 1).toUtf8()).object().value("tags").toObject();
    }
    return {};
  }
  static std::shared_ptr<SequencedAlert> currentAlert() { return OwnObjectsWorld::currentAlert(); }
  static bool allAnswered() {
    return waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 15s);
  }

  OwnObjectsWorld::AlertWindow alertWindow;
  ObjectsListModel model;
};

}  // namespace

TEST_F(ObjectsListPublishTest, APublishSwipeSendsTheChangeWithItsComment) {
  const auto object = editedCopy("Fountain at dusk");
  ASSERT_EQ(model.rowCount(), 1);
  ASSERT_EQ(model.leadingActions(0), (std::vector<Action>{Action::edit, Action::publish, Action::clone}));
  // Stays empty until the callback runs, so "not called" and "called with false" can be told
  // apart.
  std::optional<bool> result;
  model.perform(Action::publish, model.objectIds().front(), [&](bool ok) { result = ok; });
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  alert->textFields().front()->editText("Evening light");
  // The confirming action is the last one, whatever stands before it.
  alert->tapAction(alert->actions().size() - 1);
  EXPECT_EQ(result, true);
  // The state is 2 while the message is under way and 0 once it is answered, so this must be
  // checked before waiting.
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(object), 2);
  EXPECT_TRUE(model.leadingActions(0) == (std::vector<Action>{Action::edit, Action::clone}))
      << "no publishing while the change is on its way";
  // The stand-in's object names no creator, which its check reports.
  EXPECT_TRUE(model.trailingActions(0) == (std::vector<Action>{Action::favouriteOn, Action::analyse}))
      << "neither revert, clear nor remove while the change is on its way";
  ASSERT_TRUE(allAnswered());
  EXPECT_EQ(serverTags("OBJ-1").value("Description").toString(), "Fountain at dusk")
      << server->errorOutput().right(600).toStdString();
  EXPECT_EQ(ServerCommunicationManager::shared()->syncState(object), 0);
}

TEST_F(ObjectsListPublishTest, ARemovalSwipeIsSentAsTheObjectsRemovalWhenPublished) {
  const auto object = editedCopy("Fountain");
  // Drops the pending edit, leaving the removal as the change that gets published below.
  ServerCommunicationManager::shared()->cancelCommits({object});
  object->setLastAccessTime(QDateTime::currentDateTimeUtc());
  model.reload();
  ASSERT_EQ(ServerCommunicationManager::shared()->syncState(object), 0);
  model.perform(Action::remove, model.objectIds().front(), [](bool) {});
  // Confirming the removal marks the local object; the server's object goes only with the
  // publishing further down. The queue is drained before the mark is checked.
  currentAlert()->tapAction(1);
  drainMainQueue();
  ASSERT_TRUE(object->isToBeDeleted());
  ASSERT_EQ(model.trailingActions(0).at(1), Action::revert);

  model.perform(Action::publish, model.objectIds().front(), [](bool) {});
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  alert->textFields().front()->editText("Taken down");
  alert->tapAction(alert->actions().size() - 1);
  ASSERT_TRUE(allAnswered());
  EXPECT_TRUE(serverTags("OBJ-1").isEmpty()) << "the stand-in no longer holds the object";
}

}  // namespace objects_list_publish_test
