/*
 * Registers an implementation for each delegate interface, through which lower folders reach
 * settings, playback, preview focus, sensing and the server.
 */
#include "playback/LowerLayerDelegates.h"

#include "platform/app/RegisteredDelegate.h"
#include "playback/AudioDataPlayer.h"
#include "playback/MainPreviewFocus.h"
#include "sensing/SensedPhysicalObjects.h"
#include "server/SharedServerLink.h"
#include "settings/SharedSettings.h"

void LowerLayerDelegates::registerAll() {
  RegisteredDelegate<UserSettingsDelegate>::set(std::make_shared<SharedSettings>());
  RegisteredDelegate<MediaPlayerDelegate>::set(std::make_shared<AudioDataPlayer>());
  RegisteredDelegate<PreviewFocusDelegate>::set(std::make_shared<MainPreviewFocus>());
  // One instance serves both interfaces, so physical objects and picture models share its state;
  // separate instances would each hold their own.
  const auto sensed = std::make_shared<SensedPhysicalObjects>();
  RegisteredDelegate<PhysicalObjectsDelegate>::set(sensed);
  RegisteredDelegate<PictureModelDelegate>::set(sensed);
  RegisteredDelegate<ServerLinkDelegate>::set(std::make_shared<SharedServerLink>());
}
