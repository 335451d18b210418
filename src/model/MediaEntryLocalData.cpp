/*
 * Lays the user's own changes to a media entry over a server entry, its master. An own file id
 * hides the master's, an unset one lets it show through, and an own but empty one means that the
 * entry has no such file. setTextFileId and setFileId keep this layer thin by storing no id that
 * equals the master's. commitChanges turns the layer into messages, and the reply to a file
 * message drops what the master holds by then. An entry without a master counts as new: it is
 * committed through sendAddNew, and reverting it takes it out of its container.
 */
#include "model/MediaEntryLocalData.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <stdexcept>

#include "core/AppUtilities.h"
#include "core/FileStore.h"
#include "model/CodableTextMessage.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryServerData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"

namespace {

// Does nothing when either id gave no path.
void copyFile(const std::optional<QString>& from, const std::optional<QString>& to) {
  if (from && to) FileStore::copy(*from, *to);
}

std::optional<QByteArray> readFile(const std::optional<QString>& path) {
  return path ? FileStore::read(*path) : std::nullopt;
}

// Bytes the decoder rejects give no text at all instead of a text with replacement characters, so
// damaged content is not sent on as if it were the author's.
std::optional<QString> readUtf8File(const std::optional<QString>& path) {
  const auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  auto decoder = QStringDecoder(QStringDecoder::Utf8);
  QString text = decoder(*bytes);
  // The decoding runs when its result is assigned to the QString above, so the error state can be
  // asked for only after that.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The scheme exactly as written: a parsed URL lower-cases it, but only "http" and "https" themselves are accepted.
std::optional<QString> writtenScheme(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
  const auto match = scheme.match(text);
  return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

}  // namespace

std::shared_ptr<MediaEntryLocalData> MediaEntryLocalData::initNew(MediaType kind, std::optional<QString> fileId,
                                                                  std::optional<QString> textFileId) {
  // The text file id goes in before the media file id, the reverse of this method's own
  // parameters. Both have the same type, so a mix-up would compile.
  const auto entry =
      std::shared_ptr<MediaEntryLocalData>(new MediaEntryLocalData(newIdentifier(), std::move(textFileId), std::move(fileId)));
  entry->setCreationTime(QDateTime::currentDateTimeUtc());
  entry->setTagValue(mediaTypeKey, rawValue(kind));
  return entry;
}

std::shared_ptr<MediaEntryLocalData> MediaEntryLocalData::initLocalCopy(
    const std::shared_ptr<MediaEntryServerData>& serverEntry) {
  // The copy shares the server entry's id and starts without file ids of its own, so its files are
  // the master's until the user changes them.
  const auto entry = std::shared_ptr<MediaEntryLocalData>(new MediaEntryLocalData(serverEntry->mediaId()));
  entry->setMaster(serverEntry);
  entry->performChanges(false, false, [&] { entry->dropSyncedValues(ChangeScope::all, serverEntry); });
  return entry;
}

// The clone takes what the source shows, so the user's own values win over the master's.
std::shared_ptr<MediaEntryLocalData> MediaEntryLocalData::initClone(const MediaEntryLocalData& source) {
  const auto clone = std::shared_ptr<MediaEntryLocalData>(new MediaEntryLocalData(newIdentifier()));
  clone->setCreationTime(source.creationTime());
  // Only the keys of this map count: the loop below reads each value through source.tagValue,
  // which settles whether the own or the master's value is shown. A key without a shown value is
  // left out of the clone.
  Tags shown = source.tags();
  if (const auto sourceMaster = source.serverMaster())
    shown.insert(sourceMaster->tags().begin(), sourceMaster->tags().end());
  for (const auto& entry : shown) {
    if (const auto value = source.tagValue(entry.first)) clone->setTagValue(entry.first, value);
  }
  if (const QString sourceTextFileId = source.textFileId(); !sourceTextFileId.isEmpty()) {
    // The clone gets its own copy under a new id, so replacing or deleting the file of one entry
    // leaves the other's alone.
    const QString cloneTextFileId = newIdentifier();
    copyFile(textFileURL(sourceTextFileId), textFileURL(cloneTextFileId));
    clone->setOwnTextFileId(cloneTextFileId);
  }
  if (const QString sourceFileId = source.fileId(); !sourceFileId.isEmpty()) {
    const QString cloneFileId = newIdentifier();
    // mediaFileURL chooses between picture and recording by the clone's media type, so the tags
    // must have been copied before this point.
    copyFile(clone->mediaFileURL(sourceFileId), clone->mediaFileURL(cloneFileId));
    clone->setOwnFileId(cloneFileId);
  }
  return clone;
}

// Null without a master, and also when the master is not a MediaEntryServerData.
std::shared_ptr<MediaEntryServerData> MediaEntryLocalData::serverMaster() const {
  return std::dynamic_pointer_cast<MediaEntryServerData>(master());
}

bool MediaEntryLocalData::isServerClass(const HierarchicalObject& master) const {
  return dynamic_cast<const MediaEntryServerData*>(&master) != nullptr;
}

// An own id wins even when it is empty, which is how a removed text hides the master's. Only an
// unset id falls back to the master, and without one the result is empty.
QString MediaEntryLocalData::textFileId() const {
  if (ownTextFileId()) return *ownTextFileId();
  const auto server = serverMaster();
  return server ? server->ownTextFileId().value_or(QString()) : QString();
}

QString MediaEntryLocalData::fileId() const {
  if (ownFileId()) return *ownFileId();
  const auto server = serverMaster();
  return server ? server->ownFileId().value_or(QString()) : QString();
}

// With "A" on the master and "B" as own id, setting "A" unsets the own id so that the master shows
// through again, while setting "" stores an empty own id that hides "A". Without a master, ""
// simply unsets the own id.
void MediaEntryLocalData::setTextFileId(const QString& textFileId) {
  if (textFileId == this->textFileId()) return;
  // This has to come before the new id is stored, because own refers to the very member that
  // setOwnTextFileId overwrites.
  if (const auto& own = ownTextFileId(); own && !own->isEmpty()) replaceFile(*own, textFileURL(*own));
  const auto server = serverMaster();
  const bool isMasters = textFileId == (server ? server->ownTextFileId().value_or(QString()) : QString());
  setOwnTextFileId(isMasters ? std::nullopt : std::optional(textFileId));
  markChanged(false, true);
}

// Follows the same rules as setTextFileId. The path of the replaced file depends on the media type
// at the time of the call, so a switch between a picture and a recording kind must not come first.
void MediaEntryLocalData::setFileId(const QString& fileId) {
  if (fileId == this->fileId()) return;
  if (const auto& own = ownFileId(); own && !own->isEmpty()) replaceFile(*own, mediaFileURL(*own));
  const auto server = serverMaster();
  const bool isMasters = fileId == (server ? server->ownFileId().value_or(QString()) : QString());
  setOwnFileId(isMasters ? std::nullopt : std::optional(fileId));
  markChanged(false, true);
}

// A picture that could not be written is not stored under an id: its message would publish an empty picture.
bool MediaEntryLocalData::setAvatarImage(const std::optional<QImage>& image) {
  // The picture is written to the path for pictures, whereas mediaFileURL would look for a
  // recording under any other kind.
  if (!tagValue(mediaTypeKey) || !isPictureType(mediaType())) return false;
  QString pictureFileId;
  if (image) {
    pictureFileId = newIdentifier();
    const QByteArray jpeg = FileStore::jpegData(*image);
    const auto path = avatarImageFileURL(pictureFileId);
    // Nothing in the entry has changed yet, so a failed write leaves the former picture in place.
    if (jpeg.isEmpty() || !path || !FileStore::writeAtomically(*path, jpeg)) {
      Log::print(QStringLiteral("Picture of media entry %1 could not be stored").arg(mediaId()));
      return false;
    }
  }
  if (const auto& own = ownFileId(); own && !own->isEmpty()) replaceFile(*own, avatarImageFileURL(*own));
  // Without an image the id is empty and is stored as such, which hides a picture of the master
  // and makes commitChanges send an empty file. Unlike in setFileId, the master's id is not
  // compared.
  setOwnFileId(pictureFileId);
  setStoredAvatarImage(image);
  markChanged(false, true);
  return true;
}

// Looks only at own ids, not at files that come from the master. An empty id names no file and so
// lacks none, while an id that gives no path counts as missing.
bool MediaEntryLocalData::lacksOwnFile() const {
  const auto missing = [](const std::optional<QString>& path) { return !path || !QFileInfo::exists(*path); };
  const auto& file = ownFileId();
  const auto& text = ownTextFileId();
  return (file && !file->isEmpty() && missing(mediaFileURL(*file))) ||
         (text && !text->isEmpty() && missing(textFileURL(*text)));
}

// A local save writes just the ids, since the files stay in the data directory, but a server
// message carries the contents of the own files. An unreadable file throws, so that no message
// describes an entry without its content. By then json is partly filled and must be discarded.
void MediaEntryLocalData::encode(QJsonObject& json, const CodingContext& context) const {
  MediaEntryData::encode(json, context);
  if (!context.isServerMessage) return;
  if (const auto& own = ownFileId(); own && !own->isEmpty()) {
    const auto bytes = readFile(mediaFileURL(*own));
    if (!bytes) {
      Log::print(QStringLiteral("Media file %1 of media entry %2 cannot be read").arg(*own, mediaId()));
      throw std::runtime_error("unreadable media file");
    }
    json.insert(QStringLiteral("fileData"), QString::fromLatin1(bytes->toBase64()));
  }
  if (const auto& own = ownTextFileId(); own && !own->isEmpty()) {
    const auto text = readUtf8File(textFileURL(*own));
    if (!text) {
      Log::print(QStringLiteral("Text file %1 of media entry %2 cannot be read").arg(*own, mediaId()));
      throw std::runtime_error("unreadable text file");
    }
    json.insert(QStringLiteral("textData"), *text);
  }
}

ConsistencyState MediaEntryLocalData::checkConsistency(ChangeScope scope,
                                                       const ConsistencyCheckProtocol::IssueCallback& report) {
  using Protocol = ConsistencyCheckProtocol;
  if (!coversOwnData(scope)) return ConsistencyState::ok;
  // The repair actions capture this pointer, which keeps the entry alive for as long as the
  // receiver of an issue holds on to them.
  const auto self = std::static_pointer_cast<MediaEntryLocalData>(shared_from_this());
  auto result = Protocol::checkTaggedItem(*this, report);
  const auto error = [&](const QString& key) {
    return Protocol::reportIssue(report, result, {ConsistencyState::error, Protocol::issueMessage(key, *this), {}, this});
  };
  // Nothing mends a lost file here: the author records or picks it again, or removes the entry.
  if (lacksOwnFile()) result = error("consistOwnFileMissingFormat");

  // Pictures, links and relations return from this block and need no language. A recording or text
  // document goes on to the language check, as does an unknown kind, which mediaType() treats as
  // speak.
  if (const auto kind = tagValue(mediaTypeKey)) {
    if (*kind == rawValue(MediaType::avatar))
      return fileId().isEmpty() ? error("consistAvatarFileNotSetFormat") : result;
    if (*kind == rawValue(MediaType::webLink)) {
      const QString link = tagValue(linkUrlKey).value_or(QString());
      // An empty link is not a valid URL, so a missing link tag is reported here as well.
      if (!QUrl(link, QUrl::StrictMode).isValid()) return error("consistUrlNotSetFormat");
      const auto scheme = writtenScheme(link);
      // A link that begins with "HTTP:" can be a valid URL and still fails here, because the
      // comparison is case-sensitive. A link without a scheme equals neither text.
      const bool isWeb = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
      return isWeb ? result : error("consistBadUrlProtocolFormat");
    }
    if (*kind == rawValue(MediaType::relatedObj))
      return tagValue(relatedObjectIdKey) ? result : error("consistRelatedNotSetFormat");
    if (*kind == rawValue(MediaType::plan) || *kind == rawValue(MediaType::icon)) return result;
  } else {
    // The repair writes down the kind that the entry is already treated as, so its behaviour stays
    // the same.
    result = Protocol::reportIssue(
        report, result, {ConsistencyState::warning, Protocol::issueMessage("consistNoMediaTypeFormat", *this), [self] {
                           self->setTagValue(mediaTypeKey, rawValue(self->mediaType()));
                         }, this});
  }

  const QStringList kindAndOverview{rawValue(mediaType()), displayText(DisplayType::overview, std::nullopt)};
  const auto parent = parentSoundtrack();
  const auto parentLanguage = parent ? parent->tagValue(languageKey) : std::nullopt;
  // A soundtrack takes its language from the parent, so one of its own is superfluous: with "en"
  // on the parent and "de" here, the repair clears "de". If the parent is missing, has no language
  // tag or is language-independent, the entry needs its own.
  if (parentLanguage && *parentLanguage != independentLanguageId()) {
    if (!tagValue(languageKey)) return result;
    return Protocol::reportIssue(
        report, result,
        {ConsistencyState::warning, Protocol::issueMessage("consistLanguageNotResetFormat", kindAndOverview),
         [self] { self->setTagValue(languageKey, std::nullopt); }, this});
  }
  if (tagValue(languageKey)) return result;
  return Protocol::reportIssue(
      report, result,
      {ConsistencyState::error, Protocol::issueMessage("consistLanguageNotSetFormat", kindAndOverview),
       [self] { self->setTagValue(languageKey, defaultRecordingLanguage()); }, this});
}

QString MediaEntryLocalData::defaultRecordingLanguage() {
  const auto settings = UserSettingsDelegate::registered();
  if (auto preset = settings->recordingPresetLanguage()) return *preset;
  const QStringList languageIds = settings->languageIds();
  return languageIds.empty() ? QStringLiteral("en") : languageIds.front();
}

// An entry without a master is always due as a whole. Otherwise an own file id counts even when
// empty, because the server still has to learn that the file is gone.
bool MediaEntryLocalData::hasChangesToCommit(ChangeScope scope, bool flag) const {
  if (flag || !coversOwnData(scope)) return false;
  if (!serverMaster()) return true;
  return !tags().empty() || ownFileId() || ownTextFileId();
}

// Counts as failed when one of the messages due could not be built, even if others went out.
bool MediaEntryLocalData::commitChanges(ChangeScope scope, bool /*flag*/, const Emit& emitMessage) {
  if (!coversOwnData(scope)) return false;
  if (!serverMaster()) return sendAddNew(emitMessage);
  bool sent = false;
  bool failed = false;
  // If the tags go out but the text file cannot be read, sent and failed both end up true and the
  // commit reports false.
  const auto note = [&](bool isDue, bool wasSent) {
    sent = sent || wasSent;
    failed = failed || (isDue && !wasSent);
  };
  performChanges(false, false, [&] {
    if (!tags().empty()) note(true, sendSetTags(emitMessage));
    note(ownFileId().has_value(), makeSetMediaDataMessage(emitMessage));
    note(ownTextFileId().has_value(), makeSetTextDataMessage(emitMessage));
  });
  // Also false when nothing was due, since sent then stays false.
  return sent && !failed;
}

// An unreadable file sends nothing, but an empty own id does send a message, with empty data, to
// remove the file on the server. The id travels with the data, and dropSyncedValues later compares
// it with the master's.
bool MediaEntryLocalData::makeSetMediaDataMessage(const Emit& emitMessage) {
  const auto& own = ownFileId();
  if (!own) return false;
  QString data;
  if (!own->isEmpty()) {
    const auto bytes = readFile(mediaFileURL(*own));
    if (!bytes) {
      Log::print(QStringLiteral("Media file %1 of media entry %2 cannot be read").arg(*own, mediaId()));
      return false;
    }
    data = QString::fromLatin1(bytes->toBase64());
  }
  return emitFileMessage(QStringLiteral("setMediaData"), QStringLiteral("Set media data "), *own, data, emitMessage);
}

// Works like makeSetMediaDataMessage, except that the content goes out as plain text and malformed
// UTF-8 counts as unreadable.
bool MediaEntryLocalData::makeSetTextDataMessage(const Emit& emitMessage) {
  const auto& own = ownTextFileId();
  if (!own) return false;
  QString text;
  if (!own->isEmpty()) {
    const auto read = readUtf8File(textFileURL(*own));
    if (!read) {
      Log::print(QStringLiteral("Text file %1 of media entry %2 cannot be read").arg(*own, mediaId()));
      return false;
    }
    text = *read;
  }
  return emitFileMessage(QStringLiteral("setTextData"), QStringLiteral("Set text file "), *own, text, emitMessage);
}

bool MediaEntryLocalData::emitFileMessage(const QString& command, const QString& descriptionPrefix,
                                          const QString& fileId, const QString& messageText, const Emit& emitMessage) {
  const auto path = this->path(*WorldLocalData::shared());
  if (!path) return false;
  const auto message = CodableTextMessage::create(command, fileId, messageText);
  message->description = descriptionPrefix + displayText(DisplayType::overview, std::nullopt);
  // The message holds the entry only weakly, so a reply that arrives after the entry is gone is
  // ignored.
  message->responseHandler = [weakEntry = weak_from_this()](ServerCommitState state) {
    if (const auto entry = std::dynamic_pointer_cast<MediaEntryLocalData>(weakEntry.lock()))
      entry->fileMessageResponse(state);
  };
  emitMessage(*path, message);
  return true;
}

// Own values are compared with the master as it is when the reply arrives. If "B" was sent and the
// user has since stored "C", then "C" differs from the master's "B" and stays due for the next
// commit.
void MediaEntryLocalData::fileMessageResponse(ServerCommitState state) {
  if (const auto server = serverMaster(); server && wasApplied(state))
    performChanges(false, false, [&] { dropSyncedValues(ChangeScope::all, server); });
  markChanged(false, true);
}

// Dropping an own id that equals the master's does not alter what is shown. The file is not passed
// to replaceFile, because the master names the same one. An unset id of the master compares as
// empty, so an own empty id is dropped once the master has no file either.
void MediaEntryLocalData::dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) {
  const auto server = std::dynamic_pointer_cast<MediaEntryServerData>(master);
  if (!coversOwnData(scope) || !server) return;
  dropSyncedTags(*server);
  bool dropped = false;
  if (ownFileId() && *ownFileId() == server->ownFileId().value_or(QString())) {
    setOwnFileId(std::nullopt);
    dropped = true;
  }
  if (ownTextFileId() && *ownTextFileId() == server->ownTextFileId().value_or(QString())) {
    setOwnTextFileId(std::nullopt);
    dropped = true;
  }
  if (dropped) markChanged(false, true);
}

// Makes the entry stand alone when its master goes away. Values it already holds win, including an
// empty file id, and the gaps are filled from the departing entry. File ids are taken over as they
// are, without copying files as initClone does. With no master left, the entry is committed as a
// new one.
void MediaEntryLocalData::keepShownValues(const MediaEntryServerData& departing) {
  auto& own = mutableTags();
  for (const auto& [key, value] : departing.tags()) own.try_emplace(key, value);
  if (!ownFileId()) setOwnFileId(departing.ownFileId());
  if (!ownTextFileId()) setOwnTextFileId(departing.ownTextFileId());
  if (!ownCreationTime()) setCreationTime(departing.ownCreationTime());
  // Comes after the last use of departing, which the link to the master may be keeping alive.
  setMaster(nullptr);
  markChanged(false, true);
}

void MediaEntryLocalData::revertChanges(ChangeScope scope) {
  // Removal from the container may release the last other reference while the function below is
  // still running.
  const auto self = shared_from_this();
  performChanges(false, false, [&] {
    // With no server state to go back to, the entry itself is the change, so it is removed
    // whatever the scope.
    if (!serverMaster()) {
      if (const auto holder = std::dynamic_pointer_cast<MediaContainerLocalData>(parent()))
        holder->removeMediaEntry(mediaId());
      return;
    }
    if (!coversOwnData(scope)) return;
    mutableTags().clear();
    if (const auto& own = ownFileId(); own && !own->isEmpty()) {
      replaceFile(*own, mediaFileURL(*own));
      setOwnFileId(std::nullopt);
    }
    if (const auto& own = ownTextFileId(); own && !own->isEmpty()) {
      // The path is worked out before the id is unset, since own refers to the stored id.
      replaceFile(*own, textFileURL(*own));
      setOwnTextFileId(std::nullopt);
    }
    markChanged(false, true);
  });
}
