/*
 * Checks which header buttons, filter criteria and actions WorldDataViewModel offers for a given
 * selection, filter, set of rights and editing state, and what its actions do to the objects. The
 * fixture fills the shared WorldLocalData and SettingsManager before a test body runs, and the
 * tests then change that shared state to steer the model. Header buttons depend on the model's own
 * selection and filter, so those tests go through select() or the filter. The static actions take
 * a list of objects instead, which objects() builds from short names.
 */
#include "ui/ownobjects/WorldDataViewModel.h"

#include "model/ObjectLocalData.h"
#include "model/UserData.h"
#include "model/WorldLocalData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/map/MapWorld.h"
#include "ui/settings/SelectionManager.h"

#include <gtest/gtest.h>

namespace world_data_view_model_test {

namespace {

using FilterType = FilterData::FilterType;
using TabIndex = WorldDataViewModel::TabIndex;

// Unchanged copies "U1" and "U2" of published objects, objects "N1" (older) and "N2" made on this device and
// never published, and the copy "D" marked for deletion. The user may do anything but remove, unless a test
// grants it.
class WorldDataViewModelTest : public testing::Test {
 protected:
  void SetUp() override {
    MapWorld::prepare();
    setRights("read;create;edit;extend;remove");
    MapWorld::localObject("U1", std::nullopt);
    MapWorld::localObject("U2", std::nullopt);
    MapWorld::localObject("D", std::nullopt)->setToBeDeleted(true);
    addNew("N1", QDateTime::fromSecsSinceEpoch(1000));
    addNew("N2", QDateTime::fromSecsSinceEpoch(2000));
    // Comes after the localObject and addNew calls, so that the whole set is in the world when it
    // is linked.
    WorldLocalData::shared()->linkObjectsToServerWorld();
    settings->userData()->setUserId(QStringLiteral("U"));
  }
  // The list is the whole grant, not an addition: a later call without "remove" takes that right
  // away.
  static void setRights(const QString& rights) {
    SettingsManager::shared()->userData()->setGroupRights({{"", UserData::RightData::initFromIdList(rights)}});
  }
  // Objects made here get new ids: the tests name them.
  void addNew(const QString& name, const QDateTime& created) {
    auto object = ObjectLocalData::create(ObjectData::ObjectClass::undefined);
    object->setCreationTime(created);
    WorldLocalData::shared()->addObject(object);
    _newIds.insert(name, object->objectId());
  }
  // Only "N1" and "N2" have an entry. Other names, such as "U1" or the unknown "X", come back
  // unchanged because they serve as ids themselves.
  QString idOf(const QString& name) const { return _newIds.value(name, name); }
  QString nameOf(const QString& objectId) const { return _newIds.key(objectId, objectId); }
  // Null if the world has no such object or it is not an ObjectLocalData; exists() is built on
  // this.
  std::shared_ptr<ObjectLocalData> object(const QString& name) const {
    return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(idOf(name)));
  }
  bool exists(const QString& name) const { return object(name) != nullptr; }
  // Sorted, so an expected list must be in alphabetical order and says nothing about the order the
  // model returns.
  QStringList names(const WorldDataViewModel::Objects& objects) const {
    QStringList list;
    for (const auto& object : objects) list << nameOf(object->objectId());
    list.sort();
    return list;
  }
  // Keeps the given order, which the merge test uses. A name that is not found goes in as a null
  // pointer, so pass only names that exist.
  WorldDataViewModel::Objects objects(const QStringList& names) const {
    WorldDataViewModel::Objects list;
    for (const auto& name : names) list.push_back(object(name));
    return list;
  }
  // The table of cases relies on each call replacing the earlier selection: {"N1"} right after
  // {"N1", "N2"} must count as one object and offer "edit".
  void select(const QStringList& names) {
    QStringList objectIds;
    for (const auto& name : names) objectIds << idOf(name);
    model.selectionManager()->setMultiSelectionMode(true);
    model.selectionManager()->selectAll(objectIds, true);
  }
  // Clears first, so the names given are the whole set of pending changes, each of them a change
  // to "on".
  void setPendingFavourites(const QStringList& names) {
    settings->pendingFavObjectIds().clear();
    for (const auto& name : names) settings->pendingFavObjectIds()[idOf(name)] = true;
  }

  // Must stay the first field: members are built in order of declaration and destroyed in reverse,
  // so it exists before the settings and the model are made and outlives them.
  TemporaryHome home;
  QHash<QString, QString> _newIds;
  std::shared_ptr<SettingsManager> settings = SettingsManager::shared();
  WorldDataViewModel model;
};

}  // namespace

TEST_F(WorldDataViewModelTest, TheSelectionDecidesTheHeaderButtons) {
  // The buttons are compared in order. In the last case "U1" is unchanged and "N1" pending, so
  // neither the buttons for pending objects (send, revert) nor those for unchanged copies (remove,
  // clear) fit; only "U1" is a favourite, so that button goes too, and "merge" alone is left.
  const struct {
    const char* name;
    QStringList selected;
    bool editing;
    QStringList favourites;
    TabIndex tab;
    QStringList buttons;
  } cases[] = {
      {"gone and deleted ids count for nothing", {"X", "D"}, true, {}, TabIndex::objects, {}},
      {"all pending: no edit for two objects", {"N1", "N2"}, true, {"N1", "N2"}, TabIndex::objects,
       {"merge", "send", "revert", "favouriteOff"}},
      {"all pending on the map: no merge", {"N1", "N2"}, true, {}, TabIndex::map, {"send", "revert", "favouriteOn"}},
      {"one pending", {"N1"}, true, {}, TabIndex::objects, {"edit", "send", "revert", "favouriteOn"}},
      {"all pending without editing", {"N1", "N2"}, false, {"N1", "N2"}, TabIndex::objects, {"favouriteOff"}},
      {"one unchanged copy", {"U1"}, true, {}, TabIndex::objects, {"edit", "remove", "clear", "favouriteOn"}},
      {"unchanged copies without editing", {"U1", "U2"}, false, {"U1", "U2"}, TabIndex::objects,
       {"clear", "favouriteOff"}},
      {"some pending", {"U1", "N1"}, true, {"U1"}, TabIndex::objects, {"merge"}},
  };
  // The cases share one fixture with no reset in between, so each sets editing, favourites and
  // selection anew.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings->setEditingEnabled(c.editing);
    setPendingFavourites(c.favourites);
    select(c.selected);
    EXPECT_EQ(model.headerButtonIdentifiers(c.tab), c.buttons);
  }
  settings->setEditingEnabled(true);
  setPendingFavourites({"U1"});
  select({"U1", "U2"});
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::map), (QStringList{"remove", "clear"}))
      << "a mixed selection of favourites shows neither favourite button";

  // "U1" and "U2" stay selected; only the shown ids change. What counts is the overlap of both
  // sets, here "U1" alone.
  model.setShownObjectIds({"U1", "N1"});
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), (QStringList{"edit", "remove", "clear", "favouriteOff"}))
      << "the hidden U2 counts for nothing: one object, which the editor opens, a favourite";
  EXPECT_EQ(model.selectedObjectCount(), 1);
  EXPECT_EQ(names(model.collectSelectedObjects()), QStringList{"U1"});
  model.setShownObjectIds({"U1", "U2", "N1"});

  // Same setup as the case "one unchanged copy" but for the right, so "remove" is the one button
  // that may differ.
  setRights("read;create;edit;extend");
  setPendingFavourites({});
  select({"U1"});
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), (QStringList{"edit", "clear", "favouriteOn"}))
      << "no remove without the right";
}

TEST_F(WorldDataViewModelTest, OutsideSelectionTheFilterDecidesTheHeaderButtons) {
  // A reference to the model's own filter: changes made here reach the next header call, and
  // changes made through the model can be read back from it.
  auto& filter = *model.filter();
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), (QStringList{"addObject", "showFavourites"}));
  // Stays off for the rest of the test, which is why "addObject" is missing from the lists below.
  settings->setObjectCreationEnabled(false);
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), QStringList{"showFavourites"});

  filter.setBeaconIds(QSet<int>{7});
  filter.setActivationRoles(QSet<QString>{"guide"});
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), QStringList{"showFavourites"})
      << "roles and beacons are no criteria of the user's";
  EXPECT_EQ(WorldDataViewModel::numberOfFiltersEnabled(filter), 0);

  model.setSearchText("fountain");
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), (QStringList{"showFavourites", "showAll"}));
  model.showFavourites();
  EXPECT_EQ(model.headerButtonIdentifiers(TabIndex::objects), QStringList{"showAll"});
  // The search text and favourites-only make two; the role and the beacon set above add nothing.
  EXPECT_EQ(WorldDataViewModel::numberOfFiltersEnabled(filter), 2);

  model.showAll();
  EXPECT_FALSE(filter.searchText());
  EXPECT_EQ(WorldDataViewModel::numberOfFiltersEnabled(filter), 0);

  // Favourites-only is set on the master, not on the filter itself. The empty list below also
  // shows that a criterion of the master does not bring up "showAll".
  const auto master = FilterData::create();
  master->setFavouriteOnly(true);
  filter.setMasterData(master);
  EXPECT_TRUE(model.headerButtonIdentifiers(TabIndex::objects).isEmpty())
      << "the master's favourites-only hides the button";
}

TEST_F(WorldDataViewModelTest, TheScreensFilterOffersOnlyTheCriteriaOfOwnObjects) {
  const auto& filter = *model.filter();
  QList<FilterType> supported;
  // Walks the numeric values from 0 to beaconId, so the expected list is in enum order and a type
  // numbered above beaconId would not be checked.
  for (int kind = 0; kind <= int(FilterType::beaconId); ++kind)
    if (filter.supportsFilterType(FilterType(kind))) supported << FilterType(kind);
  EXPECT_EQ(supported, (QList<FilterType>{FilterType::location, FilterType::objectClass, FilterType::parentObject,
                                          FilterType::accessingTime, FilterType::creators, FilterType::groups,
                                          FilterType::search}));
  // An index without a tab gives an empty result rather than some default tab.
  EXPECT_FALSE(WorldDataViewModel::tabIndex(3));
  EXPECT_EQ(WorldDataViewModel::tabIndex(2), TabIndex::filter);
}

TEST_F(WorldDataViewModelTest, EachActionTakesOnlyTheObjectsItFits) {
  const auto all = objects({"U1", "U2", "N1", "N2"});
  EXPECT_EQ(names(WorldDataViewModel::objectsToClear(all)), (QStringList{"U1", "U2"}));
  EXPECT_EQ(names(WorldDataViewModel::objectsToRemove(all)), (QStringList{"U1", "U2"}));
  EXPECT_EQ(names(WorldDataViewModel::objectsToPublish(all)), (QStringList{"N1", "N2"}));
  EXPECT_EQ(names(WorldDataViewModel::objectsToRevert(all)), (QStringList{"N1", "N2"}));

  // The list stays the same and only the shared setting changes, so these functions must consult
  // the settings on each call.
  settings->setEditingEnabled(false);
  EXPECT_TRUE(WorldDataViewModel::objectsToRemove(all).empty()) << "editing off: nothing is removed";
  EXPECT_TRUE(WorldDataViewModel::objectsToPublish(all).empty());
  EXPECT_TRUE(WorldDataViewModel::objectsToRevert(all).empty());
  EXPECT_EQ(names(WorldDataViewModel::objectsToClear(all)), (QStringList{"U1", "U2"})) << "clearing is no edit";

  settings->setEditingEnabled(true);
  // Editing is on again, so only the missing rights can empty the lists.
  setRights("read");
  EXPECT_TRUE(WorldDataViewModel::objectsToRemove(all).empty()) << "the remove right is checked, not only the button";
  EXPECT_TRUE(WorldDataViewModel::objectsToPublish(all).empty());
}

TEST_F(WorldDataViewModelTest, RemovingMarksTheObjectChangedAndOutOfStepWithItsFile) {
  const auto copy = object("U1");
  // Set to true first, so that the false expected below shows an effect of removeObjects and not
  // the starting state.
  copy->setSyncWithFile(true);
  const int changes = copy->changeCounter();
  WorldDataViewModel::removeObjects(objects({"U1"}));
  EXPECT_TRUE(copy->isToBeDeleted());
  EXPECT_FALSE(copy->isSyncWithFile());
  EXPECT_GT(copy->changeCounter(), changes);
  EXPECT_EQ(WorldDataViewModel::syncState(copy), 1) << "the mark is a change to publish";
}

TEST_F(WorldDataViewModelTest, RevertingANeverPublishedObjectDeletesItAndItsFile) {
  // Holding this pointer keeps the object alive but does not affect exists(), which looks the id
  // up in the world.
  const auto made = object("N1");
  const QString objectId = made->objectId();
  ASSERT_TRUE(made->saveToFile());
  // Loads into a throwaway object to prove that the file is there; without this, the failed load
  // at the end would prove nothing.
  ASSERT_TRUE(ObjectLocalData::create()->loadFromFile(objectId));
  WorldDataViewModel::revertObjects(objects({"N1"}));
  // Lets work posted to the main queue run before the results are checked.
  drainMainQueue();
  EXPECT_FALSE(exists("N1"));
  EXPECT_FALSE(ObjectLocalData::create()->loadFromFile(objectId)) << "the file went with the object";
}

TEST_F(WorldDataViewModelTest, MergingTwoNewObjectsKeepsTheOlder) {
  // The newer object is passed first, so the survivor is chosen by creation time (1000 against
  // 2000 seconds) and not by position.
  WorldDataViewModel::mergeObjects(objects({"N2", "N1"}));
  EXPECT_TRUE(exists("N1"));
  EXPECT_FALSE(exists("N2"));
}

TEST_F(WorldDataViewModelTest, ClearingTakesTheCopiesOffTheDevice) {
  // objectsToClear drops "N1" here, so clearObjects receives just "U1". Pass lists through that
  // filter first.
  WorldDataViewModel::clearObjects(WorldDataViewModel::objectsToClear(objects({"U1", "N1"})));
  EXPECT_FALSE(exists("U1"));
  EXPECT_TRUE(exists("N1")) << "unsent changes are never cleared";
}

TEST_F(WorldDataViewModelTest, FavouritesFollowTheStoredStateAndThePendingChanges) {
  settings->userData()->setFavouriteObjectIds({"U1", "U2"});
  // "N1" is a favourite only through a pending change.
  const struct {
    const char* name;
    QString objectId;
    std::optional<bool> pending;
    bool on;
    std::optional<bool> pendingAfter;
  } cases[] = {
      {"stored favourite, pending off, on: the pending change goes", "U1", false, true, std::nullopt},
      {"favourite only through a pending change, off: it goes", "N1", true, false, std::nullopt},
      {"stored favourite, off: a pending off", "U2", std::nullopt, false, false},
      {"no favourite, on: a pending on", "N2", std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& pending = settings->pendingFavObjectIds();
    pending.clear();
    if (c.pending) pending[idOf(c.objectId)] = *c.pending;
    WorldDataViewModel::setFavourite(objects({c.objectId}), c.on);
    // Looked up only after setFavourite, which may insert or erase this very entry.
    const auto entry = pending.find(idOf(c.objectId));
    EXPECT_EQ(entry == pending.end() ? std::nullopt : std::optional<bool>(entry->second), c.pendingAfter);
    // The effective state puts a pending change above the stored one: "U2" reads as off although
    // it is still among the ids stored above.
    EXPECT_EQ(object(c.objectId)->isFavourite(), c.on);
  }
}

}  // namespace world_data_view_model_test
