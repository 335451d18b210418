#include "model/FilterData.h"
#include "model/UserGroupServerData.h"
#include "server/DataRequestFixture.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QSet>

#include <functional>

namespace object_list_stand_in_test {

namespace {

using namespace std::chrono_literals;

// Objects that differ in every selection key: LIST-A (public group GA, creator U1, a location, beacon 7, parent P1,
// English), LIST-B (group GB, disabled, foreign code CODE-1, activated by SPOT-1, German, flag "kids"), LIST-C (no
// group, nothing else), LIST-D (no group, a location of its own, as the area it stands for), LIST-E (no group, Italian).
class ObjectListStandInTest : public DataRequestFixture {
 protected:
  QString contentFolder() const override { return fixturePath(QStringLiteral("content-lists")); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    // The lists name groups as the client knows them; fetch them as the scheduler would.
    for (const auto* groupId : {"GA", "GB"}) {
      bool done = false;
      request->getGroupData(groupId, [&done](DataRequestStatus, std::optional<QString>,
                                             std::shared_ptr<UserGroupServerData>) { done = true; });
      ASSERT_TRUE(waitUntil([&done] { return done; }, 15s));
    }
  }

  QSet<QString> listed(const std::shared_ptr<FilterData>& filter) {
    std::optional<QSet<QString>> ids;
    request->getObjectList("Test", filter, 1000,
                           [&ids](DataRequestStatus, std::optional<QString>, DataRequestProtocol::ObjectInfos objects) {
                             QSet<QString> names;
                             for (const auto& [objectId, info] : objects) names.insert(objectId);
                             ids = names;
                           });
    EXPECT_TRUE(waitUntil([&ids] { return ids.has_value(); }, 15s));
    return ids.value_or(QSet<QString>{"no answer"});
  }
};

TEST_F(ObjectListStandInTest, EverySelectionKeyNarrowsTheList) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<FilterData>()> filter;
    QSet<QString> expected;
  };
  const auto withAllGroups = [] { return FilterData::create(FilterData::GroupDefaultMode::enabled); };
  const std::vector<Case> cases{
      {"no filter", [] { return std::shared_ptr<FilterData>(); }, {"LIST-A", "LIST-B", "LIST-C", "LIST-D", "LIST-E"}},
      {"enabled only",
       [&] {
         auto filter = withAllGroups();
         filter->setEnabledOnly(true);
         return filter;
       },
       {"LIST-A", "LIST-C", "LIST-D"}},
      {"foreign code",
       [&] {
         auto filter = withAllGroups();
         filter->setForeignCode(QStringLiteral("CODE-1"));
         return filter;
       },
       {"LIST-B"}},
      {"location box",
       [&] {
         auto filter = withAllGroups();
         filter->setLocationArea(LocationArea{48.1, 11.5, 100});
         return filter;
       },
       {"LIST-A", "LIST-D"}},
      {"creators",
       [&] {
         auto filter = withAllGroups();
         filter->setCreatorIds(QSet<QString>{"U1"});
         return filter;
       },
       {"LIST-A"}},
      {"beacons",
       [&] {
         auto filter = withAllGroups();
         filter->setBeaconIds(QSet<int>{7});
         return filter;
       },
       {"LIST-A"}},
      {"parents",
       [&] {
         auto filter = withAllGroups();
         filter->setParentObjectIds(QSet<QString>{"P1"});
         return filter;
       },
       {"LIST-A"}},
      {"activation objects",
       [&] {
         auto filter = withAllGroups();
         filter->setActivationObjectIds(QSet<QString>{"SPOT-1"});
         return filter;
       },
       {"LIST-B"}},
      {"only one group", [] { return FilterData::create(QSet<QString>{"GB"}, nullptr); }, {"LIST-B"}},
      {"one group switched off",
       [&] {
         auto filter = withAllGroups();
         filter->setGroupEnabled(QStringLiteral("GA"), false);
         return filter;
       },
       {"LIST-B", "LIST-C", "LIST-D"}},
      {"excluded content",
       [&] {
         auto filter = withAllGroups();
         filter->setFlagState(QStringLiteral("GB"), QStringLiteral("kids"), FilterData::FilterState::exclude);
         return filter;
       },
       {"LIST-A", "LIST-C", "LIST-D"}},
      {"languages",
       [&] {
         auto filter = FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::disabled);
         filter->setLanguageEnabled(QStringLiteral("en"), false);
         filter->setLanguageEnabled(QStringLiteral("de"), true);
         return filter;
       },
       {"LIST-B", "LIST-C", "LIST-D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listed(c.filter()), c.expected);
  }
}

// The visitor reads English and German and chose Italian for one object: the lists over the playing filter, as the
// downloads ask them, name Italian too, so the Italian fresco comes.
TEST_F(ObjectListStandInTest, ALanguageChosenForOneObjectIsAskedForInTheLists) {
  const auto filter = SettingsManager::shared()->playingFilter();
  const auto overPlayingFilter = FilterData::create(std::shared_ptr<FilterData>(filter));
  EXPECT_FALSE(listed(overPlayingFilter).contains("LIST-E"));
  // As the home's language choice leaves the playing filter.
  filter->setLanguageEnabled("it", true);
  EXPECT_EQ(listed(overPlayingFilter), (QSet<QString>{"LIST-A", "LIST-C", "LIST-D", "LIST-E"}));
  EXPECT_EQ(payloadOf("getObjectList").value("select").toObject().value("languages"), (QJsonArray{"en", "de", "it"}));
}

}  // namespace

}  // namespace object_list_stand_in_test
