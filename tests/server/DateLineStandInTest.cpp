#include "model/ActivatorLocalData.h"
#include "platform/app/RegisteredDelegate.h"
#include "platform/app/SharedInstance.h"
#include "server/AuthorFixture.h"
#include "server/FakeSurroundings.h"

#include <gtest/gtest.h>

#include <optional>

namespace date_line_stand_in_test {

using namespace std::chrono_literals;

namespace {

// The author Ada publishes a place; then a visitor's guide on a fresh home stands where sensing puts it.
class DateLineStandInTest : public AuthorFixture {
 protected:
  void TearDown() override {
    RegisteredDelegate<PhysicalObjectsDelegate>::set(sensing);
    AuthorFixture::TearDown();
  }

  // A guide started on a home of its own, signed in as nobody, against the same stand-in.
  void startVisitor(double latitude, double longitude) {
    drainMainQueue();
    SharedInstances::resetAll();
    visitorHome.emplace();
    SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
    surroundings->standAt(latitude, longitude);
    RegisteredDelegate<PhysicalObjectsDelegate>::set(surroundings);
    ASSERT_TRUE(waitUntil([] { return link()->connectionApproved(); }, 15s));
  }

  std::shared_ptr<FakeSurroundings> surroundings = std::make_shared<FakeSurroundings>();
  // The program's sensing, which the surroundings stand in for during the test.
  const std::shared_ptr<PhysicalObjectsDelegate> sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get();
  std::optional<TemporaryHome> visitorHome;
};

}  // namespace

// The place lies 22 m from the visitor, across the 180th meridian.
TEST_F(DateLineStandInTest, APlaceEastOfTheDateLineIsListedForAVisitorWestOfIt) {
  const auto gate = ObjectLocalData::create(ObjectData::ObjectClass::sculpture);
  const QString gateId = gate->objectId();
  gate->setTagValue(TaggableData::creatorIdKey, userId);
  gate->setTagValue("Description", "Harbour gate");
  ASSERT_TRUE(gate->addNewActivator(ActivatorLocalData::initLocationActivator(0, 179.9999, 30, false)));
  WorldLocalData::shared()->addObject(gate);
  ASSERT_EQ(publish(gate), ServerCommunicationManager::CommitResult::sent);
  ASSERT_FALSE(serverContent(gateId).isEmpty());

  ASSERT_NO_FATAL_FAILURE(startVisitor(0, -179.9999));
  DownloadsManager::shared()->updateObjectLists();
  EXPECT_TRUE(waitUntil([&] { return WorldServerData::shared()->findObject(gateId) != nullptr; }, 15s));
}

}  // namespace date_line_stand_in_test
