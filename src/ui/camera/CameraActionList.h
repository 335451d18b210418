#pragma once

#include "ui/camera/CameraSelectedObjectInfo.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The actions the camera screen offers for its selected object, in one fixed order: its main speaks,
// children or siblings, relations, parent, lector, web links, recently seen objects and leaving the
// exclusive spot. The list is built anew from the worlds each time, so it always shows their present state.
// Main thread only.
class CameraActionList {
 public:
  enum class ActionRole {
    playMainSpeek,
    linkGeneral,
    linkWikipedia,
    linkVideo,
    linkHomepage,
    linkSocialProfile,
    linkImage,
    goToHistory,
    goToParent,
    goToChild,
    goToAuthor,
    goToStyle,
    goToGeneral,
    goToLector,
    goToSpot,
    leaveSpot
  };

  struct ActionInfo {
    ActionRole role = ActionRole::playMainSpeek;
    QString description;
    QString accText;
    // A media entry id, a URL or an object id by role; empty for leaving the spot.
    QString id;
    std::optional<QString> activatorId;
    std::optional<int> index;

    bool operator==(const ActionInfo& other) const = default;
  };

  using ActionBody = std::function<void(const ActionInfo&)>;

  static QString rawValue(ActionRole role);
  static std::optional<ActionRole> actionRoleFromRawValue(const QString& text);
  static QString localizedText(ActionRole role);
  // Asset names of the menu row image and of the universal button image; none for roles without one.
  static std::optional<QString> listImageName(ActionRole role);
  static std::optional<QString> universalImageName(ActionRole role);
  static bool isGoToRole(ActionRole role);
  static bool isExternalLinkRole(ActionRole role);

  // What the screen knows when the list is asked for.
  std::optional<CameraSelectedObjectInfo> selectedObjectInfo;
  std::optional<QString> lastPlayedMainSpeekId;
  std::optional<QString> lastPlayedSubSpeekId;
  // Oldest first.
  std::vector<CameraSelectedObjectInfo> prevObjectInfos;

  void enumerateActions(const ActionBody& body) const;
  // (main-speak actions, go-to actions) for the two list badges.
  std::pair<int, int> countListActions() const;
  // The number of link actions; the last action that has a universal image becomes universalAction.
  int updateUniversalAction(std::optional<ActionInfo>& universalAction) const;
};
