#include "model/MediaEntryServerData.h"

#include "core/FileStore.h"
#include "model/CodableTextMessage.h"
#include "model/ServerDataDecoding.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"

#include <QByteArray>
#include <QFileInfo>

namespace {

// A file of an id is written once: a later message for the same id must not replace what the first wrote.
// Answers where to write, or nothing when the file is already there.
std::optional<QString> fileToWrite(const std::optional<QString>& path, const QString& fileId) {
  if (!path) throw MessageApplicationError(QStringLiteral("File id '%1' may not name a file").arg(fileId));
  if (QFileInfo::exists(*path)) return std::nullopt;
  return path;
}

void write(const QString& path, const QByteArray& data, const QString& fileId) {
  if (!FileStore::writeAtomically(path, data))
    throw MessageApplicationError(QStringLiteral("File of id '%1' could not be written").arg(fileId));
}

}  // namespace

void MediaEntryServerData::decode(const QJsonObject& json, const CodingContext& context) {
  const qint64 revision = context.isServerMessage ? 0 : ServerDataDecoding::requiredInteger(json, ServerDataDecoding::serverRevisionKey);
  MediaEntryData::decode(json, context);
  serverRevision = revision;
}

void MediaEntryServerData::encode(QJsonObject& json, const CodingContext& context) const {
  MediaEntryData::encode(json, context);
  if (!context.isServerMessage) json.insert(ServerDataDecoding::serverRevisionKey, serverRevision);
}

// A replaced entry is followed by its local copies, which then read the replacement's files.
std::vector<MediaEntryData::ReplacedFile> MediaEntryServerData::departingFiles(const TaggableData* keeping) {
  if (!dynamic_cast<const MediaEntryData*>(keeping)) WorldLocalData::shared()->keepShownValuesOf(*this);
  return MediaEntryData::departingFiles(keeping);
}

bool MediaEntryServerData::isFileStillUsed(const QString& fileId) const {
  return WorldLocalData::shared()->usesFile(fileId);
}

void MediaEntryServerData::applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) {
  if (applySetTagsCommand(*this, message)) return;
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  const QString command = textMessage ? textMessage->command : QStringLiteral("?");
  if (command == QStringLiteral("setTextData"))
    applyTextData(textMessage->commandParams, textMessage->messageText());
  else if (command == QStringLiteral("setMediaData"))
    applyMediaData(textMessage->commandParams, textMessage->messageText());
  else
    throw MessageApplicationError(QStringLiteral("Media entry %1 does not apply '%2'").arg(mediaId(), command));
}

// The new id goes into the object's file too, so the change is announced like any other; the former file goes once
// that file no longer names it.
void MediaEntryServerData::applyTextData(const QString& fileId, const QString& messageText) {
  Log::print(QStringLiteral("Received command 'setTextData' for file ID ") + Log::outside(fileId));
  if (const auto path = fileId.isEmpty() ? std::nullopt : fileToWrite(textFileURL(fileId), fileId))
    write(*path, messageText.toUtf8(), fileId);
  if (ownTextFileId() == fileId) return;
  if (const auto former = ownTextFileId()) replaceFile(*former, textFileURL(*former));
  setOwnTextFileId(fileId);
  markChanged(false, true);
}

void MediaEntryServerData::applyMediaData(const QString& fileId, const QString& messageText) {
  Log::print(QStringLiteral("Received command 'setMediaData' for file ID ") + Log::outside(fileId));
  if (const auto path = fileId.isEmpty() ? std::nullopt : fileToWrite(mediaFileURL(fileId), fileId)) {
    const auto decoded = QByteArray::fromBase64Encoding(messageText.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw MessageApplicationError(QStringLiteral("Data of file id '%1' are no Base64").arg(fileId));
    write(*path, *decoded, fileId);
  }
  if (ownFileId() == fileId) return;
  if (const auto former = ownFileId()) replaceFile(*former, mediaFileURL(*former));
  setOwnFileId(fileId);
  markChanged(false, true);
}
