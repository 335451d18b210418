#pragma once

#include "core/AppUtilities.h"
#include "model/FakeGeocoder.h"
#include "model/LocationServices.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"

#include <gtest/gtest.h>

#include <algorithm>

// The signed-in user "ME" with edit and create rights in the group "G" (content flags "forChildren", "fun" and
// the internal "staff") and rights in "H"; German, English and "independent" configured; place names from a
// scripted geocoder. Own objects are made by "ME".
class TagEditorFixture : public ::testing::Test {
 protected:
  using Section = TaggableDataTableDataSource::TableSection;
  using Items = TaggableDataTableDataSource::EditedData;

  void SetUp() override {
    SharedInstance<LocationServices>::replace(LocationServices::create(FakeGeocoder::maker(geocoding)));
    const auto settings = SettingsManager::shared();
    settings->setLanguages({{"de", "de-DE"}, {"en", "en-GB"}, {independentLanguageId(), ""}});
    settings->setCurrentLanguageId("en");
    const auto user = settings->userData();
    user->setUserId(QStringLiteral("ME"));
    user->setGroupRights({{"G", UserData::RightData({"edit", "create", "extend"})},
                          {"H", UserData::RightData({"edit", "create", "extend"})}});
    addGroup("G", "City Museum",
             {{"forChildren", "", FilterData::FilterState::irrelevant, false, false},
              {"fun", "", FilterData::FilterState::irrelevant, false, false},
              {"staff", "Staff only", FilterData::FilterState::irrelevant, true, false}});
    addGroup("H", "Harbour Trail", {});
  }
  void TearDown() override { SharedInstance<LocationServices>::reset(); }

  static void addGroup(const QString& groupId, const QString& description,
                       std::vector<UserGroupData::ContentFlagData> flags) {
    const auto group = UserGroupServerData::initWithGroupId(groupId);
    group->setTagValue(TaggableData::descriptionKey, description);
    group->contentFlagList = std::move(flags);
    group->rebuildContentFlagDefaults();
    WorldServerData::shared()->groups()->insert(group);
  }

  // One of the user's own objects in the local world, of the group "G" unless the tags say otherwise.
  static std::shared_ptr<ObjectLocalData> own(const QString& objectId, TaggableData::Tags tags = {},
                                              const std::vector<PreviewObjects::Entry>& entries = {},
                                              const std::vector<PreviewObjects::Activator>& activators = {}) {
    tags.emplace(TaggableData::creatorIdKey, QStringLiteral("ME"));
    tags.emplace(ObjectData::userGroupIdTag, QStringLiteral("G"));
    return PreviewObjects::add(objectId, tags, entries, activators);
  }

  // A table over the items with editing as the hosts decide it.
  std::shared_ptr<TaggableDataTableDataSource> table(Items items) {
    auto source = TaggableDataTableDataSource::create();
    source->setEditingEnabled(TaggableDataTableDataSource::editingAllowed(items));
    source->setEditedData(std::move(items));
    source->reloadSections();
    return source;
  }

  static bool shows(const TaggableDataTableDataSource& source, Section section) {
    const auto& shown = source.displayedSections();
    return std::find(shown.begin(), shown.end(), section) != shown.end();
  }
  static int indexOf(const TaggableDataTableDataSource& source, Section section) {
    const auto& shown = source.displayedSections();
    const auto found = std::find(shown.begin(), shown.end(), section);
    EXPECT_NE(found, shown.end());
    return static_cast<int>(found - shown.begin());
  }

  std::shared_ptr<FakeGeocoder::Script> geocoding = std::make_shared<FakeGeocoder::Script>();
};
