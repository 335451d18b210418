#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "model/ConsistencyCheckProtocol.h"
#include "model/MediaEntryData.h"
#include "model/ServerChangeSenderProtocol.h"

class MediaEntryServerData;

// A media entry as the user creates and edits it. A local copy of a server entry reads every tag and file id it
// does not hold itself from that entry, its master; a master of any other class counts as none.
class MediaEntryLocalData : public MediaEntryData, public ServerChangeSenderProtocol {
 public:
  // An empty entry, as the container's decoder fills it.
  static std::shared_ptr<MediaEntryLocalData> create() {
    return std::shared_ptr<MediaEntryLocalData>(new MediaEntryLocalData());
  }
  // A new entry with a new id, created now.
  static std::shared_ptr<MediaEntryLocalData> initNew(MediaType kind, std::optional<QString> fileId,
                                                      std::optional<QString> textFileId);
  // Holds nothing of its own, so everything reads through to the server entry.
  static std::shared_ptr<MediaEntryLocalData> initLocalCopy(const std::shared_ptr<MediaEntryServerData>& serverEntry);
  // A new entry with the source's values and copies of its files under new ids; no parent, no master.
  static std::shared_ptr<MediaEntryLocalData> initClone(const MediaEntryLocalData& source);

  // The own id, else the server master's, else the empty text.
  QString textFileId() const override;
  QString fileId() const override;

  // Callers pass the id of a file they have just written. The own file the new id replaces is deleted; the
  // master's value makes the entry read through again.
  virtual void setTextFileId(const QString& textFileId);
  virtual void setFileId(const QString& fileId);
  // Picture kinds only. Without an image the entry shows no picture, not even the master's. Answers false, with
  // the entry unchanged, when the picture could not be stored.
  virtual bool setAvatarImage(const std::optional<QImage>& image);

  // Whether a file that the entry names by its own id is not on the device: its content is lost here, and no
  // message can carry it to the server.
  bool lacksOwnFile() const;

  // Server messages also carry the contents of the files the entry names itself, as "fileData" (Base64) and
  // "textData"; a named file that cannot be read makes the encoding throw, so that nothing empty is published.
  void encode(QJsonObject& json, const CodingContext& context) const override;

  ConsistencyState checkConsistency(ChangeScope scope, const ConsistencyCheckProtocol::IssueCallback& report) override;

  bool hasChangesToCommit(ChangeScope scope, bool flag) const override;
  // A new entry is published with "addNew"; a local copy with "setTags", "setMediaData" and "setTextData".
  // False when a message could not be built or there was nothing to send.
  bool commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) override;
  void revertChanges(ChangeScope scope) override;

  // Each answers false and emits nothing when the own id is absent, the entry has no path below the local world,
  // or the named file cannot be read.
  bool makeSetMediaDataMessage(const Emit& emitMessage);
  bool makeSetTextDataMessage(const Emit& emitMessage);

  // Drops the own tags, creation time and file ids that the server entry now holds; no file is deleted.
  void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) override;
  // The server entry goes for good: what the copy showed through it becomes its own (its own values win), so
  // that the entry keeps its text and its files; it then has no master.
  void keepShownValues(const MediaEntryServerData& departing);

 protected:
  explicit MediaEntryLocalData(QString mediaId = {}, std::optional<QString> textFileId = {},
                               std::optional<QString> fileId = {})
      : MediaEntryData(std::move(mediaId), std::move(textFileId), std::move(fileId)) {}

  bool isServerClass(const HierarchicalObject& master) const override;

 private:
  std::shared_ptr<MediaEntryServerData> serverMaster() const;
  void fileMessageResponse(ServerCommitState state);
  bool emitFileMessage(const QString& command, const QString& descriptionPrefix, const QString& fileId,
                       const QString& messageText, const Emit& emitMessage);
  // For a spoken entry without language: the recording presets', else the user's first, else English.
  static QString defaultRecordingLanguage();
};
