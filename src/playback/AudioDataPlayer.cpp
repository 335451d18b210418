/*
 * Forwards each play request to the shared audio manager, passing headsetOnly as its playingMode.
 */
#include "playback/AudioDataPlayer.h"

#include "playback/AudioDataManager.h"

bool AudioDataPlayer::play(const QString& name, bool isUtterance, const QString& languageId, bool headsetOnly) {
  return AudioDataManager::shared()->play(name, isUtterance, languageId, headsetOnly);
}
