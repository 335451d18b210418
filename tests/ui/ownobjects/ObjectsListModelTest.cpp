/*
 * Checks how ObjectsListModel turns the local world and a filter into an ordered list of ids, and
 * how taps, swipes and relayed edit or clone calls reach the selection, the screen and the
 * objects. SetUp connects the model to its collaborators; a test then adds objects and calls
 * reload() before it asks for rows. Swipes run through perform(), which reports through a
 * callback: at once when it refuses or needs no question, otherwise after the alert has been
 * answered. Settings are read again at each step, so switching one between two calls changes what
 * the model allows.
 */
#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/Observable.h"
#include "core/SequencedAlert.h"
#include "model/FilterData.h"
#include "model/WorldLocalData.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/ownobjects/ObjectsListModel.h"
#include "ui/ownobjects/OwnObjectsWorld.h"
#include "ui/settings/SelectionManager.h"

#include <gtest/gtest.h>

namespace objects_list_model_test {

using Action = ObjectsListModel::SwipeAction;
using Actions = std::vector<ObjectsListModel::SwipeAction>;
using namespace OwnObjectsWorld;

namespace {

class CountingObserver : public Observer {
 public:
  // Counts calls whatever their arguments, since the test that uses it asks only whether a notice
  // came.
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++count; }
  int count = 0;
};

class ObjectsListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signIn();
    model.filter = screenFilter();
    model.selectionManager = selection;
    model.delegate = screen;
    // The model asks for a reload through this callback, which counts the request and rebuilds the
    // list at once. Tests can therefore read fresh ids right after an action, while their own
    // calls to model.reload() are not counted.
    model.reloadList = [this] {
      ++reloads;
      model.reload();
    };
  }
  // An object that isn't listed gives -1, so call this only after a reload that lists the object.
  int rowOf(const std::shared_ptr<ObjectLocalData>& object) const {
    return static_cast<int>(model.objectIds().indexOf(object->objectId()));
  }
  // Answers the alert on screen with its last action (the confirming one) or its first.
  static void answer(bool confirm) {
    // ASSERT_TRUE needs a void function and leaves only this helper, so without an alert the
    // failure is recorded and the calling test goes on.
    const auto alert = currentAlert();
    ASSERT_TRUE(alert);
    // With two actions, confirming taps index 1 and cancelling taps index 0.
    alert->tapAction(confirm ? alert->actions().size() - 1 : 0);
    drainMainQueue();
  }

  AlertWindow alertWindow;
  ObjectsListModel model;
  std::shared_ptr<SelectionManager> selection = SelectionManager::create();
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  int reloads = 0;
};

}  // namespace

TEST_F(ObjectsListModelTest, ListsOpenedObjectsThatPassTheFilterLatestOpenedFirst) {
  // The number ranks the opening, a larger one being later: 5, 3, 3, 1, 0 puts the gate first,
  // then the two ties, the fountain and the marked statue. An object with nullopt was never opened
  // and is not listed.
  const auto older = newObject("Older fountain", 1);
  const auto newer = publishedCopy("SRV-1", "Newer gate", 5);
  newObject("Never opened copy", std::nullopt);
  const auto tieFirst = newObject("Tie A", 3);
  const auto tieSecond = newObject("Tie B", 3);
  const auto marked = newObject("Marked statue", 0);
  marked->setToBeDeleted(true);

  EXPECT_TRUE(ObjectsListModel::orderedObjectIds(nullptr).isEmpty()) << "without a filter nothing is listed";

  // Equal times keep the order in which the world hands its objects out.
  QStringList walkOrder;
  WorldLocalData::shared()->forEachObject(true, [&](const std::shared_ptr<ObjectData>& object, bool&) {
    if (object == tieFirst || object == tieSecond) walkOrder.append(object->objectId());
  });
  model.reload();
  EXPECT_EQ(model.objectIds(), (QStringList{newer->objectId(), walkOrder[0], walkOrder[1], older->objectId(),
                                            marked->objectId()}));

  model.filter->setEnabledOnly(true);
  model.reload();
  EXPECT_FALSE(model.objectIds().contains(marked->objectId())) << "enabled only leaves the marked object out";

  // Switched off again so that the search text alone decides which rows remain.
  model.filter->setEnabledOnly(false);
  model.filter->setSearchText(QStringLiteral("gate"));
  model.reload();
  EXPECT_EQ(model.objectIds(), QStringList{newer->objectId()});
}

TEST_F(ObjectsListModelTest, APlainTapSelectsOnlyItsRowAndOpensTheObject) {
  const auto first = newObject("First", 2);
  const auto second = newObject("Second", 1);
  model.reload();
  // Another row is selected beforehand, to show that a plain tap replaces the selection instead of
  // adding to it.
  selection->select(second->objectId(), true, false);

  EXPECT_FALSE(model.selectRow(rowOf(first), false)) << "drawn unselected after opening";
  EXPECT_EQ(selection->selectedIds(), QSet<QString>{first->objectId()});
  EXPECT_EQ(screen->requests, QStringList{"open " + first->objectId()});

  model.deselectRow(rowOf(first), false);
  EXPECT_TRUE(selection->selectedIds().isEmpty()) << "outside selection mode a deselection empties the selection";
}

TEST_F(ObjectsListModelTest, InSelectionModeTapsAddAndRemoveIdsWithoutOpening) {
  const auto first = newObject("First", 2);
  const auto second = newObject("Second", 1);
  model.reload();
  // In selection mode the call returns true, so the row stays drawn as selected, unlike a plain
  // tap that opens its object.
  EXPECT_TRUE(model.selectRow(rowOf(first), true));
  EXPECT_TRUE(model.selectRow(rowOf(second), true));
  EXPECT_EQ(selection->selectedIds(), (QSet<QString>{first->objectId(), second->objectId()}));
  model.deselectRow(rowOf(first), true);
  EXPECT_EQ(selection->selectedIds(), QSet<QString>{second->objectId()});
  EXPECT_TRUE(screen->requests.isEmpty());
  model.clearSelection();
  EXPECT_TRUE(selection->selectedIds().isEmpty());
}

TEST_F(ObjectsListModelTest, ARowWhoseObjectIsGoneStaysSelectedAndOpensNothing) {
  const auto object = newObject("Soon gone", 1);
  model.reload();
  // Without a reload, row 0 still holds the id of the removed object, so the model has to cope
  // with a lookup that finds nothing. The tap then returns true, because nothing was opened.
  WorldLocalData::shared()->removeObject(object->objectId());
  EXPECT_TRUE(model.selectRow(0, false));
  EXPECT_TRUE(selection->isSelected(object->objectId()));
  EXPECT_TRUE(screen->requests.isEmpty());
  EXPECT_TRUE(model.trailingActions(0).empty()) << "a missing object has no actions";
}

TEST_F(ObjectsListModelTest, RelaysPassOnlyWhatTheUserMayEditOrCloneWhileCreationIsOn) {
  const auto mine = newObject("Mine", 1, "full");
  const auto readOnly = publishedCopy("SRV-R", "Theirs", 2, "readOnly");
  model.editElements({readOnly, mine});
  model.cloneElements({mine});
  // Neither of the next two calls may leave a request: creation is now off for the clone, and an
  // edit list without any editable object is not passed on, not even as an empty one.
  SettingsManager::shared()->setObjectCreationEnabled(false);
  model.cloneElements({mine});
  model.editElements({readOnly});
  EXPECT_EQ(screen->requests, (QStringList{"edit " + mine->objectId(), "clone " + mine->objectId()}));
}

TEST_F(ObjectsListModelTest, SwipeActionsFollowTheSettingTheRightsAndTheSyncState) {
  struct Case {
    const char* name;
    // True starts from publishedCopy(), which has nothing to commit; false starts from
    // newObject(), which does.
    bool published;
    const char* group;
    bool editing;
    bool markedForDeletion;
    Actions leading;
    Actions trailing;
  };
  // In these cases publish and revert appear together, where there is something to commit and
  // editing is on, while clear appears only where there is nothing to commit. Editing off empties
  // the leading side and leaves the favourite action, plus clear for an unchanged object.
  const std::vector<Case> cases{
      {"unchanged, full rights", true, "full", true, false, {Action::edit, Action::clone},
       {Action::favouriteOn, Action::clear, Action::remove}},
      {"unchanged, editing off", true, "full", false, false, {}, {Action::favouriteOn, Action::clear}},
      {"changes to commit", false, "full", true, false, {Action::edit, Action::publish, Action::clone},
       {Action::favouriteOn, Action::revert}},
      {"changes to commit, editing off", false, "full", false, false, {}, {Action::favouriteOn}},
      {"cooperative right", true, "coop", true, false, {Action::edit, Action::clone},
       {Action::favouriteOn, Action::remove}},
      {"edit right alone cannot clone", true, "editOnly", true, false, {Action::edit},
       {Action::favouriteOn, Action::clear}},
      {"extend right alone clones", true, "extendOnly", true, false, {Action::edit, Action::clone},
       {Action::favouriteOn, Action::clear}},
      {"read only", true, "readOnly", true, false, {}, {Action::favouriteOn, Action::clear}},
      {"marked for deletion reverts", true, "full", true, true, {Action::edit, Action::publish, Action::clone},
       {Action::favouriteOn, Action::revert}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    WorldLocalData::shared()->removeObject(QStringLiteral("SRV-CASE"));
    const auto object = testCase.published ? publishedCopy("SRV-CASE", "Case", 1, testCase.group)
                                           : newObject("Case", 1, testCase.group);
    // The mark counts as a change to commit, so a published object now offers publish and revert,
    // and no longer clear and remove.
    if (testCase.markedForDeletion) object->setToBeDeleted(true);
    SettingsManager::shared()->setEditingEnabled(testCase.editing);
    model.reload();
    EXPECT_EQ(model.leadingActions(rowOf(object)), testCase.leading);
    EXPECT_EQ(model.trailingActions(rowOf(object)), testCase.trailing);
    // Removal goes by the object's own id, so new objects, which are not given the id SRV-CASE,
    // don't pile up from case to case either.
    WorldLocalData::shared()->removeObject(object->objectId());
  }
}

TEST_F(ObjectsListModelTest, ShowSubObjectsNeedsAFilterAndAChildThatNamesTheObject) {
  // This id is exactly 36 characters long. The child below names it with "#north" added, 42
  // characters in all, and matches only if the comparison stops after the first 36.
  const auto parent = publishedCopy("PARENT-0000-0000-0000-00000000000001", "Hall", 3);
  // An unrelated object, to show that having other rows in the list is not enough to offer the
  // sub-objects.
  newObject("Elsewhere", 2);
  model.reload();
  EXPECT_EQ(model.leadingActions(rowOf(parent)), (Actions{Action::edit, Action::clone}));

  // The server's parent id may carry text after the 36 characters of the id.
  const auto child = ObjectLocalData::createLocalCopy(
      serverObject("CHILD-1", {{"ObjectClass", "detail"}, {"Description", "Column"}, {"CreatorId", authorId},
                               {"UserGroupId", "full"}, {"ParentObjectId", parent->objectId() + "#north"}}));
  // An object that was never opened isn't listed, so without this the child would have no row.
  opened(*child, 1);
  WorldLocalData::shared()->addObject(child);
  model.reload();
  EXPECT_EQ(model.leadingActions(rowOf(parent)), (Actions{Action::edit, Action::clone, Action::showSubObjects}));
  EXPECT_EQ(model.leadingActions(rowOf(child)), (Actions{Action::edit, Action::clone}));

  bool done = false;
  // No question is asked here: the callback has run by the time perform() returns. The action puts
  // the parent's id into the filter, and the reload callback rebuilds the list, which drops
  // "Elsewhere".
  model.perform(Action::showSubObjects, parent->objectId(), [&](bool ok) { done = ok; });
  EXPECT_TRUE(done);
  EXPECT_EQ(model.filter->parentObjectIds(), QSet<QString>{parent->objectId()});
  EXPECT_EQ(model.objectIds(), (QStringList{parent->objectId(), child->objectId()})) << "the object and its children";

  model.filter = nullptr;
  EXPECT_EQ(model.leadingActions(rowOf(parent)), (Actions{Action::edit, Action::clone})) << "only with a filter";
}

TEST_F(ObjectsListModelTest, TheFavouriteActionTurnsTheNextSwipesIcon) {
  const auto object = publishedCopy("SRV-F", "Fav", 1);
  model.reload();
  bool done = false;
  // The action names what the swipe will do, not the present state: once favouriteOn has run, the
  // row offers favouriteOff.
  model.perform(Action::favouriteOn, model.objectIds().front(), [&](bool ok) { done = ok; });
  EXPECT_TRUE(done) << "the favourite action reports that it ran";
  EXPECT_TRUE(object->isFavourite());
  EXPECT_EQ(model.trailingActions(0).front(), Action::favouriteOff);
  model.perform(Action::favouriteOff, model.objectIds().front(), [](bool) {});
  EXPECT_EQ(model.trailingActions(0).front(), Action::favouriteOn);
  // One reload for each of the two actions; the direct model.reload() above bypasses the counter.
  EXPECT_EQ(reloads, 2);
}

TEST_F(ObjectsListModelTest, ASwipeRemovalMarksTheObjectChangedAndOutOfStepWithItsFile) {
  const auto object = publishedCopy("SRV-X", "To go", 1);
  // Set to true first, so that the false expected later can only come from the removal.
  object->setSyncWithFile(true);
  const auto observer = std::make_shared<CountingObserver>();
  object->addObserver("test", observer);
  model.reload();
  // An optional tells a callback that never ran from one that reported false.
  std::optional<bool> result;
  model.perform(Action::remove, model.objectIds().front(), [&](bool ok) { result = ok; });
  answer(true);
  EXPECT_EQ(result, true);
  EXPECT_TRUE(object->isToBeDeleted());
  EXPECT_FALSE(object->isSyncWithFile());
  EXPECT_GT(observer->count, 0) << "who shows the object hears of the mark";
  // The removal only marks the object, so it keeps its row and can still be reverted.
  EXPECT_EQ(model.trailingActions(0), (Actions{Action::favouriteOn, Action::revert}));
}

TEST_F(ObjectsListModelTest, ConfirmationsRunOnOkAndReportCancelAndARepeatedSwipe) {
  const auto cleared = publishedCopy("SRV-C", "Clear me", 2);
  const auto fresh = newObject("Revert me", 1);
  model.reload();

  // Slot 0 serves the clear that is cancelled and later repeated, slot 1 the swipe refused in
  // between, and slot 2 the revert.
  std::vector<std::optional<bool>> results(3);
  model.perform(Action::clear, cleared->objectId(), [&](bool ok) { results[0] = ok; });
  model.perform(Action::clear, cleared->objectId(), [&](bool ok) { results[1] = ok; });
  EXPECT_EQ(results[1], false) << "a second swipe while the question waits is refused at once";
  answer(false);
  EXPECT_EQ(results[0], false);
  EXPECT_TRUE(WorldLocalData::shared()->findObject(cleared->objectId()));

  // Once the question is answered the same swipe is accepted again. Slot 0 still holds false from
  // the cancelled run, so a true can come only from this one.
  model.perform(Action::clear, cleared->objectId(), [&](bool ok) { results[0] = ok; });
  answer(true);
  EXPECT_EQ(results[0], true);
  EXPECT_FALSE(WorldLocalData::shared()->findObject(cleared->objectId())) << "the local copy is gone";
  EXPECT_TRUE(WorldServerData::shared()->findObject(cleared->objectId())) << "the server copy stays";

  model.perform(Action::revert, fresh->objectId(), [&](bool ok) { results[2] = ok; });
  answer(true);
  EXPECT_EQ(results[2], true);
  EXPECT_FALSE(WorldLocalData::shared()->findObject(fresh->objectId())) << "a never published object goes";
  // Both rows are gone without a reload call in the test, since the model asked for one through
  // reloadList.
  EXPECT_TRUE(model.objectIds().isEmpty());
}

TEST_F(ObjectsListModelTest, AnInconsistentObjectOffersItsCheckWhichReportsWhenAnswered) {
  const auto object = newObject("No creator", 1);
  // Taking away the creator id makes the object inconsistent, which adds the check as the last
  // trailing action.
  object->setTagValue(TaggableData::creatorIdKey, std::nullopt);
  model.reload();
  // An assertion that stops the test, because perform() refuses an action that is not on offer and
  // the steps below would then have no alert to answer.
  ASSERT_EQ(model.trailingActions(0).back(), Action::analyse);
  std::optional<bool> result;
  std::optional<bool> second;
  model.perform(Action::analyse, model.objectIds().front(), [&](bool ok) { result = ok; });
  model.perform(Action::analyse, model.objectIds().front(), [&](bool ok) { second = ok; });
  EXPECT_EQ(second, false) << "one check at a time";
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(AlertQueue::sequenced().currentId(), "RepairList");
  alert->tapAction(alert->actions().size() - 1);
  drainMainQueue();
  EXPECT_EQ(result, true);
}

TEST_F(ObjectsListModelTest, AnActionNoLongerOfferedDoesNotRun) {
  const auto object = publishedCopy("SRV-N", "Kept", 1);
  model.reload();
  // Switched off after the reload, when the row could already have offered the removal. perform()
  // has to check again when it runs, and it reports the refusal before it returns, without asking
  // anything.
  SettingsManager::shared()->setEditingEnabled(false);
  std::optional<bool> result;
  model.perform(Action::remove, model.objectIds().front(), [&](bool ok) { result = ok; });
  EXPECT_EQ(result, false);
  EXPECT_FALSE(currentAlert());
  EXPECT_FALSE(object->isToBeDeleted());
}

TEST_F(ObjectsListModelTest, APublicationRefusedWhenConfirmedSaysSoAndSendsNothing) {
  newObject("Unsent", 1);
  model.reload();
  std::optional<bool> result;
  std::optional<bool> second;
  // A new object has changes to commit and editing is still on, so the alert opens; the right to
  // publish is lost only afterwards.
  model.perform(Action::publish, model.objectIds().front(), [&](bool ok) { result = ok; });
  model.perform(Action::publish, model.objectIds().front(), [&](bool ok) { second = ok; });
  EXPECT_EQ(second, false) << "one publish alert at a time";
  const auto alert = currentAlert();
  ASSERT_TRUE(alert);
  alert->textFields().front()->editText(QStringLiteral("First draft"));
  // Editing is switched off while the comment is typed.
  SettingsManager::shared()->setEditingEnabled(false);
  // Confirming checks the right once more. The comment typed above is not sent, and the callback
  // reports false.
  alert->tapAction(alert->actions().size() - 1);
  drainMainQueue();
  EXPECT_EQ(result, false);
  EXPECT_TRUE(ServerCommunicationManager::shared()->committingMessages().empty());
  // A different alert from the one just answered: it tells the user why nothing was published.
  const auto notice = currentAlert();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->message(), localizedString("publishNotAllowed", "ObjectDataView"));
}

}  // namespace objects_list_model_test
