/*
 * Works out what the camera screen shows from one set of inputs: counters, button visibility,
 * signal icons, the labels of the selected object and its picture. It keeps no state, but reads
 * the settings, the worlds and the preview manager at the time of the call, so equal inputs can
 * give different answers later. Labels, pictures and author notes each look for the last played
 * language first or fall back to something more general, so that a missing translation does not
 * leave the screen empty.
 */
#include "ui/camera/CameraStatusDisplay.h"

#include "core/AppUtilities.h"
#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "playback/MainPreviewManager.h"
#include "settings/SettingsManager.h"

#include <cmath>

namespace {

bool isGood(PhysicalObjectsManager::AccuracyClass accuracy) {
  return accuracy == PhysicalObjectsManager::AccuracyClass::active ||
         accuracy == PhysicalObjectsManager::AccuracyClass::precise;
}

std::shared_ptr<ObjectLocalData> selectedObject(const CameraActionList& actions) {
  const auto& selected = actions.selectedObjectInfo;
  return selected ? WorldLocalData::shared()->findOrCreateShownObject(selected->objectId) : nullptr;
}

// Without a parent this counts the main speaks, with a main speak's id its sub speaks. The playing
// filter is applied, so entries it hides are not counted.
int availableSpeakCount(const MediaContainerData& container, const std::optional<QString>& parentId) {
  const auto filter = SettingsManager::shared()->playingFilter();
  return static_cast<int>(
      container.orderedMediaEntries(MediaEntryData::MediaType::speak, filter.get(), parentId, std::nullopt, true,
                                    std::nullopt)
          .size());
}

// Needs controls.speakCount to be filled already, because it replaces that count once the selected
// object is found. subCount stays 0 without an object or a played main speak, which keeps the sub
// speak control hidden.
void setSpeakCounters(const CameraStatusDisplay::Inputs& inputs, CameraStatusDisplay::Controls& controls,
                      int& subCount) {
  const auto& actions = inputs.actions;
  const auto object = selectedObject(actions);
  if (!object) return;
  const auto& container = *object->mediaContainer();
  controls.speakCount = availableSpeakCount(container, std::nullopt);
  if (!actions.lastPlayedMainSpeekId) return;
  // An entry without a language is treated as language independent, here and for the sub speak
  // below.
  const auto mainLanguage = container.entryLanguage(*actions.lastPlayedMainSpeekId).value_or(independentLanguageId());
  controls.mainSpeekCounterText = languageFlagEmoji(mainLanguage);
  subCount = availableSpeakCount(container, actions.lastPlayedMainSpeekId);
  // A single sub speak gets no number, although its control is still shown.
  if (subCount >= 2) {
    if (inputs.lastPlayedSubSpeekIndex) {
      // The index counts from zero: index 1 of 3 sub speaks reads "2/3".
      const int position = *inputs.lastPlayedSubSpeekIndex + 1;
      controls.subSpeekCounterText = QStringLiteral("%1/%2").arg(position).arg(subCount);
      controls.subSpeekCounterAccText =
          homeViewText(QStringLiteral("subSpeekIndexAccFormat")).arg(position).arg(subCount);
    } else {
      controls.subSpeekCounterText = QString::number(subCount);
      controls.subSpeekCounterAccText = homeViewText(QStringLiteral("subSpeekCountAccFormat")).arg(subCount);
    }
  }
  // A main speak with no language of its own says nothing about what is heard, so the sub speak's
  // flag is appended. It is added to the counter text, which may be empty at this point.
  if (mainLanguage == independentLanguageId() && actions.lastPlayedSubSpeekId) {
    const auto subLanguage = container.entryLanguage(*actions.lastPlayedSubSpeekId).value_or(independentLanguageId());
    controls.subSpeekCounterText += QLatin1Char(' ') + languageFlagEmoji(subLanguage);
  }
}

// Creation is refused outright when the settings forbid it or while something plays; after that,
// one of the three conditions below is enough.
bool mayCreateObject(const CameraStatusDisplay::Inputs& inputs) {
  const auto settings = SettingsManager::shared();
  if (!settings->isObjectCreationAllowed() || inputs.audioState == AudioDataManager::State::playing) return false;
  // A new object made at a spot or for a preset activation object does not need a location of its own.
  return settings->recordingPresets()->tagValue(ActivatorData::activationObjectIdKey).has_value() ||
         MainPreviewManager::shared()->exclusiveSpotInfo().has_value() || isGood(inputs.locationAccuracy);
}

std::optional<ScaledPictureCache::Source> parentAvatar(const CameraStatusDisplay::Inputs& inputs) {
  const auto object = selectedObject(inputs.actions);
  const auto parentId = object ? object->tagValue(ObjectData::parentObjectIdTag) : std::nullopt;
  // Only a local copy carries the picture the visitor knows the parent by.
  const auto parent =
      parentId ? std::dynamic_pointer_cast<ObjectLocalData>(findObjectInWorlds(parentId->left(ObjectData::objectIdLength)))
               : nullptr;
  return parent ? parent->avatarPictureSource() : std::nullopt;
}

void setUniversalImage(const CameraStatusDisplay::Inputs& inputs, CameraStatusDisplay::Controls& controls) {
  if (!controls.universalAction) return;
  const auto role = controls.universalAction->role;
  // The parent's picture takes precedence; the named image is set only when there is none, so the
  // two are not both filled here.
  if (role == CameraActionList::ActionRole::goToParent) controls.universalParentAvatar = parentAvatar(inputs);
  if (!controls.universalParentAvatar) controls.universalImageName = CameraActionList::universalImageName(role);
}

// The candidates in their order, each once: the first whose picture can be had is shown.
using AvatarSources = std::vector<ScaledPictureCache::Source>;

// Sources with equal keys count as the same picture. The first one keeps its place, so the order
// of the calls is the order of preference.
void addSource(AvatarSources& sources, std::optional<ScaledPictureCache::Source> source) {
  if (!source) return;
  for (const auto& known : sources) {
    if (known.key == source->key) return;
  }
  sources.push_back(std::move(*source));
}

// Follows the speak's tag to an avatar entry in the same container. A missing speak, tag or entry
// adds nothing, and the next candidates take over.
void addNamedAvatar(AvatarSources& sources, const MediaContainerData& container,
                    const std::optional<QString>& speakId) {
  const auto speak = speakId ? container.mediaEntry(*speakId) : nullptr;
  const auto avatarId = speak ? speak->tagValue(MediaEntryData::avatarMediaIdKey) : std::nullopt;
  const auto avatar = avatarId ? container.mediaEntry(*avatarId) : nullptr;
  if (avatar) addSource(sources, avatar->pictureSource());
}

void addAvatars(AvatarSources& sources, const MediaContainerData& container, const FilterData& filter,
                const std::optional<QString>& parentId) {
  for (const auto& mediaId : container.orderedMediaEntries(MediaEntryData::MediaType::avatar, &filter, parentId,
                                                           std::nullopt, std::nullopt, true)) {
    if (const auto entry = container.mediaEntry(mediaId)) addSource(sources, entry->pictureSource());
  }
}

// Goes from the most specific to the most general: the picture named by the sub speak, the one
// named by the main speak, the avatars below the main speak, then the object's top-level avatars.
void addSpeakAvatars(AvatarSources& sources, const ObjectData& object, const std::optional<QString>& languageId,
                     const std::optional<QString>& lastPlayedMainSpeekId,
                     const std::optional<QString>& lastPlayedSubSpeekId) {
  const auto& container = *object.mediaContainer();
  addNamedAvatar(sources, container, lastPlayedSubSpeekId);
  addNamedAvatar(sources, container, lastPlayedMainSpeekId);
  std::shared_ptr<FilterData> filter = SettingsManager::shared()->playingFilter();
  if (languageId) {
    // The playing filter is shared with the rest of the program, so the language is narrowed on a
    // copy.
    filter = filter->makeFlattenedCopy();
    filter->setLanguageIds({*languageId});
  }
  if (lastPlayedMainSpeekId) addAvatars(sources, container, *filter, lastPlayedMainSpeekId);
  addAvatars(sources, container, *filter, std::nullopt);
}

}  // namespace

// The order of steps matters: the universal action must be known before its image is chosen, and
// the speak counters must be set before the texts and hidden flags that read them.
CameraStatusDisplay::Controls CameraStatusDisplay::controls(const Inputs& inputs) {
  Controls controls;
  std::tie(controls.speakCount, controls.goToCount) = inputs.actions.countListActions();
  controls.extendedCount = inputs.actions.updateUniversalAction(controls.universalAction);
  setUniversalImage(inputs, controls);
  int subCount = 0;
  setSpeakCounters(inputs, controls, subCount);

  controls.listSelectionAccText =
      homeViewText(QStringLiteral("listActionAccFormat")).arg(controls.speakCount).arg(controls.goToCount);
  controls.mainSpeekControlHidden = controls.speakCount < 1 && controls.goToCount < 1;
  // Stays visible for a selected object even when there are no extended actions to count.
  controls.specialActionHidden = controls.extendedCount == 0 && !inputs.actions.selectedObjectInfo;
  controls.specialActionAccText = homeViewText(QStringLiteral("specialActionAccFormat")).arg(controls.extendedCount);
  controls.createShown = mayCreateObject(inputs) && inputs.isCameraActive;
  controls.stopShown = inputs.audioState == AudioDataManager::State::playing;
  controls.subSpeekControlShown = subCount >= 1;
  controls.sandboxShown = SettingsManager::shared()->isSandboxModeEnabled();
  controls.locationImage = accuracyImageName(QStringLiteral("location"), inputs.locationAccuracy);
  controls.compassImage = accuracyImageName(QStringLiteral("compass"), inputs.compassAccuracy);
  return controls;
}

// The two lines show the two most specific texts. With object "Tower" and main speak "History"
// they read Tower and History; once the sub speak "Builder" plays they read History and Builder.
CameraStatusDisplay::MatchedTexts CameraStatusDisplay::matchedTexts(const Inputs& inputs) {
  const auto& actions = inputs.actions;
  const auto object = selectedObject(actions);
  if (!object) return {};
  const auto& language = inputs.lastPlayedLanguageId;
  const auto& container = *object->mediaContainer();
  const auto entryText = [&](const std::optional<QString>& mediaId) -> std::optional<QString> {
    const auto entry = mediaId ? container.mediaEntry(*mediaId) : nullptr;
    return entry ? entry->descriptionText(language) : std::nullopt;
  };
  MatchedTexts texts{object->descriptionText(language).value_or(QString()),
                     entryText(actions.lastPlayedMainSpeekId).value_or(QString())};
  if (const auto subText = entryText(actions.lastPlayedSubSpeekId)) {
    // An empty main text does not push the object's name out of the title.
    if (!texts.extended.isEmpty()) texts.title = texts.extended;
    texts.extended = *subText;
  }
  // Only when neither speak offers a text does the second line name the author.
  if (texts.extended.isEmpty()) {
    if (const auto author = authorDescriptionText(*object, language)) {
      const bool isPainting = object->tagValue(ObjectData::objectClassTag) == QStringLiteral("painting");
      const auto format = isPainting ? QStringLiteral("artistNoteFormat") : QStringLiteral("authorNoteFormat");
      texts.extended = homeViewText(format).arg(*author);
    }
  }
  return texts;
}

// Collects candidates in the given language, then again without a language limit, and puts the
// object's own picture last. The second pass repeats many of the first, but addSource drops those
// already known.
std::optional<ScaledPictureCache::Source> CameraStatusDisplay::avatarPictureSource(
    const ObjectData& object, const std::optional<QString>& languageId,
    const std::optional<QString>& lastPlayedMainSpeekId, const std::optional<QString>& lastPlayedSubSpeekId) {
  AvatarSources sources;
  addSpeakAvatars(sources, object, languageId, lastPlayedMainSpeekId, lastPlayedSubSpeekId);
  if (languageId) addSpeakAvatars(sources, object, std::nullopt, lastPlayedMainSpeekId, lastPlayedSubSpeekId);
  addSource(sources, object.avatarPictureSource());
  // firstOf gets a list with at least one source; no candidates means no picture.
  if (sources.empty()) return std::nullopt;
  return ScaledPictureCache::firstOf(std::move(sources));
}

// Takes the first author relation whose object is found and enabled. With a language and no such
// author it calls itself once without one; that second call ends the search, since it has no
// language left to give up.
std::optional<QString> CameraStatusDisplay::authorDescriptionText(const ObjectData& object,
                                                                  const std::optional<QString>& languageId) {
  const auto playingFilter = SettingsManager::shared()->playingFilter();
  std::shared_ptr<FilterData> filter = playingFilter;
  if (languageId) {
    // The language is set on a new filter built from the playing filter, which must itself stay
    // unchanged.
    filter = FilterData::create(playingFilter);
    filter->setLanguageIds({*languageId});
  }
  const auto& container = *object.mediaContainer();
  for (const auto& mediaId : container.orderedMediaEntries(MediaEntryData::MediaType::relatedObj, filter.get(),
                                                           std::nullopt, std::nullopt, std::nullopt, std::nullopt)) {
    const auto entry = container.mediaEntry(mediaId);
    if (!entry || entry->tagValue(MediaEntryData::relationTypeKey) != QStringLiteral("author")) continue;
    const auto relatedId = entry->tagValue(MediaEntryData::relatedObjectIdKey);
    const auto related = relatedId ? findObjectInWorlds(*relatedId) : nullptr;
    // The first enabled author settles the answer, even if it has no description.
    if (related && related->isEnabled()) return related->descriptionText(languageId);
  }
  return languageId ? authorDescriptionText(object, std::nullopt) : std::nullopt;
}

QString CameraStatusDisplay::activeObjectsText(int recognisedCount, std::optional<double> horizontalAccuracy,
                                               AccuracyClass locationAccuracy) {
  if (recognisedCount == 0) return homeViewText(QStringLiteral("infoNoObjectsActive"));
  if (horizontalAccuracy && isGood(locationAccuracy)) {
    // The accuracy is widened by 20 and cut to a whole number: 12.7 gives 32.
    const int reach = static_cast<int>(*horizontalAccuracy + 20);
    return homeViewText(QStringLiteral("infoLocalObjectsActiveFormat")).arg(recognisedCount).arg(reach);
  }
  return homeViewText(QStringLiteral("infoObjectsActiveFormat")).arg(recognisedCount);
}

// Classes other than the two named ones get the "none" icon, so a new class needs its own case to
// show a signal.
QString CameraStatusDisplay::accuracyImageName(const QString& prefix, AccuracyClass accuracy) {
  switch (accuracy) {
    case AccuracyClass::precise: return prefix + QStringLiteral("_signal_good");
    case AccuracyClass::active: return prefix + QStringLiteral("_signal_week");
    default: return prefix + QStringLiteral("_signal_none");
  }
}
