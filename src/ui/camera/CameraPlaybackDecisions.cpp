/*
 * Decides which speak comes next and whether playback requires a headset, both from the settings
 * and data as they are at the call. The first walks the container's filtered order from the
 * current speak; the second asks one source after another and stops at the first that settles it.
 */
#include "ui/camera/CameraPlaybackDecisions.h"

#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "settings/SettingsManager.h"

namespace {

bool requiresHeadset(const TaggableData& item) {
  return item.tagValue(TaggableData::requireHeadsetKey) == TaggableData::trueValue;
}

// Disabled objects are out of play, so their tags no longer bind the objects that refer to them.
bool enabledObjectRequiresHeadset(const std::optional<QString>& objectId) {
  if (!objectId) return false;
  const auto object = findObjectInWorlds(*objectId);
  return object && object->isEnabled() && requiresHeadset(*object);
}

}  // namespace

std::optional<CameraPlaybackDecisions::SpeakPosition> CameraPlaybackDecisions::nextSpeakEntry(
    const MediaContainerData& container, const std::optional<QString>& currentId,
    const std::optional<QString>& parentId, bool includeCurrent, bool wrapAround, bool autoPlayOnly) {
  const auto filter = SettingsManager::shared()->playingFilter();
  const QStringList candidates = container.orderedMediaEntries(MediaEntryData::MediaType::speak, filter.get(),
                                                               parentId, std::nullopt, true, std::nullopt);
  const auto count = candidates.size();
  qsizetype start = 0;
  // A current id that is no longer among the candidates starts the search at the beginning, as no
  // id does.
  if (currentId) {
    const auto found = candidates.indexOf(*currentId);
    if (found >= 0) {
      start = includeCurrent ? found : found + 1;
      // With four candidates and the last one current, start is 4 and wraps to 0; without
      // wrapping, the check below ends the search.
      if (wrapAround && count > 0) start %= count;
    }
  }
  if (count == 0 || start >= count) return std::nullopt;

  auto position = start;
  // One round at most: with wrapping, the current speak is looked at last and may follow itself.
  for (qsizetype looked = 0; looked < count; ++looked) {
    const auto entry = container.mediaEntry(candidates[position]);
    // Only an explicit false excludes an entry from auto play; a missing tag allows it.
    if (entry && (!autoPlayOnly || entry->tagValue(MediaEntryData::allowAutoPlayKey) != TaggableData::falseValue))
      return SpeakPosition{candidates[position], static_cast<int>(position)};
    ++position;
    if (position == count) {
      if (!wrapAround) break;
      position = 0;
    }
  }
  return std::nullopt;
}

bool CameraPlaybackDecisions::isHeadsetRequired(const CameraSelectedObjectInfo& selection) {
  const auto object = WorldLocalData::shared()->findOrCreateShownObject(selection.objectId);
  if (!object) return false;
  // Checked before manual mode, which waives the tags but not silent mode.
  if (SettingsManager::shared()->isSilentModeEnabled()) return true;
  if (selection.isManualMode) return false;
  if (requiresHeadset(*object)) return true;
  const auto parentId = object->tagValue(ObjectData::parentObjectIdTag);
  if (parentId && enabledObjectRequiresHeadset(parentId->left(ObjectData::objectIdLength))) return true;
  if (!selection.activatorId) return false;
  const auto activator = object->findActivator(*selection.activatorId);
  if (!activator) return false;
  if (requiresHeadset(*activator)) return true;
  return enabledObjectRequiresHeadset(activator->tagValue(ActivatorData::activationObjectIdKey));
}
