#pragma once

#include "model/MediaContainerData.h"
#include "model/ServerChangeReceiverProtocol.h"

#include <memory>

class CodableTextMessage;

// The media of a server object. Accepted additions and removals of entries are applied here; changes
// of an entry's tags or files go to the entry itself.
class MediaContainerServerData : public MediaContainerData, public ServerChangeReceiverProtocol {
 public:
  static std::shared_ptr<MediaContainerServerData> create() {
    return std::shared_ptr<MediaContainerServerData>(new MediaContainerServerData());
  }

  void decode(const QJsonObject& json, const CodingContext& context) override;

  void applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) override;

 protected:
  // A server file that the user's own objects name by their own ids stays for them.
  void removeFiles(const std::vector<ReplacedFile>& files, const QSet<QString>& spared) const override;

 private:
  MediaContainerServerData() = default;

  void applyAddNew(const CodableTextMessage& message);
  void applyRemove(const QString& mediaId);
};
