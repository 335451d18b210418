#pragma once

#include "model/MediaEntryData.h"
#include "model/ServerChangeReceiverProtocol.h"

#include <QString>

#include <memory>
#include <optional>

// The server's copy of a media entry. Accepted changes of its tags, its text and its media file are
// applied here; a file of an id is written once and never overwritten.
class MediaEntryServerData : public MediaEntryData, public ServerChangeReceiverProtocol {
 public:
  static std::shared_ptr<MediaEntryServerData> create(QString mediaId = {}, std::optional<QString> textFileId = {},
                                                      std::optional<QString> fileId = {}) {
    return std::shared_ptr<MediaEntryServerData>(
        new MediaEntryServerData(std::move(mediaId), std::move(textFileId), std::move(fileId)));
  }

  // Kept in the object file only.
  qint64 serverRevision = 0;

  // Files require "serverRevision"; server messages leave it out.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

  // "setTags", "setTextData" and "setMediaData"; the commands' parameter is the file id.
  void applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) override;

  // An entry that goes for good first hands what its local copies show over to them, at once.
  std::vector<ReplacedFile> departingFiles(const TaggableData* keeping) override;

 protected:
  // A file that one of the user's own objects names stays.
  bool isFileStillUsed(const QString& fileId) const override;

 private:
  MediaEntryServerData(QString mediaId, std::optional<QString> textFileId, std::optional<QString> fileId)
      : MediaEntryData(std::move(mediaId), std::move(textFileId), std::move(fileId)) {}

  void applyTextData(const QString& fileId, const QString& messageText);
  void applyMediaData(const QString& fileId, const QString& messageText);
};
