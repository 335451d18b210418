#pragma once

#include "model/ConsistencyState.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ObjectData;
class ObjectLocalData;

// The decisions of the object data tab, free of widgets: which bar buttons show, what the summary says, and
// what publishing, reverting and removing the avatar do. Every operation checks the editing setting and the
// user's rights itself; the buttons on screen are no check.
class ObjectDataTabModel {
 public:
  enum class BarButton { repairError, repairWarning, save, revert };
  enum class PublishOutcome { sent, nothingToSend, failed, notAllowed };
  enum class RevertOutcome { reverted, removed, notAllowed };

  static inline const QString assetPrefix = QStringLiteral("objectType_");

  explicit ObjectDataTabModel(std::weak_ptr<ObjectLocalData> object) : _object(std::move(object)) {}

  std::shared_ptr<ObjectLocalData> object() const { return _object.lock(); }

  // From the right edge: the analyser's button for the worst issue, then publish (not with an error) and
  // revert, the last two only while there are changes and nothing is being sent.
  static std::vector<BarButton> barButtons(ConsistencyState severity, int syncState);
  // Empty without the object.
  std::vector<BarButton> barButtons() const;

  // The setting is on and the user may edit the object.
  static bool editingAllowed(const std::shared_ptr<ObjectLocalData>& object);
  // The picture that stands for an object without avatar: its class's, "undefined" for a missing or unknown one.
  static QString avatarAssetName(const ObjectData& object);
  struct Summary {
    QString overview;
    QStringList contextLines;
  };
  static Summary summary(const ObjectData& object);

  // The avatar menu is for users who may add to the object.
  bool mayChangeAvatar() const;
  // Whether the object has an avatar entry to remove; a best sighting shown in its place is none.
  bool hasAvatarEntry() const;
  // Removes the avatar entry and the tag that names it, as one change of the user.
  bool removeAvatar() const;

  // A never published object has no server copy; reverting it deletes it.
  bool isPublished() const;
  PublishOutcome publish(const QString& comment) const;
  // What the user hears of a publish that failed: the entries that lack their files, where there are some, since
  // nothing of them can go out; else that the changes stay here.
  static QString publishFailedText(const std::vector<std::shared_ptr<ObjectLocalData>>& objects);
  RevertOutcome revert() const;

 private:
  QString avatarMediaId() const;

  std::weak_ptr<ObjectLocalData> _object;
};
