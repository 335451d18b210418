#include "playback/LowerLayerDelegates.h"

#include "platform/app/RegisteredDelegate.h"
#include "playback/MainPreviewFocus.h"

void LowerLayerDelegates::registerAll() {
  RegisteredDelegate<PreviewFocusDelegate>::set(std::make_shared<MainPreviewFocus>());
}
