#pragma once

#include "model/ConsistencyCheckProtocol.h"
#include "model/MediaContainerData.h"
#include "model/ServerChangeSenderProtocol.h"

#include <QString>

#include <memory>
#include <optional>
#include <set>

// The media of one of the user's own objects. When the object is the local copy of a server object, the
// server object's container is the master and each entry the server has gets a local copy. Removing an
// entry the server still has leaves a marker (a key without entry) until the server confirms the removal.
class MediaContainerLocalData : public MediaContainerData, public ServerChangeSenderProtocol {
 public:
  static std::shared_ptr<MediaContainerLocalData> create() {
    return std::shared_ptr<MediaContainerLocalData>(new MediaContainerLocalData());
  }

  // Adds a new entry under the current user's name; false, and nothing added, without a signed-in user or
  // without the right to extend the object (or the parent soundtrack entry, when given and held).
  virtual bool addNewMediaEntry(const std::shared_ptr<MediaEntryData>& entry,
                                const std::optional<QString>& parentSoundtrackId);

  // The master's ids are listed too, including those this container marks as removed.
  std::set<QString> mediaEntries(std::optional<MediaType> kind, bool excludeSoundtracks) const override;
  // Removing an entry the server holds needs the right to remove it; the device's own new entries do not.
  bool removeMediaEntry(const QString& mediaId) override;
  // A play the user did not pick by hand counts as a use of the server entry behind a local copy.
  bool playMedia(const QString& mediaId, bool headsetOnly, bool manualMode, bool allowText, bool allowFile) override;
  void decode(const QJsonObject& json, const CodingContext& context) override;

  bool hasChangesToCommit(ChangeScope scope, bool flag) const override;
  // The entries' messages and one "remove" per removal marker.
  bool commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) override;
  // Drops every local change of the media and rebuilds the entries from the master.
  void revertChanges(ChangeScope scope) override;
  // Links the entries with the master's entries and gives each master entry without key here a local copy; a
  // removal marker of an entry the master no longer has is done and goes.
  void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) override;
  // The master container leaves with its object for good: every entry that read through it keeps what it showed,
  // an entry the master had without a local copy gets one that does so, removal markers go, and the container has no
  // master any more.
  void keepShownValues(const MediaContainerData& departing);

 protected:
  // An orphaned soundtrack is reported instead of the entry's own issues.
  void checkEntryConsistency(const std::shared_ptr<MediaEntryData>& entry,
                             const ConsistencyCheckProtocol::IssueCallback& report, ConsistencyState& state) override;
  bool isServerClass(const HierarchicalObject& master) const override;

 private:
  MediaContainerLocalData() = default;

  std::shared_ptr<MediaContainerData> masterContainer() const;
  void removeResponse(ServerCommitState state, const QString& mediaId);
};
