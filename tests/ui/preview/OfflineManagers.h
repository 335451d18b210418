#pragma once

#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "settings/SettingsManager.h"

#include <memory>

// The managers behind the home in the tests of what a visitor does: the scheduler and the preview manager ask the
// test's server over a link that is down, the audio manager is the test's, the public group "" is shown without
// asking, and the visitor hears English.
namespace OfflineManagers {

inline void install(const std::shared_ptr<FakeDataRequest>& server, const std::shared_ptr<AudioDataManager>& audio) {
  SharedInstance<DownloadsManager>::replace(DownloadsManager::create(server, [] { return false; }));
  SharedInstance<MainPreviewManager>::replace(MainPreviewManager::create(server));
  SharedInstance<AudioDataManager>::replace(audio);
  const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
  group->setTagValue(UserGroupData::subscribeQuietKey, QStringLiteral("true"));
  WorldServerData::shared()->groups()->insert(group);
  SettingsManager::shared()->setCurrentLanguageId("en");
  SettingsManager::shared()->playingFilter()->setLanguageEnabled("en", true);
}

}  // namespace OfflineManagers
