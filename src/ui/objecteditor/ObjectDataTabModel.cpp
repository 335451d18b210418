/*
 * Decides what may be done with an object and carries it out, handing results back as values for
 * the screen to show. The object is held weakly and locked anew through object(), so the
 * operations have to cope with its absence and answer with an empty, false or refused result.
 * Publishing and reverting pass through editingAllowed(), removing the avatar through
 * mayChangeAvatar(), before the server manager or the media container is asked to change anything.
 */
#include "ui/objecteditor/ObjectDataTabModel.h"

#include "core/Localization.h"
#include "model/AccessRightsProtocol.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/Log.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"

// A warning with sync state 1 gives repairWarning, save, revert; an error with it gives
// repairError, revert. With another sync state the repair button stands alone, and without an
// issue the list is then empty.
std::vector<ObjectDataTabModel::BarButton> ObjectDataTabModel::barButtons(ConsistencyState severity, int syncState) {
  std::vector<BarButton> buttons;
  if (severity == ConsistencyState::error) buttons.push_back(BarButton::repairError);
  if (severity == ConsistencyState::warning) buttons.push_back(BarButton::repairWarning);
  if (syncState == 1) {
    if (severity != ConsistencyState::error) buttons.push_back(BarButton::save);
    buttons.push_back(BarButton::revert);
  }
  return buttons;
}

std::vector<ObjectDataTabModel::BarButton> ObjectDataTabModel::barButtons() const {
  const auto edited = object();
  if (!edited) return {};
  // The empty handler leaves out the single issues; the returned severity is enough here.
  const ConsistencyState severity = edited->checkConsistency(ChangeScope::all, {});
  return barButtons(severity, ServerCommunicationManager::shared()->syncState(edited));
}

bool ObjectDataTabModel::editingAllowed(const std::shared_ptr<ObjectLocalData>& object) {
  // The null test comes first, so callers may pass the result of a lock() that failed.
  return object && TaggableDataTableDataSource::editingAllowed({object});
}

QString ObjectDataTabModel::avatarAssetName(const ObjectData& object) {
  const auto tag = object.tagValue(ObjectData::objectClassTag);
  const auto objectClass = tag ? ObjectData::objectClassFromRawValue(*tag) : std::nullopt;
  // value_or joins the two cases of no tag and of a tag that names no known class.
  return assetPrefix + ObjectData::rawValue(objectClass.value_or(ObjectData::ObjectClass::undefined));
}

ObjectDataTabModel::Summary ObjectDataTabModel::summary(const ObjectData& object) {
  return {object.displayText(TaggableData::DisplayType::overview, std::nullopt), object.contextTexts(std::nullopt, 5)};
}

bool ObjectDataTabModel::mayChangeAvatar() const {
  const auto edited = object();
  // The avatar depends on canExtend(), apart from editingAllowed(), which guards publishing and
  // reverting.
  return edited && SettingsManager::shared()->isEditingEnabled() && edited->currentUserRights()->canExtend();
}

QString ObjectDataTabModel::avatarMediaId() const {
  const auto edited = object();
  // An object without the tag uses the default id; the empty string stands for no object.
  return edited ? edited->tagValue(ObjectData::avatarMediaIdTag).value_or(ObjectData::defaultAvatarMediaId) : QString();
}

bool ObjectDataTabModel::hasAvatarEntry() const {
  const auto edited = object();
  // The entry is looked up under the id in force, so a tag that names a missing entry counts as no
  // avatar.
  return edited && edited->mediaContainer() && edited->mediaContainer()->mediaEntry(avatarMediaId());
}

bool ObjectDataTabModel::removeAvatar() const {
  const auto edited = object();
  if (!edited || !mayChangeAvatar() || !hasAvatarEntry()) return false;
  // Removal needs the local container type; with another one the method returns false before
  // anything has changed.
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(edited->mediaContainer());
  if (!container) return false;
  // Taken before the changes: once the tag is cleared, avatarMediaId() would name the default
  // entry.
  const QString mediaId = avatarMediaId();
  edited->performChanges(true, true, [&] {
    container->removeMediaEntry(mediaId);
    // A tag left naming the removed entry would be published as a dangling reference.
    edited->setTagValue(ObjectData::avatarMediaIdTag, std::nullopt);
  });
  return true;
}

bool ObjectDataTabModel::isPublished() const {
  const auto edited = object();
  return edited && edited->master();
}

ObjectDataTabModel::PublishOutcome ObjectDataTabModel::publish(const QString& comment) const {
  const auto edited = object();
  // A vanished object is refused here too, since editingAllowed() is false for null; past this
  // point edited is valid.
  if (!editingAllowed(edited)) {
    Log::print(QStringLiteral("Publishing refused: editing is off or the user may not edit the object"));
    return PublishOutcome::notAllowed;
  }
  switch (ServerCommunicationManager::shared()->commitChanges({edited}, comment)) {
    case ServerCommunicationManager::CommitResult::sent: return PublishOutcome::sent;
    case ServerCommunicationManager::CommitResult::nothingToSend: return PublishOutcome::nothingToSend;
    // Leaves the switch for the return below, so that the function has a result on every path.
    case ServerCommunicationManager::CommitResult::failed: break;
  }
  return PublishOutcome::failed;
}

// Collects the names across all given objects, which must not be null. Two entries shown as Rain
// and Wind are joined to “Rain”, “Wind” and put into one text; activators lacking pictures give a
// second text, set after the first with a space.
QString ObjectDataTabModel::publishFailedText(const std::vector<std::shared_ptr<ObjectLocalData>>& objects) {
  const QString table = QStringLiteral("ObjectDataView");
  const auto quoted = [](const TaggableData& item) {
    return QStringLiteral("“%1”").arg(item.displayText(TaggableData::DisplayType::overview, std::nullopt));
  };
  QStringList lackingFile;
  QStringList lackingPicture;
  for (const auto& object : objects) {
    for (const auto& entry : object->entriesLackingOwnFile()) lackingFile.append(quoted(*entry));
    for (const auto& activator : object->activatorsLackingOwnPicture()) lackingPicture.append(quoted(*activator));
  }
  const auto named = [&table](const char* formatKey, const QStringList& names) {
    return localizedString(QString::fromLatin1(formatKey), table).arg(names.join(QStringLiteral(", ")));
  };
  QStringList texts;
  if (!lackingFile.isEmpty()) texts.append(named("publishFileMissingFormat", lackingFile));
  if (!lackingPicture.isEmpty()) texts.append(named("publishPictureMissingFormat", lackingPicture));
  if (texts.isEmpty()) return localizedString(QStringLiteral("publishFailed"), table);
  return texts.join(QLatin1Char(' '));
}

ObjectDataTabModel::RevertOutcome ObjectDataTabModel::revert() const {
  const auto edited = object();
  if (!editingAllowed(edited)) {
    Log::print(QStringLiteral("Reverting refused: editing is off or the user may not edit the object"));
    return RevertOutcome::notAllowed;
  }
  // The id is copied before the cancelling, because that may remove the object from the world; the
  // lookup by id afterwards tells reverted from removed.
  const QString objectId = edited->objectId();
  ServerCommunicationManager::shared()->cancelCommits({edited});
  return WorldLocalData::shared()->findObject(objectId) ? RevertOutcome::reverted : RevertOutcome::removed;
}
