/*
 * Follows the adding of an object from the sheet of choices through the description prompt to the
 * finished object in the editor. The fixture supplies beacon, camera position, editor and reload
 * callback, so each test decides what the device knows. The helper add walks the whole path; tests
 * that need to step in between, for example to move the device, tap the sheet and the prompt
 * themselves. Other tests check the refusals: too short a description, no user, no group, or a
 * prompt already open.
 */
#include "core/AlertQueue.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorLocalData.h"
#include "model/ApproxLocation.h"
#include "model/LocationArea.h"
#include "model/WorldLocalData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/ownobjects/OwnObjectsAdding.h"
#include "ui/ownobjects/OwnObjectsWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace own_objects_adding_test {

using namespace OwnObjectsWorld;

namespace {

// Keeps what it is asked to edit, in order, so the latest object is at the back. An element that
// is no local object would be kept as null.
class RecordingEditor : public ListElementSignalDelegate {
 public:
  void editElements(const Elements& elements) override {
    for (const auto& element : elements) edited.push_back(std::dynamic_pointer_cast<ObjectLocalData>(element));
  }
  void openElements(const Elements&) override {}
  void cloneElements(const Elements&) override {}
  void setElementsExpanded(bool, const Elements&) override {}
  std::vector<std::shared_ptr<ObjectLocalData>> edited;
};

std::shared_ptr<ApproxLocation> locationAt(double latitude, double longitude, double accuracy) {
  auto location = ApproxLocation::create();
  location->latitude = latitude;
  location->longitude = longitude;
  location->horizontalAccuracy = accuracy;
  return location;
}

class OwnObjectsAddingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signIn();
    adding->editor = editor;
    adding->reloadScreen = [this] { ++reloads; };
    // The callbacks read the fixture's fields when they are called, so a test can change beacon or
    // location between two steps.
    adding->strongestBeacon = [this] { return beacon; };
    adding->cameraLocation = [this]() -> std::shared_ptr<const ApproxLocation> { return location; };
  }
  // In the order of the actions, so an index in this list is also the index to tap.
  static QStringList titles(const SequencedAlert& alert) {
    QStringList list;
    for (const auto& action : alert.actions()) list.append(action->title());
    return list;
  }
  // Picks the sheet's action, types the description into the prompt and adds.
  std::shared_ptr<ObjectLocalData> add(const QString& sheetAction, const QString& description) {
    // Null means that a step did not happen: no sheet, no prompt after it, or nothing handed to
    // the editor.
    adding->offerAddObject();
    const auto sheet = currentAlert();
    if (!sheet) return nullptr;
    const auto actions = titles(*sheet);
    sheet->tapAction(static_cast<size_t>(actions.indexOf(sheetAction)));
    const auto prompt = currentAlert();
    // If the sheet is still the current alert, the tap has led to no prompt.
    if (!prompt || prompt == sheet) return nullptr;
    prompt->textFields().front()->editText(description);
    prompt->tapAction(1);
    drainMainQueue();
    // The editor keeps the objects of earlier calls too, so the newest one is at the back.
    return editor->edited.empty() ? nullptr : editor->edited.back();
  }

  AlertWindow alertWindow;
  std::shared_ptr<OwnObjectsAdding> adding = OwnObjectsAdding::create();
  std::shared_ptr<RecordingEditor> editor = std::make_shared<RecordingEditor>();
  std::optional<int> beacon;
  std::shared_ptr<ApproxLocation> location;
  int reloads = 0;
};

}  // namespace

TEST_F(OwnObjectsAddingTest, TheSheetOffersPlacesOnlyWhereTheDeviceKnowsWhereItIs) {
  struct Case {
    const char* name;
    std::optional<int> beacon;
    std::optional<double> accuracy;
    QStringList offered;
  };
  // The limit of 10 m is exclusive: 9.9 offers the current location and 10.0 does not. NaN
  // compares false with every number, so a test for "less than 10" turns it away as well.
  const std::vector<Case> cases{
      {"nothing known", std::nullopt, std::nullopt, {"New object", "Dismiss"}},
      {"a beacon", 7, std::nullopt, {"New object", "Place at the nearest beacon", "Dismiss"}},
      {"a fix of 9.9 m", std::nullopt, 9.9, {"New object", "Place at the current location", "Dismiss"}},
      {"a fix of 10 m", std::nullopt, 10.0, {"New object", "Dismiss"}},
      {"a fix of unknown accuracy", std::nullopt, std::nan(""), {"New object", "Dismiss"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    beacon = testCase.beacon;
    // Without an accuracy there is no location at all, which is a different case from a location
    // of unknown accuracy.
    location = testCase.accuracy ? locationAt(48.1, 11.5, *testCase.accuracy) : nullptr;
    EXPECT_EQ(titles(*adding->makeAddObjectSheet()), testCase.offered);
  }
}

TEST_F(OwnObjectsAddingTest, ADescriptionNeedsFiveCharactersAsTheUserSeesThem) {
  bool confirmed = false;
  std::optional<QString> text;
  const auto prompt = OwnObjectsAdding::makeRequestDescriptionAlert([&](bool ok, std::optional<QString> typed) {
    confirmed = ok;
    text = typed;
  });
  const auto add = prompt->actions().back();
  // The prompt opens with no text, which is too short, so adding starts out disabled.
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(prompt->actions().front()->style(), SequencedAlert::Action::Style::cancel) << "cancelling destroys nothing";
  // Each of these symbols takes two UTF-16 units in a QString. Four of them have a size of 8 but
  // are four characters to the user, so counting units would wrongly enable the button.
  for (const auto& [typed, enabled] : std::vector<std::pair<QString, bool>>{
           {"Mill", false}, {"Mills", true}, {QString::fromUtf8("🏛🏛🏛🏛"), false}, {QString::fromUtf8("🏛🏛🏛🏛🏛"), true}}) {
    prompt->textFields().front()->editText(typed);
    EXPECT_EQ(add->isEnabled(), enabled) << typed.toStdString();
  }
  prompt->tapAction(1);
  EXPECT_TRUE(confirmed);
  // The field still holds the last text of the loop, the five symbols.
  EXPECT_EQ(text, QString::fromUtf8("🏛🏛🏛🏛🏛"));
}

TEST_F(OwnObjectsAddingTest, APlainObjectBelongsToTheUserAndItsGroupAndOpensInTheEditor) {
  const auto presets = SettingsManager::shared()->recordingPresets();
  // One preset that must reach the new object and one content flag that must not.
  presets->setTagValue("ContentFlag_Kids", "true");
  presets->setTagValue("Dating", "1890");
  const auto object = add("New object", "Garden gate");
  ASSERT_TRUE(object);
  // The very same object, not an equal one: what the editor changes is what the local world holds.
  EXPECT_EQ(WorldLocalData::shared()->findObject(object->objectId()), object);
  EXPECT_EQ(object->tagValue("ObjectClass"), QStringLiteral("undefined"));
  EXPECT_EQ(object->tagValue("CreatorId"), userId);
  EXPECT_EQ(object->tagValue("Description"), QStringLiteral("Garden gate"));
  EXPECT_EQ(object->tagValue("UserGroupId"), SettingsManager::shared()->defaultGroupIdForNewObjects());
  EXPECT_EQ(object->tagValue("Dating"), QStringLiteral("1890")) << "presets are copied";
  EXPECT_FALSE(object->tags().count("ContentFlag_Kids")) << "but never content flags";
  EXPECT_TRUE(object->activators().empty());
  EXPECT_EQ(reloads, 1);
}

TEST_F(OwnObjectsAddingTest, AGeoPlaceIsWhereTheCameraWasWhenTheSheetCameUp) {
  location = locationAt(48.137154, 11.576124, 4.0);
  adding->offerAddObject();
  const auto sheet = currentAlert();
  ASSERT_TRUE(sheet);
  // The tap and the typing come after the move, yet the coordinates below are those from before
  // it, because the place is fixed when the sheet is offered.
  location = locationAt(50.0, 8.0, 4.0);  // the device moves while the description is typed
  sheet->tapAction(static_cast<size_t>(titles(*sheet).indexOf("Place at the current location")));
  const auto prompt = currentAlert();
  ASSERT_TRUE(prompt);
  prompt->textFields().front()->editText("Fountain square");
  prompt->tapAction(1);
  ASSERT_EQ(editor->edited.size(), 1u);
  const auto object = editor->edited.front();
  EXPECT_EQ(object->tagValue("ObjectClass"), QStringLiteral("place"));
  ASSERT_EQ(object->activators().size(), 1u);
  // Taking the first entry is valid because the size was asserted to be 1.
  const auto activator = object->activators().begin()->second;
  EXPECT_EQ(activator->tagValue("ActivatorType"), QStringLiteral("location"));
  // The radius is not simply the accuracy of the fix: 4.0 gives 5 here, while a beacon place made
  // from a fix of 3.0 gets 20. The numbers are written with six decimals.
  EXPECT_EQ(activator->tagValue("ObjectCoords"), QStringLiteral("lat:48.137154,lon:11.576124,rad:5.000000"));
  EXPECT_EQ(activator->tagValue("CreatorId"), userId);
}

TEST_F(OwnObjectsAddingTest, ABeaconPlaceGetsThePositionOnlyFromAPreciseFix) {
  beacon = 4711;
  location = locationAt(48.0, 11.0, 3.0);
  auto object = add("Place at the nearest beacon", "Beacon hall");
  ASSERT_TRUE(object);
  ASSERT_EQ(object->activators().size(), 1u);
  auto activator = object->activators().begin()->second;
  EXPECT_EQ(activator->tagValue("BeaconId"), QStringLiteral("4711"));
  EXPECT_EQ(activator->tagValue("ObjectCoords"), QStringLiteral("lat:48.000000,lon:11.000000,rad:20.000000"));

  // Same position, but an accuracy of 250 m: the place is still made, only without coordinates.
  location = locationAt(48.0, 11.0, 250.0);
  object = add("Place at the nearest beacon", "Rough hall");
  ASSERT_TRUE(object);
  activator = object->activators().begin()->second;
  EXPECT_FALSE(activator->tagValue("ObjectCoords")) << "a rough fix could put the beacon far from where it is";
}

TEST_F(OwnObjectsAddingTest, APresetClassReplacesThePlaceClass) {
  // Without this preset a place gets the class "place"; the preset wins even though the user chose
  // a beacon place.
  SettingsManager::shared()->recordingPresets()->setTagValue("ObjectClass", "building");
  beacon = 3;
  const auto object = add("Place at the nearest beacon", "Town hall");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->tagValue("ObjectClass"), QStringLiteral("building"));
}

TEST_F(OwnObjectsAddingTest, WithoutAUserOrAGroupAddingSaysSoBeforeAnythingIsTyped) {
  // The first pass signs the user out. The second keeps the user but leaves a single group with
  // the right to read, in which nothing can be created.
  for (const bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn ? "no group to create in" : "nobody signed in");
    if (signedIn)
      SettingsManager::shared()->userData()->setGroupRights({{"readOnly", UserData::RightData::initFromIdList("read")}});
    else
      SettingsManager::shared()->userData()->setUserId(std::nullopt);
    adding->offerAddObject();
    const auto notice = currentAlert();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->textFields().empty()) << "a message, not the sheet";
    // The id of the alert is made from its text, so comparing ids shows which of the two messages
    // came up.
    EXPECT_EQ(AlertQueue::sequenced().currentId(),
              "Message" + localizedString(signedIn ? "addNeedsGroup" : "addNeedsSignIn", "ObjectDataView"));
    // Creating directly, past the sheet, is refused too and gives no object.
    EXPECT_FALSE(adding->createObject("Nobody's", ObjectData::ObjectClass::undefined));
    // The notice would otherwise still be current in the next pass, and the sign-in restores the
    // user and rights this pass took away.
    AlertQueue::sequenced().clear();
    signIn();
  }
}

TEST_F(OwnObjectsAddingTest, ASecondAddWhileADescriptionIsAskedForDoesNothing) {
  adding->requestDescription(OwnObjectsAdding::Kind::plainObject, std::nullopt, nullptr);
  const auto prompt = currentAlert();
  ASSERT_TRUE(prompt);
  // A different kind and a beacon number, so that a second prompt could not pass for the first.
  adding->requestDescription(OwnObjectsAdding::Kind::beaconPlace, 9, nullptr);
  // The second request is dropped and not queued, so no further prompt appears after the first is
  // answered.
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
  prompt->tapAction(0);
  EXPECT_TRUE(editor->edited.empty()) << "cancelled: nothing is made";
}

}  // namespace own_objects_adding_test
