#pragma once

#include "platform/media/ScaledPictureCache.h"
#include "playback/AudioDataManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "ui/camera/CameraActionList.h"

#include <QImage>
#include <QString>

#include <optional>

// What the camera screen's action bar and info label show, worked out from the selection, the playback
// and the sensors without touching a widget.
class CameraStatusDisplay {
 public:
  using AccuracyClass = PhysicalObjectsManager::AccuracyClass;

  struct Inputs {
    // The selection and the speaks last played, as the action list reads them.
    CameraActionList actions;
    std::optional<int> lastPlayedSubSpeekIndex;
    std::optional<QString> lastPlayedLanguageId;
    AudioDataManager::State audioState = AudioDataManager::State::idle;
    bool isCameraActive = false;
    AccuracyClass locationAccuracy = AccuracyClass::none;
    AccuracyClass compassAccuracy = AccuracyClass::none;
  };

  struct Controls {
    int speakCount = 0;
    int goToCount = 0;
    int extendedCount = 0;
    std::optional<CameraActionList::ActionInfo> universalAction;
    // The universal button's picture: the parent's own avatar for going to the parent, where it has one (the
    // role's asset when it cannot be had after all), else the role's asset. The button hides without either.
    std::optional<ScaledPictureCache::Source> universalParentAvatar;
    std::optional<QString> universalImageName;
    QString mainSpeekCounterText;
    QString subSpeekCounterText;
    // Also tells whether the counter is enabled: only a counter with something to say is.
    QString subSpeekCounterAccText;
    QString listSelectionAccText;
    QString specialActionAccText;
    bool mainSpeekControlHidden = true;
    bool specialActionHidden = true;
    bool createShown = false;
    bool stopShown = false;
    bool subSpeekControlShown = false;
    bool sandboxShown = false;
    QString locationImage;
    QString compassImage;
  };

  // The two lines under the aim: the object's or main speak's text, then the speak's or the author's.
  struct MatchedTexts {
    QString title;
    QString extended;

    bool operator==(const MatchedTexts& other) const = default;
  };

  static Controls controls(const Inputs& inputs);
  static MatchedTexts matchedTexts(const Inputs& inputs);
  // The picture of the speak last played: the avatar entry its sub speak or main speak names, else the
  // first auto-playable avatar under the main speak or at the top, in the language if one is given, else
  // in any; last the object's own avatar. The first of them whose picture can be had is shown.
  static std::optional<ScaledPictureCache::Source> avatarPictureSource(
      const ObjectData& object, const std::optional<QString>& languageId,
      const std::optional<QString>& lastPlayedMainSpeekId, const std::optional<QString>& lastPlayedSubSpeekId);
  // The text of the first enabled author the object's relations name, in that language if one has a
  // relation under it, else in any.
  static std::optional<QString> authorDescriptionText(const ObjectData& object,
                                                      const std::optional<QString>& languageId);
  // The info line: how many objects the camera recognises, with the location's reach when it is good.
  static QString activeObjectsText(int recognisedCount, std::optional<double> horizontalAccuracy,
                                   AccuracyClass locationAccuracy);
  // prefix "location" or "compass".
  static QString accuracyImageName(const QString& prefix, AccuracyClass accuracy);
};
