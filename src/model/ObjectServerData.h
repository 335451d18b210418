#pragma once

#include "model/ObjectData.h"
#include "model/ServerChangeReceiverProtocol.h"

#include <QString>

#include <memory>
#include <optional>

class CodableTextMessage;

// The server's copy of an object, read from its file or from the server's object data. The user never
// edits it: a newer download replaces it, and the user's own changes that the server accepted are
// applied to it so that it shows them at once.
class ObjectServerData : public ObjectData, public ServerChangeReceiverProtocol {
 public:
  static std::shared_ptr<ObjectServerData> create(QString objectId = {});

  qint64 serverRevision() const { return _serverRevision; }
  void setServerRevision(qint64 revision) { _serverRevision = revision; }
  // Only server messages carry it.
  const std::optional<QString>& avatarFileId() const { return _avatarFileId; }

  std::optional<QString> fileExtension() const override { return QStringLiteral("server.json"); }

  // Files require "serverRevision"; server messages carry "avatarImageId" instead.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

  // Tags of the object, and new or removed activators.
  void applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) override;

  // Its entries and activators that leave ask about the user's objects through one index of them.
  void deleteFiles(const TaggableData* keeping) override;

 protected:
  std::shared_ptr<ActivatorData> makeActivator() const override;
  std::shared_ptr<MediaContainerData> makeMediaContainer() const override;

 private:
  explicit ObjectServerData(QString objectId);

  void applyAddNew(const CodableTextMessage& message);
  void applyRemove(const QString& commandParams);

  qint64 _serverRevision = 0;
  std::optional<QString> _avatarFileId;
};
