/*
 * Holds the device's editable side of an object: what was changed or added here, laid over the
 * server's copy, which stands behind it as master. Lookups such as location fall back to the
 * master, and an activator key holding null marks a removal the server has yet to confirm.
 * markChanged records whose work the pending changes are, commitChanges turns them into messages,
 * and dropSyncedValues clears settled removals and relinks children to their server counterparts.
 * revertChanges gives up local edits, while keepShownValues makes the object self-contained when
 * its server copy departs. The best sighting has a mutex of its own; the other fields are used
 * without a lock here.
 */
#include "model/ObjectLocalData.h"

#include <QFileInfo>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <utility>

#include "core/AppUtilities.h"
#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/JsonDecoding.h"
#include "core/ReferenceDate.h"
#include "model/AccessRight.h"
#include "model/ActivatorLocalData.h"
#include "model/CodableTextMessage.h"
#include "model/FilterData.h"
#include "model/LocationServices.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserServerData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"

namespace {

// Keys of the object's file. decode insists that lastAccessTime and bestAccessQuality are present,
// though they may be null; the flags count as false when missing, and a missing authorId has a
// meaning of its own, different from null.
const QString isToBeDeletedKey = QStringLiteral("isToBeDeleted");
const QString lastAccessTimeKey = QStringLiteral("lastAccessTime");
const QString bestAccessQualityKey = QStringLiteral("bestAccessQuality");
const QString wasUnlockedKey = QStringLiteral("wasUnlocked");
const QString isNoLongerOnServerKey = QStringLiteral("isNoLongerOnServer");
const QString authorIdKey = QStringLiteral("authorId");
// Goes before the id in a removal message's parameter, so the activator with id 7 is removed as
// "activator:7". An object's own removal sends the last element of its path without a prefix.
const QString activatorPrefix = QStringLiteral("activator:");

// The square around the circle, clipped to the picture; the whole picture when nothing of it is left.
QImage cutSquare(const QImage& image, double centerX, double centerY, double radius) {
  // Centre (50, 40) with radius 30 gives a square from (20, 10), 60 wide and high. In a 60 by 60
  // picture the clipping leaves 40 by 50, so the result need not be square.
  const QRect square = QRectF(centerX - radius, centerY - radius, 2 * radius, 2 * radius).toRect();
  const QRect clipped = square.intersected(image.rect());
  return clipped.isEmpty() ? image : image.copy(clipped);
}

// A required key whose value may be null; anything but a number or null fails the decoding.
std::optional<double> optionalNumber(const QJsonObject& json, const QString& key) {
  // QJsonObject::value returns Undefined for a missing key, which would end up as a type mismatch
  // below. Asking first lets a missing key be reported as missing, apart from a value of the wrong
  // type.
  if (!json.contains(key)) throw DecodingError::keyNotFound(key, {});
  const QJsonValue value = json.value(key);
  if (value.isNull()) return std::nullopt;
  if (!value.isDouble()) throw DecodingError::typeMismatch(QStringLiteral("Double"), {key});
  return value.toDouble();
}

// The counterpart of optionalNumber: an empty value is written as an explicit null, so the key
// stays in the file and the next decoding does not fail for its absence.
QJsonValue optionalValue(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

// One migration rule: the object tag key becomes a media entry of the given kind, whose typeKey is
// set to the fixed typeValue and whose valueKey receives the tag's old value.
struct LegacyTag {
  QString key;
  MediaEntryData::MediaType kind;
  QString typeKey;
  QString typeValue;
  QString valueKey;
};

// In the order the migration walks them: the link tags, then the relation tags.
const std::array<LegacyTag, 7>& legacyTags() {
  using Kind = MediaEntryData::MediaType;
  // Built once, at the first call, and handed out by reference afterwards. As an example,
  // HomePageUrl with value X becomes a webLink entry with linkTypeKey "homepage" and linkUrlKey X.
  static const std::array<LegacyTag, 7> tags{{
      {"ObjectPediaUrl", Kind::webLink, MediaEntryData::linkTypeKey, "wikipedia", MediaEntryData::linkUrlKey},
      {"HomePageUrl", Kind::webLink, MediaEntryData::linkTypeKey, "homepage", MediaEntryData::linkUrlKey},
      {"SocialProfileUrl", Kind::webLink, MediaEntryData::linkTypeKey, "socialMedia", MediaEntryData::linkUrlKey},
      {"VideoUrl", Kind::webLink, MediaEntryData::linkTypeKey, "video", MediaEntryData::linkUrlKey},
      {"AvatarImageUrl", Kind::webLink, MediaEntryData::linkTypeKey, "image", MediaEntryData::linkUrlKey},
      {"AuthorObjectId", Kind::relatedObj, MediaEntryData::relationTypeKey, "author",
       MediaEntryData::relatedObjectIdKey},
      {"StyleObjectId", Kind::relatedObj, MediaEntryData::relationTypeKey, "style", MediaEntryData::relatedObjectIdKey},
  }};
  return tags;
}

// Looks at the item's own tags without falling back to a master. The result is empty both for an
// absent key and for a key held without a value; a caller that must tell the two apart has to ask
// tags().count as well.
std::optional<QString> ownValue(const TaggableData& item, const QString& key) {
  const auto entry = item.tags().find(key);
  return entry != item.tags().end() ? entry->second : std::nullopt;
}

}  // namespace

ObjectLocalData::ObjectLocalData(std::optional<ObjectClass> objectClass, QString objectId)
    : ObjectData(MediaContainerLocalData::create(), objectClass, std::move(objectId)) {}

std::shared_ptr<ObjectLocalData> ObjectLocalData::create(std::optional<ObjectClass> objectClass) {
  // A fresh identifier makes this a new object, not a copy of a server one. linkChildren waits
  // until a shared_ptr owns the object, since shared_from_this cannot be used while the
  // constructor runs.
  auto object = std::shared_ptr<ObjectLocalData>(new ObjectLocalData(objectClass, newIdentifier()));
  object->linkChildren();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The creation time is also the sign of an object made here. commitChanges publishes an object
  // without a master if it has one of its own; copyOf sets none, so a copy that lost its master
  // waits instead.
  object->setCreationTime(now);
  object->_lastAccessTime = now;
  return object;
}

// The copy for editing. In developer mode it also turns old link and relation tags into media
// entries, which then count as local changes; otherwise the server's content is taken as it is.
std::shared_ptr<ObjectLocalData> ObjectLocalData::createLocalCopy(
    const std::shared_ptr<ObjectServerData>& serverObject) {
  return copyOf(serverObject, UserSettingsDelegate::registered()->isDeveloperModeInForce());
}

// Leaves the legacy tags alone even in developer mode, so the result shows the server's content
// without changes that come from the migration.
std::shared_ptr<ObjectLocalData> ObjectLocalData::createPublishedView(
    const std::shared_ptr<ObjectServerData>& serverObject) {
  return copyOf(serverObject, false);
}

std::shared_ptr<ObjectLocalData> ObjectLocalData::copyOf(const std::shared_ptr<ObjectServerData>& serverObject,
                                                         bool migratesLegacyContent) {
  // The copy shares the server object's id. The masters must be set before the migration, which
  // reads tags through them, and dropSyncedValues comes last to link or create the activators and
  // to let the media container settle against the server's.
  auto copy = std::shared_ptr<ObjectLocalData>(new ObjectLocalData(std::nullopt, serverObject->objectId()));
  copy->linkChildren();
  copy->setMaster(serverObject);
  copy->mediaContainer()->setMaster(serverObject->mediaContainer());
  if (migratesLegacyContent) copy->migrateLegacyContent(*serverObject);
  copy->performChanges(false, false, [&] { copy->dropSyncedValues(ChangeScope::all, serverObject); });
  return copy;
}

// The avatar picture becomes a file of the copy's own, so that dropping the new entry never deletes the
// server object's picture.
void ObjectLocalData::migrateLegacyContent(const ObjectServerData& serverObject) {
  const auto container = mediaContainer();
  if (const auto serverFileId = serverObject.avatarFileId()) {
    const QString mediaId = serverObject.tagValue(avatarMediaIdTag).value_or(defaultAvatarMediaId);
    const auto source = MediaEntryData::avatarImageFileURL(*serverFileId);
    const auto bytes = source ? FileStore::read(*source) : std::nullopt;
    const QString fileId = newIdentifier();
    const auto target = MediaEntryData::avatarImageFileURL(fileId);
    // The conditions stand in this order on purpose: the new file is written last, once the media
    // id is known to be free and the old picture was read. Otherwise a failed check would leave a
    // file that no entry names.
    if (!container->mediaEntryTable().count(mediaId) && bytes && target &&
        FileStore::writeAtomically(*target, *bytes)) {
      const auto entry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, fileId, std::nullopt);
      setTagValue(avatarMediaIdTag, entry->mediaId());
      entry->setTagValue(creatorIdKey, tagValue(creatorIdKey));
      container->addMediaEntry(entry);
    }
  }
  const auto masterObject = std::dynamic_pointer_cast<const TaggableData>(master());
  for (const auto& legacy : legacyTags()) {
    auto value = ownValue(*this, legacy.key);
    // The master is asked only when the object does not hold the key at all. A key held without a
    // value means the tag was emptied here, and taking the master's value would bring it back as a
    // media entry.
    if (!tags().count(legacy.key) && masterObject) value = ownValue(*masterObject, legacy.key);
    if (!value) continue;
    // The tag is emptied before its value moves into the new entry, so the same link is not held
    // twice. The value was copied out above and survives this.
    setTagValue(legacy.key, std::nullopt);
    const auto entry = MediaEntryLocalData::initNew(legacy.kind, std::nullopt, std::nullopt);
    entry->setTagValue(legacy.typeKey, legacy.typeValue);
    entry->setTagValue(legacy.valueKey, value);
    entry->setTagValue(creatorIdKey, tagValue(creatorIdKey));
    container->addMediaEntry(entry);
  }
}

// Null when there is no master or when it is not an ObjectData, so callers need one check for both
// cases.
std::shared_ptr<ObjectData> ObjectLocalData::masterObject() const {
  return std::dynamic_pointer_cast<ObjectData>(master());
}

std::shared_ptr<ActivatorData> ObjectLocalData::makeActivator() const { return ActivatorLocalData::create(); }

std::shared_ptr<MediaContainerData> ObjectLocalData::makeMediaContainer() const {
  return MediaContainerLocalData::create();
}

bool ObjectLocalData::isServerClass(const HierarchicalObject& master) const {
  return dynamic_cast<const ObjectData*>(&master) != nullptr;
}

// Opening counts as a user action but does not by itself make the user the author of pending work:
// the access time is not among the things hasChangesToCommit looks at.
void ObjectLocalData::markOpened() {
  _lastAccessTime = QDateTime::currentDateTimeUtc();
  markChanged(false, true);
}

void ObjectLocalData::setToBeDeleted(bool isToBeDeleted) {
  if (_isToBeDeleted == isToBeDeleted) return;
  _isToBeDeleted = isToBeDeleted;
  // Without the mark in its file the object would be back after a restart and its removal never sent.
  setSyncWithFile(false);
}

// Best sighting

std::optional<ObjectLocalData::RecognitionData> ObjectLocalData::bestRecognition() const {
  // Hands out a copy made under the lock, so the caller can go on using the picture while another
  // thread replaces it. QImage shares its pixels, which keeps the copy cheap.
  std::lock_guard lock(_bestRecognitionMutex);
  return _bestRecognition;
}

// Replaces whatever is held without comparing qualities; that comparison belongs to
// updateBestRecognition. It is const because avatarImage, a const getter, fills the sighting on
// demand.
void ObjectLocalData::storeBestRecognition(RecognitionData recognition) const {
  std::lock_guard lock(_bestRecognitionMutex);
  _bestRecognition = std::move(recognition);
}

std::optional<QString> ObjectLocalData::sightingFilePath() const {
  return FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, objectId(), sightingFileExtension);
}

bool ObjectLocalData::updateBestRecognition(const QImage& image, double quality, double centerX, double centerY,
                                            double radius) {
  {
    // Comparison and replacement happen under one lock, so two sightings arriving together cannot
    // both win against the same old value. The block ends before the file is written, because
    // bestRecognition() below takes the same mutex.
    std::lock_guard lock(_bestRecognitionMutex);
    // Only a strictly better sighting replaces the held one: with 0.8 held, another 0.8 is turned
    // down and 0.81 is taken. Without a held sighting any quality is accepted.
    if (_bestRecognition && quality <= _bestRecognition->quality) return false;
    _bestRecognition = RecognitionData{quality, cutSquare(image, centerX, centerY, radius)};
  }
  const auto path = sightingFilePath();
  if (path) FileStore::writeAtomically(*path, FileStore::jpegData(bestRecognition()->image));
  // The quality belongs to the picture just written, so the object file must follow it.
  MainQueue::async([weakSelf = std::weak_ptr<ObjectLocalData>(std::static_pointer_cast<ObjectLocalData>(
                        const_cast<ObjectLocalData*>(this)->shared_from_this()))] {
    // Runs later on the main queue and holds the object weakly, so a pending write neither keeps
    // the object alive nor touches it once it is gone.
    if (const auto self = weakSelf.lock()) self->setSyncWithFile(false);
  });
  return true;
}

// Tries the chosen avatar first, then the best sighting in memory, and last a picture cut from the
// trained activator pictures. That last step reads and decodes files, so it is attempted once per
// object.
std::optional<QImage> ObjectLocalData::avatarImage() const {
  if (auto image = ObjectData::avatarImage()) return image;
  if (const auto best = bestRecognition()) return best->image;
  if (_triedReconstructImage) return std::nullopt;
  // Set before the attempt, so a reconstruction that yields nothing is not repeated each time the
  // avatar is asked for.
  _triedReconstructImage = true;
  reconstructBestRecognition();
  if (const auto best = bestRecognition()) return best->image;
  return std::nullopt;
}

// Collects the possible pictures in the same order as avatarImage but describes them without
// decoding files here. The trained pictures are read when the source's function is called, and
// their cut is not stored as the best sighting.
std::optional<ScaledPictureCache::Source> ObjectLocalData::avatarPictureSource() const {
  std::vector<ScaledPictureCache::Source> sources;
  if (auto own = ObjectData::avatarPictureSource()) sources.push_back(std::move(*own));
  if (const auto best = bestRecognition()) {
    // The key contains QImage's cacheKey, which changes with the picture, so a better sighting
    // does not get mistaken for the one cached before it.
    sources.push_back(
        ScaledPictureCache::inMemory(QStringLiteral("sighting %1").arg(best->image.cacheKey()), best->image));
  } else if (auto trained = trainedPictures(); !trained.empty()) {
    // The ids are gathered first because the function below takes the list over by move. Joined
    // they form the source's key: activators a1 and a2 give "trained pictures a1,a2", so another
    // set of pictures has another key.
    QStringList activatorIds;
    for (const TrainedPicture& picture : trained) activatorIds << picture.activatorId;
    // As the reconstruction cuts it, without keeping it: the last trained picture that loads.
    sources.push_back({QStringLiteral("trained pictures ") + activatorIds.join(QLatin1Char(',')),
                       [trained = std::move(trained)](QSize coveredSize) -> ScaledPictureCache::Decoded {
                         std::optional<QImage> cut;
                         for (const TrainedPicture& picture : trained) {
                           if (auto next = cutTrainedPicture(picture)) cut = std::move(next);
                         }
                         return cut ? ScaledPictureCache::inMemory({}, *cut).decode(coveredSize)
                                    : ScaledPictureCache::Decoded{};
                       }});
  }
  if (sources.empty()) return std::nullopt;
  return ScaledPictureCache::firstOf(std::move(sources));
}

// Lists the pictures the signed-in user may use to stand in for an avatar, with the circle to cut
// from each. Empty when nobody is signed in. Whether a file exists and can be decoded is found out
// later, in cutTrainedPicture.
std::vector<ObjectLocalData::TrainedPicture> ObjectLocalData::trainedPictures() const {
  std::vector<TrainedPicture> pictures;
  const auto user = UserSettingsDelegate::registered()->userData();
  if (!user->userId()) return pictures;
  bool mayCooperate = false;
  if (const auto groupId = tagValue(userGroupIdTag)) {
    // A group the user has no rights entry for leaves mayCooperate false, the same as an object
    // without a group tag.
    const auto rights = user->groupRights().find(*groupId);
    mayCooperate = rights != user->groupRights().end() && rights->second.currentUserHasRight(AccessRight::cooperative);
  }
  const bool developer = UserSettingsDelegate::registered()->isDeveloperModeInForce();
  for (const auto& [activatorId, activator] : activators()) {
    const auto local = std::dynamic_pointer_cast<ActivatorLocalData>(activator);
    // Removal markers are null and fail the cast, so they are skipped here together with
    // activators that carry no acquisition data and therefore no circle to cut.
    const auto acquisition = local ? local->acquisitionData() : nullptr;
    if (!acquisition) continue;
    // One of three reasons is enough: the user created the activator, has the cooperative right in
    // the object's group, or works in developer mode.
    if (local->tagValue(creatorIdKey) != user->userId() && !mayCooperate && !developer) continue;
    if (const auto path = ActivatorData::sightImageURL(activatorId))
      pictures.push_back({activatorId, *path, acquisition->focusCenter, acquisition->focusRadius});
  }
  return pictures;
}

// Empty when the file cannot be read or does not decode as a picture; both callers then simply go
// on to the next one. A circle lying wholly outside the picture yields the whole picture, as in
// cutSquare.
std::optional<QImage> ObjectLocalData::cutTrainedPicture(const TrainedPicture& trained) {
  const auto bytes = FileStore::read(trained.path);
  QImage picture;
  if (!bytes || !picture.loadFromData(*bytes)) return std::nullopt;
  return cutSquare(picture, trained.focusCenter.x(), trained.focusCenter.y(), trained.focusRadius);
}

void ObjectLocalData::reconstructBestRecognition() const {
  for (const TrainedPicture& trained : trainedPictures()) {
    // Each picture that loads overwrites the one before, so the last one stays. It is stored with
    // quality 1.0, which a later sighting must exceed to replace it.
    if (auto cut = cutTrainedPicture(trained)) storeBestRecognition({1.0, std::move(*cut)});
  }
}

// Looks at the object's own activators only. Removal markers and activators that are not local
// fail the cast and are left out.
std::vector<std::shared_ptr<ActivatorLocalData>> ObjectLocalData::activatorsLackingOwnPicture() const {
  std::vector<std::shared_ptr<ActivatorLocalData>> lacking;
  for (const auto& [activatorId, activator] : activators()) {
    if (auto own = std::dynamic_pointer_cast<ActivatorLocalData>(activator); own && own->lacksOwnPicture())
      lacking.push_back(std::move(own));
  }
  return lacking;
}

// Asks the disk, not the entries' state, whether the files mergeContent would need are there.
// Activators are taken from shownActivators, so those known only through the server copy count
// too; media entries count only if they are local, as only those get cloned.
bool ObjectLocalData::lacksFilesToCopy() const {
  // A path that cannot be built counts as missing, just like a file that is not there.
  const auto missing = [](const std::optional<QString>& path) { return !path || !QFileInfo::exists(*path); };
  for (const auto& [activatorId, activator] : shownActivators()) {
    const bool isPicture = activator->activatorType() == ActivatorData::ActivatorType::sight;
    if (isPicture && missing(ActivatorData::sightImageURL(activatorId))) return true;
  }
  for (const auto& [mediaId, entry] : mediaContainer()->mediaEntryTable()) {
    if (!std::dynamic_pointer_cast<MediaEntryLocalData>(entry)) continue;
    if (const QString fileId = entry->fileId(); !fileId.isEmpty() && missing(entry->mediaFileURL(fileId))) return true;
    if (const QString textId = entry->textFileId(); !textId.isEmpty() && missing(MediaEntryData::textFileURL(textId)))
      return true;
  }
  return false;
}

std::vector<std::shared_ptr<MediaEntryLocalData>> ObjectLocalData::entriesLackingOwnFile() const {
  std::vector<std::shared_ptr<MediaEntryLocalData>> lacking;
  for (const auto& [mediaId, entry] : mediaContainer()->mediaEntryTable()) {
    if (auto own = std::dynamic_pointer_cast<MediaEntryLocalData>(entry); own && own->lacksOwnFile())
      lacking.push_back(std::move(own));
  }
  return lacking;
}

// Avatar and favourites

bool ObjectLocalData::setAvatarImage(const std::optional<QImage>& image) {
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(mediaContainer());
  if (!container) return false;
  // The tag may name a particular media entry as avatar; without it the default id applies. An
  // empty image removes the entry under that id and leaves the tag as it is.
  const QString mediaId = tagValue(avatarMediaIdTag).value_or(defaultAvatarMediaId);
  if (!image) {
    container->removeMediaEntry(mediaId);
    markChanged(false, true);
    return true;
  }
  const QString fileId = newIdentifier();
  const QByteArray jpeg = FileStore::jpegData(*image);
  const auto path = MediaEntryData::avatarImageFileURL(fileId);
  // The picture is on disk under a fresh id before any entry refers to it. If encoding or writing
  // fails, the method returns with the old avatar still in place.
  if (jpeg.isEmpty() || !path || !FileStore::writeAtomically(*path, jpeg)) return false;
  const auto ownEntries = container->mediaEntryTable();
  const auto found = ownEntries.find(mediaId);
  // An own entry keeps its media id and merely gets the new file. If there is none, or the one
  // found is not a local entry, a new entry is made and the tag is pointed at it.
  if (const auto entry =
          found != ownEntries.end() ? std::dynamic_pointer_cast<MediaEntryLocalData>(found->second) : nullptr) {
    entry->setFileId(fileId);
  } else {
    const auto newEntry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, fileId, std::nullopt);
    if (!container->addNewMediaEntry(newEntry, std::nullopt)) {
      // The container refused the entry, so the file written above would belong to nobody; the
      // entry has to delete it before it is dropped.
      newEntry->deleteFiles(nullptr);
      return false;
    }
    setTagValue(avatarMediaIdTag, newEntry->mediaId());
  }
  markChanged(false, true);
  return true;
}

// A pending choice wins over the server's list in both directions, so an object the user has just
// unmarked stops being a favourite before the server knows.
bool ObjectLocalData::isFavourite() const {
  const auto settings = UserSettingsDelegate::registered();
  const auto& pending = settings->pendingFavObjectIds();
  if (const auto entry = pending.find(objectId()); entry != pending.end()) return entry->second;
  return settings->userData()->favouriteObjectIds().contains(objectId());
}

void ObjectLocalData::setFavourite(bool isFavourite) {
  if (isFavourite == this->isFavourite()) return;
  const auto settings = UserSettingsDelegate::registered();
  // The pending map holds only differences from the server's list. If the server has the object as
  // a favourite, unmarking it stores false; marking it again matches the server, so the entry is
  // erased and nothing is left to send.
  if (isFavourite != settings->userData()->favouriteObjectIds().contains(objectId()))
    settings->pendingFavObjectIds()[objectId()] = isFavourite;
  else
    settings->pendingFavObjectIds().erase(objectId());
  settings->noteChange();
}

// Location and address

std::optional<LocationArea> ObjectLocalData::location() const {
  // A copy without coordinates of its own stands where its server object stands; a local move
  // hides the server's position.
  if (auto area = ObjectData::location()) return area;
  const auto masterData = masterObject();
  return masterData ? masterData->location() : std::nullopt;
}

// Shows the coordinates until resolveAddress has stored a name, and goes on showing them if no
// name is found. Empty only when there is neither a name nor a location.
std::optional<QString> ObjectLocalData::addressText() const {
  if (_addressLocationText) return _addressLocationText;
  if (const auto area = location()) return coordinatesText(*area);
  return std::nullopt;
}

// Asks for a place name unless one is already held or there is no location. A caller that wants a
// new name after a move must therefore reset _addressLocationText first, as tagDidChange and
// revertChanges do.
void ObjectLocalData::resolveAddress() {
  const auto area = location();
  if (_addressLocationText || !area) return;
  const auto weakSelf = std::weak_ptr<ObjectLocalData>(std::static_pointer_cast<ObjectLocalData>(shared_from_this()));
  LocationServices::shared()->reverseGeocode(
      area->latitude, area->longitude,
      [weakSelf, latitude = area->latitude, longitude = area->longitude](
          const std::optional<LocationServices::PlaceTexts>& texts, const std::optional<QString>&) {
        const auto self = weakSelf.lock();
        // The answer may come after the object has gone or moved. It is used only if the object
        // still stands at the coordinates that were asked about; otherwise the name of the old
        // place would be shown at the new one.
        if (!self || !texts || !self->standsAt(latitude, longitude)) return;
        const auto name = texts->find(LocationServices::nameKey);
        if (name == texts->end()) return;
        self->_addressLocationText = name->second;
        self->markChanged(false, true);
      });
}

void ObjectLocalData::tagDidChange(const QString& key) {
  if (key == objectCoordsTag) {
    // The old name has to go first, because resolveAddress returns at once while a name is held.
    _addressLocationText.reset();
    resolveAddress();
  }
  markChanged(false, true);
}

// Activators

std::shared_ptr<ActivatorData> ObjectLocalData::findActivator(const QString& activatorId) {
  // A lookup that can change the object: an activator found only at the master gets a local copy,
  // which is stored and returned for editing. An own removal marker ends the search with null, so
  // a removed activator does not come back through the master.
  if (const auto own = activators().find(activatorId); own != activators().end()) return own->second;
  const auto masterData = masterObject();
  const auto masterActivator = masterData ? masterData->findActivator(activatorId) : nullptr;
  if (!masterActivator) return nullptr;
  auto copy = ActivatorLocalData::initLocalCopy(masterActivator);
  setActivator(activatorId, copy);
  return copy;
}

bool ObjectLocalData::addNewActivator(const std::shared_ptr<ActivatorLocalData>& activator) {
  // Needs known rights that allow extending the object; if the rights cannot be determined the
  // activator is refused as well, and the object stays as it was.
  const auto rights = currentUserRights();
  if (!rights || !rights->canExtend()) return false;
  setActivator(activator->activatorId(), activator);
  markChanged(false, true);
  return true;
}

// The marker is a change of the user's like any other: it is saved and the screens hear of it.
bool ObjectLocalData::removeActivator(const QString& activatorId) {
  const auto masterData = masterObject();
  // An activator the server has cannot just be dropped, since it would still show through the
  // master. Its key is set to null instead, which hides it and makes commitChanges send the
  // removal.
  if (masterData && masterData->activators().count(activatorId)) {
    // The local files go while the own activator is still reachable, before the marker takes its
    // place. The server's activator is passed along as the one whose files are to be kept.
    if (const auto own = activators().find(activatorId); own != activators().end() && own->second)
      own->second->deleteFiles(masterData->activators().at(activatorId).get());
    setActivator(activatorId, nullptr);
    markChanged(false, true);
    return true;
  }
  const auto own = activators().find(activatorId);
  // Not on the server: without an own activator under this id, or with a mere marker there,
  // nothing is left to remove and the caller is told so.
  if (own == activators().end() || !own->second) return false;
  return ObjectData::removeActivator(activatorId);
}

// Takes the key out without touching files; ObjectData removes a marker without deleting anything.
void ObjectLocalData::eraseActivatorKey(const QString& activatorId) {
  setActivator(activatorId, nullptr);
  ObjectData::removeActivator(activatorId);
}

FilterConformity ObjectLocalData::filterScore(const FilterData& filter, bool withSubitems) const {
  if (filter.enabledOnly() && _isToBeDeleted) return FilterConformity::noMatch;
  if (filter.favouriteOnly() && !isFavourite()) return FilterConformity::noMatch;
  // An object that was never opened here has no access time and passes this filter. Both limits
  // are inclusive: a time equal to the minimum or the maximum still matches.
  if (filter.isFilterSet(FilterData::FilterType::accessingTime) && _lastAccessTime) {
    if (filter.minAccessingTime() && *_lastAccessTime < *filter.minAccessingTime()) return FilterConformity::noMatch;
    if (filter.maxAccessingTime() && *_lastAccessTime > *filter.maxAccessingTime()) return FilterConformity::noMatch;
  }
  const auto score = ObjectData::filterScore(filter, withSubitems);
  const auto masterData = masterObject();
  // The local object may hold only the differences, so a text or tag that matches may be found at
  // the master alone. The better of the two scores counts, while the exclusions above apply
  // whatever the master says.
  return masterData ? FilterConformity::maximum(score, masterData->filterScore(filter, withSubitems)) : score;
}

void ObjectLocalData::deleteFiles(const TaggableData* keeping) {
  // The base class deals with the files it knows; the sighting belongs to this class alone, so its
  // memory copy and its file are cleared here. The lock covers the memory copy and is released
  // before the disk is touched.
  ObjectData::deleteFiles(keeping);
  _lastAccessTime.reset();
  {
    std::lock_guard lock(_bestRecognitionMutex);
    _bestRecognition.reset();
  }
  if (const auto path = sightingFilePath()) FileStore::remove(*path);
}

// Merging

ObjectData::Activators ObjectLocalData::shownActivators() const {
  // What visitors see: own activators, plus the master's where the object has no key of its own.
  // With own {a: copy, b: null} and master {a, b, c}, the result is the own a and the master's c;
  // the marker keeps b hidden.
  Activators shown;
  for (const auto& [activatorId, activator] : activators()) {
    if (activator) shown[activatorId] = activator;
  }
  if (const auto masterData = masterObject()) {
    for (const auto& [activatorId, activator] : masterData->activators()) {
      if (activator && !activators().count(activatorId)) shown[activatorId] = activator;
    }
  }
  return shown;
}

std::optional<ObjectLocalData::MergeConflict> ObjectLocalData::mergeConflict(const ObjectLocalData& source) const {
  const auto masterData = masterObject();
  for (const auto& [activatorId, activator] : source.shownActivators()) {
    const auto own = activators().find(activatorId);
    // An own key decides alone: an activator takes the id, a removal marker leaves it free even if
    // the server still has one. Only without an own key does the master's activator count as
    // taking it.
    const bool taken = own != activators().end() ? own->second != nullptr
                                                 : masterData && masterData->activators().count(activatorId);
    if (taken) return MergeConflict{MergeConflict::Kind::activator, activator};
  }
  const auto& targetEntries = mediaContainer()->mediaEntryTable();
  for (const auto& [mediaId, entry] : source.mediaContainer()->mediaEntryTable()) {
    const auto own = targetEntries.find(mediaId);
    if (entry && own != targetEntries.end() && own->second) return MergeConflict{MergeConflict::Kind::mediaEntry, entry};
  }
  return std::nullopt;
}

// The source's effective value of each key it or its master holds, so that the user's own edit wins over the
// server's value.
void ObjectLocalData::mergeTags(const ObjectLocalData& source) {
  // The set brings keys held by both the source and its master down to one visit each.
  QSet<QString> keys;
  if (const auto sourceMaster = std::dynamic_pointer_cast<const ObjectData>(source.master()))
    for (const auto& [key, value] : sourceMaster->tags()) keys.insert(key);
  for (const auto& [key, value] : source.tags()) keys.insert(key);
  const auto masterData = masterObject();
  // The public id is the server's name for the source alone; a copy that took it would claim the source's code.
  keys.remove(publicIdTag);
  for (const auto& key : keys) {
    // A value already shown by the target stays, whether its own or its master's. If the target's
    // master has x and the source has y, x remains; if the target holds the key without a value, y
    // is taken.
    if (const auto own = tags().find(key); own != tags().end()) {
      if (own->second) continue;
    } else if (masterData && ownValue(*masterData, key)) {
      continue;
    }
    if (const auto value = source.tagValue(key)) setTagValue(key, value);
  }
}

// A source that goes after the merge takes its files with it: a copy made without one of them (not yet downloaded,
// or not written) would leave nothing of it anywhere once the source's removal is sent.
bool ObjectLocalData::mergeContent(const ObjectLocalData& source) {
  // Everything that can fail comes before the first change to this object: the conflict check, the
  // file check and the cloning. A result of false therefore leaves the target as it was.
  if (mergeConflict(source)) return false;
  if (source.lacksFilesToCopy()) {
    Log::print(
        QStringLiteral("Object %1 not copied: a file it names is not on this device yet").arg(source.objectId()));
    return false;
  }
  // Every activator by which visitors meet the source comes along, those it has only through its server copy too:
  // the source may be removed from the server afterwards, and its activators with it.
  std::vector<std::shared_ptr<ActivatorLocalData>> activatorCopies;
  for (const auto& [activatorId, activator] : source.shownActivators())
    activatorCopies.push_back(ActivatorLocalData::initClone(*activator));
  // Maps each source entry's media id to the id of its clone. moveMediaReferencesToCopies needs it
  // complete, as entries may refer to each other in any order.
  std::map<QString, QString> copiedIds;
  std::vector<std::shared_ptr<MediaEntryLocalData>> copies;
  for (const auto& [mediaId, entry] : source.mediaContainer()->mediaEntryTable()) {
    const auto local = std::dynamic_pointer_cast<MediaEntryLocalData>(entry);
    if (!local) continue;
    copies.push_back(MediaEntryLocalData::initClone(*local));
    copiedIds[mediaId] = copies.back()->mediaId();
  }
  const auto lacksFile = [](const auto& copy) { return copy->lacksOwnFile(); };
  const auto lacksPicture = [](const auto& copy) { return copy->lacksOwnPicture(); };
  // lacksFilesToCopy looked at the source; this looks at the clones, since copying can still fail
  // after that check, for instance on a full disk.
  const bool copiedAll = std::none_of(activatorCopies.begin(), activatorCopies.end(), lacksPicture) &&
                         std::none_of(copies.begin(), copies.end(), lacksFile);
  if (!copiedAll) {
    Log::print(QStringLiteral("Object %1 not copied: its files could not be copied").arg(source.objectId()));
    // The clones do not belong to any object yet, so the files that were copied for them have to
    // be deleted here. No other item is named whose files should be kept.
    for (const auto& copy : activatorCopies) copy->deleteFiles(nullptr);
    for (const auto& copy : copies) copy->deleteFiles(nullptr);
    return false;
  }
  mergeTags(source);
  for (const auto& copy : activatorCopies) {
    setActivator(copy->activatorId(), copy);
    markChanged(false, true);
  }
  for (const auto& copy : copies) mediaContainer()->addMediaEntry(copy);
  // Comes after mergeTags, which may have brought the source's avatar tag along; only then can the
  // tag be turned to the cloned entry.
  moveMediaReferencesToCopies(copiedIds, copies);
  return true;
}

// The copies took the source's references with them: a soundtrack's parent, the speaks before and after, an
// avatar. Where a reference names an entry that was copied too, it now names that copy, so that nothing in
// this object points into the source's entries.
void ObjectLocalData::moveMediaReferencesToCopies(const std::map<QString, QString>& copiedIds,
                                                  const std::vector<std::shared_ptr<MediaEntryLocalData>>& copies) {
  // Empty for a missing reference and for one to an entry that was not cloned; in both cases the
  // reference is left alone. With m1 cloned as n1, a parent m1 becomes n1 while a parent m7 stays
  // m7.
  const auto copiedId = [&copiedIds](const std::optional<QString>& id) -> std::optional<QString> {
    if (!id) return std::nullopt;
    const auto found = copiedIds.find(*id);
    return found == copiedIds.end() ? std::nullopt : std::optional(found->second);
  };
  static const std::array<QString, 4> entryReferenceKeys{
      MediaEntryData::parentSoundtrackKey, MediaEntryData::prefPrevSpeakIdKey, MediaEntryData::prefNextSpeakIdKey,
      MediaEntryData::avatarMediaIdKey};
  for (const auto& copy : copies) {
    for (const QString& key : entryReferenceKeys) {
      if (const auto moved = copiedId(copy->tagValue(key))) copy->setTagValue(key, moved);
    }
  }
  if (const auto moved = copiedId(tagValue(avatarMediaIdTag))) setTagValue(avatarMediaIdTag, moved);
}

// Files

void ObjectLocalData::decode(const QJsonObject& json, const CodingContext& context) {
  // Both required numbers are read before the base class or any field is changed, so a file
  // lacking one of them fails without leaving the object half decoded.
  const auto lastAccess = optionalNumber(json, lastAccessTimeKey);
  auto lastAccessTime = lastAccess
                            ? std::optional(JsonDecoding::dateFromReferenceSeconds(*lastAccess, {lastAccessTimeKey}))
                            : std::nullopt;
  const auto quality = optionalNumber(json, bestAccessQualityKey);
  ObjectData::decode(json, context);
  _isToBeDeleted = json.value(isToBeDeletedKey).toBool(false);
  _lastAccessTime = std::move(lastAccessTime);
  _wasUnlocked = json.value(wasUnlockedKey).toBool(false);
  _isNoLongerOnServer = json.value(isNoLongerOnServerKey).toBool(false);
  // A file of an older version lacks the key: its changes may be any user's, and the device keeps them open to
  // whoever is signed in, as that version did, rather than hand them to one user who may not have made them.
  const QJsonValue author = json.value(authorIdKey);
  // Three cases matter: a string names the author, null means nobody's work is pending, and a
  // missing key gives an empty name, which holdsAnotherUsersWork does not count as another user's.
  if (author.isString())
    _authorId = author.toString();
  else
    _authorId = author.isUndefined() ? std::optional(QString()) : std::nullopt;
  const QJsonValue address = json.value(addressKey);
  _addressLocationText = address.isString() ? std::optional(address.toString()) : std::nullopt;
  std::optional<RecognitionData> best;
  // Quality and picture are stored apart, the number in this file and the picture in the sighting
  // file. Both are needed: without a quality the picture is not read, and without a readable
  // picture the quality is dropped.
  const auto path = quality ? sightingFilePath() : std::nullopt;
  const auto bytes = path ? FileStore::read(*path) : std::nullopt;
  QImage picture;
  if (bytes && picture.loadFromData(*bytes)) best = RecognitionData{*quality, picture};
  // Taken only for the assignment, after the picture has been read and decoded, so other threads
  // do not wait for the disk.
  std::lock_guard lock(_bestRecognitionMutex);
  _bestRecognition = std::move(best);
}

void ObjectLocalData::encode(QJsonObject& json, const CodingContext& context) const {
  ObjectData::encode(json, context);
  // What follows is the device's own bookkeeping: marks, sighting, author and address. It goes
  // into the object's file but not into a message to the server.
  if (context.isServerMessage) return;
  json.insert(isToBeDeletedKey, _isToBeDeleted);
  json.insert(lastAccessTimeKey,
              optionalValue(_lastAccessTime ? std::optional(ReferenceDate::secondsSinceReferenceDate(*_lastAccessTime))
                                            : std::nullopt));
  const auto best = bestRecognition();
  json.insert(bestAccessQualityKey, optionalValue(best ? std::optional(best->quality) : std::nullopt));
  json.insert(wasUnlockedKey, _wasUnlocked);
  // Written only when true; decode reads a missing key as false.
  if (_isNoLongerOnServer) json.insert(isNoLongerOnServerKey, true);
  json.insert(authorIdKey, _authorId ? QJsonValue(*_authorId) : QJsonValue());
  json.insert(addressKey, _addressLocationText ? QJsonValue(*_addressLocationText) : QJsonValue());
}

// Consistency

ConsistencyState ObjectLocalData::checkConsistency(ChangeScope scope, const IssueCallback& report) {
  if (!coversOwnData(scope) && !coversChildren(scope)) return ConsistencyState::ok;
  auto state = ConsistencyState::ok;
  if (coversOwnData(scope)) {
    // An object about to be removed needs no complaints about its content, and its children are
    // not checked either. The mark counts only when the scope includes the object's own data.
    if (_isToBeDeleted) return ConsistencyState::ok;
    state = checkTaggedItem(*this, report);
    if (scope == ChangeScope::own) return state;
  }
  state = checkActivatorsConsistency(state, report);
  if (const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(mediaContainer())) {
    const auto masterData = masterObject();
    // The container is checked against the media entries of the current server copy, so its master
    // is refreshed first; without a server copy it is cleared.
    container->setMaster(masterData ? masterData->mediaContainer() : nullptr);
    state = container->checkEntriesConsistency(std::nullopt, false, report, state);
  }
  return state;
}

// Whose work

// Looked at on every change, not only when the work is read: a change that follows the end of one author's work
// would otherwise still find that author and be recorded as theirs.
void ObjectLocalData::markChanged(bool fromChild, bool isUserAction) {
  ObjectData::markChanged(fromChild, isUserAction);
  // A named author stays responsible as long as something is left to commit, even if someone else
  // makes the next change. When the name is cleared, nothing is pending, so there is no new author
  // to record either.
  if (_authorId) {
    clearAuthorWithoutChanges();
    return;
  }
  const auto& userId = UserSettingsDelegate::registered()->userData()->userId();
  // The first signed-in user to leave something to commit becomes the author. Changes that never
  // go to the server, such as a new access time on an otherwise unchanged copy, do not set a name.
  if (userId && !userId->isEmpty() && hasChangesToCommit(ChangeScope::all, false)) _authorId = *userId;
}

// Returns true if nothing was left to commit and the name was dropped. It is const so that
// holdsAnotherUsersWork can tidy up an outdated name while merely asking.
bool ObjectLocalData::clearAuthorWithoutChanges() const {
  if (hasChangesToCommit(ChangeScope::all, false)) return false;
  _authorId.reset();
  return true;
}

bool ObjectLocalData::holdsAnotherUsersWork() const {
  if (!_authorId || clearAuthorWithoutChanges()) return false;
  // An empty name means the author is unknown and is nobody's in particular. With nobody signed
  // in, a named author does count as another user, because a missing user id differs from any
  // name.
  return !_authorId->isEmpty() && _authorId != UserSettingsDelegate::registered()->userData()->userId();
}

// Publishing

bool ObjectLocalData::hasChangesToCommit(ChangeScope scope, bool flag) const {
  if (flag || (!coversOwnData(scope) && !coversChildren(scope))) return false;
  const auto masterData = masterObject();
  if (coversOwnData(scope)) {
    // An object without a master is unpublished as a whole, so it counts as a change even with no
    // tags of its own.
    if (!masterData || !tags().empty() || _isToBeDeleted) return true;
    if (scope == ChangeScope::own) return false;
  }
  for (const auto& [activatorId, activator] : activators()) {
    // A null activator is a removal still to be sent; one without a master is new; one with tags
    // of its own was edited. Activators that are not local have nothing to send.
    if (!activator) return true;
    const auto local = std::dynamic_pointer_cast<ActivatorLocalData>(activator);
    if (!local) continue;
    if (!std::dynamic_pointer_cast<ActivatorData>(local->master()) || !local->tags().empty()) return true;
  }
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(mediaContainer());
  if (!container) return false;
  // The container judges its entries against the server's, so it must have the current master
  // before it is asked.
  container->setMaster(masterData ? masterData->mediaContainer() : nullptr);
  return container->hasChangesToCommit(ChangeScope::all, false);
}

// Sends what differs from the server and tells whether any message went out. An object without a
// master goes as a new one or not at all; one marked for removal sends just that; otherwise the
// tags go first, then activators and media entries.
bool ObjectLocalData::commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) {
  bool sent = false;
  performChanges(false, false, [&] {
    const auto masterData = masterObject();
    if (coversOwnData(scope)) {
      if (!masterData) {
        // The server never had it, so removing it here is all there is to do.
        if (_isToBeDeleted) {
          if (const auto world = std::dynamic_pointer_cast<WorldLocalData>(parent())) world->removeObject(objectId());
          return;
        }
        // Without a creation time of its own it came from the server: its server copy is missing, not new,
        // and publishing it would replace the server's object by what little the copy holds itself. One that the
        // server no longer has holds all it showed and goes out whole.
        if (!ownCreationTime() && !_isNoLongerOnServer) {
          Log::print(QStringLiteral("Object %1 waits for its server copy before it is published").arg(objectId()));
          return;
        }
        sent = sendAddNew(emitMessage);
        return;
      }
      // The removal takes the object's other changes with it: sent after it, they would find nothing to change and
      // come back refused for a removal that went through.
      if (_isToBeDeleted) {
        sent = sendObjectRemoval(emitMessage);
        return;
      }
      // The call stands before "|| sent" here and below. The other way round, the short circuit
      // would skip the sending as soon as one message had gone out.
      if (!tags().empty()) sent = sendSetTags(emitMessage) || sent;
    }
    // Children are sent one by one only to an object the server already has.
    if (!coversChildren(scope) || !masterData) return;
    for (const auto& [activatorId, activator] : activators()) {
      if (!activator) {
        sent = sendActivatorRemoval(activatorId, emitMessage) || sent;
        continue;
      }
      const auto local = std::dynamic_pointer_cast<ActivatorLocalData>(activator);
      if (!local) continue;
      // An activator unknown to the server is sent whole; a known one sends its changed tags, and
      // only if there are some.
      if (!std::dynamic_pointer_cast<ActivatorData>(local->master()))
        sent = local->sendAddNew(emitMessage) || sent;
      else if (!local->tags().empty())
        sent = local->sendSetTags(emitMessage) || sent;
    }
    if (const auto container = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(mediaContainer()))
      sent = container->commitChanges(ChangeScope::all, flag, emitMessage) || sent;
  });
  return sent;
}

// Needs the right to remove the object and a path from the world to it. False means no message
// went out, and the mark stays for a later attempt.
bool ObjectLocalData::sendObjectRemoval(const Emit& emitMessage) {
  const auto rights = currentUserRights();
  if (!rights || !rights->canRemove()) {
    Log::print(QStringLiteral("Not allowed to remove object ") + objectId());
    return false;
  }
  auto path = this->path(*WorldLocalData::shared());
  if (!path || path->isEmpty()) return false;
  // The message is addressed to the parent and names the object as its parameter: for a path of a,
  // b, c it goes to a, b with the parameter c.
  const QString params = path->takeLast();
  const auto message = CodableTextMessage::create(QStringLiteral("remove"), params, QString());
  message->description = QStringLiteral("Remove object ") + objectId();
  message->responseHandler = [weakSelf = std::weak_ptr<ObjectLocalData>(std::static_pointer_cast<ObjectLocalData>(
                                  shared_from_this()))](ServerCommitState state) {
    if (const auto self = weakSelf.lock()) self->removeObjectResponse(state);
  };
  emitMessage(*path, message);
  return true;
}

bool ObjectLocalData::sendActivatorRemoval(const QString& activatorId, const Emit& emitMessage) {
  // Unlike an object's removal this goes to the object's full path, with the activator named in
  // the parameter. The local marker stays until the response arrives.
  const auto path = this->path(*WorldLocalData::shared());
  if (!path) return false;
  const auto message = CodableTextMessage::create(QStringLiteral("remove"), activatorPrefix + activatorId, QString());
  message->description = QStringLiteral("Remove activator ") + activatorId;
  message->responseHandler =
      [weakSelf = std::weak_ptr<ObjectLocalData>(std::static_pointer_cast<ObjectLocalData>(shared_from_this())),
       activatorId](ServerCommitState state) {
        if (const auto self = weakSelf.lock()) self->removeActivatorResponse(state, activatorId);
      };
  emitMessage(*path, message);
  return true;
}

// Called when the server copy goes away but the object is to stay: takes over what was shown
// through the master, then cuts the link. Own values win over the departing ones throughout.
void ObjectLocalData::keepShownValues(const ObjectData& departing) {
  auto& own = mutableTags();
  // try_emplace leaves existing keys alone, those without a value included, so a tag the user
  // emptied does not return.
  for (const auto& [key, value] : departing.tags()) own.try_emplace(key, value);
  if (!ownCreationTime()) setCreationTime(departing.ownCreationTime());
  for (const auto& [activatorId, activator] : departing.activators()) {
    const auto ownEntry = activators().find(activatorId);
    if (!activator || (ownEntry != activators().end() && !ownEntry->second)) continue;
    // findActivator makes the local copy if there is none yet, which works only while the master
    // is still set. The departing values are kept only if the copy is linked to this very
    // activator.
    const auto local = std::dynamic_pointer_cast<ActivatorLocalData>(findActivator(activatorId));
    if (local && local->master() == activator) local->keepShownValues(*activator);
  }
  QStringList markers;
  // With the server copy gone there is nothing left for the removals to act on, so the markers go
  // too. They are gathered first because erasing would disturb the walk through the map.
  for (const auto& [activatorId, activator] : activators()) {
    if (!activator) markers.append(activatorId);
  }
  for (const auto& activatorId : markers) eraseActivatorKey(activatorId);
  if (const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(mediaContainer()))
    container->keepShownValues(*departing.mediaContainer());
  setMaster(nullptr);
  // Tells commitChanges that the missing master is final, so the object may go out whole even
  // without a creation time of its own.
  _isNoLongerOnServer = true;
  markChanged(false, true);
}

void ObjectLocalData::removeObjectResponse(ServerCommitState state) {
  const auto world = WorldLocalData::shared();
  if (wasApplied(state)) {
    // The worlds drop their references to this object on the way. The local copy goes first, so that the
    // server copy finds none of its files still in use and takes them along.
    const auto keepAlive = shared_from_this();
    world->removeObject(objectId());
    WorldServerData::shared()->removeObject(objectId());
  }
  // The world is told whatever the answer was; after a refusal the object is still there, with its
  // removal mark.
  world->markChanged(false, true);
}

void ObjectLocalData::removeActivatorResponse(ServerCommitState state, const QString& activatorId) {
  if (wasApplied(state)) {
    const auto own = activators().find(activatorId);
    // Only a key that still holds the marker is erased. If an activator was set under the same id
    // while the answer was on its way, it stays.
    if (own != activators().end() && !own->second) eraseActivatorKey(activatorId);
  }
  markChanged(false, true);
}

// Expects a master, which revertChanges has checked. Media entries are reverted inside their
// container; activators are reverted, lose their own files and are then taken out altogether.
void ObjectLocalData::revertChildren() {
  const auto masterData = masterObject();
  if (const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(mediaContainer())) {
    container->setMaster(masterData->mediaContainer());
    container->performChanges(false, true, [&] { container->revertChanges(ChangeScope::all); });
  }
  // A new activator takes itself out of this object when it is reverted, so the walk goes over a copy.
  const Activators reverted = activators();
  for (const auto& [activatorId, activator] : reverted) {
    const auto local = std::dynamic_pointer_cast<ActivatorLocalData>(activator);
    if (!local) continue;
    local->revertChanges(ChangeScope::all);
    const auto masterActivator = masterData->activators().find(activatorId);
    // The server's activator under the same id, if there is one, is passed as the one to keep, so
    // files it still uses are not deleted.
    local->deleteFiles(masterActivator != masterData->activators().end() ? masterActivator->second.get() : nullptr);
  }
  // Clears removal markers as well as reverted activators. dropSyncedValues, run later by
  // revertChanges, then makes fresh copies of the server's activators.
  for (const auto& [activatorId, activator] : reverted) eraseActivatorKey(activatorId);
}

void ObjectLocalData::revertChanges(ChangeScope scope) {
  const auto masterData = masterObject();
  // Without a server copy there is no state to go back to: the whole object is the change, so
  // reverting takes it out of the world.
  if (!masterData) {
    if (const auto world = std::dynamic_pointer_cast<WorldLocalData>(parent())) world->removeObject(objectId());
    return;
  }
  performChanges(false, false, [&] {
    if (coversChildren(scope)) revertChildren();
    if (coversOwnData(scope)) {
      // Noted before the tags are cleared, since afterwards it could not be seen that the object
      // moves back to the server's position and needs the address of that place.
      const bool hadOwnCoordinates = tags().count(objectCoordsTag) > 0;
      mutableTags().clear();
      if (hadOwnCoordinates) {
        _addressLocationText.reset();
        resolveAddress();
      }
      _isToBeDeleted = false;
    }
    // Runs after the edits are gone, so the activators erased in revertChildren are rebuilt from
    // the server copy and the links are set anew.
    performChanges(false, false, [&] { dropSyncedValues(scope, masterData); });
    markChanged(false, true);
  });
}

// Brings the local copy in line with the server's after an update, a revert or the copy's
// creation. Without a master only the address lookup and the author check remain. The scope
// decides whether own tags, children or both are treated.
void ObjectLocalData::dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) {
  const auto masterData = std::dynamic_pointer_cast<ObjectData>(master);
  // A server copy has turned up again, so the object is an ordinary one once more. The file must
  // follow, or the flag would be back after a restart.
  if (masterData && _isNoLongerOnServer) {
    _isNoLongerOnServer = false;
    setSyncWithFile(false);
  }
  if (masterData && coversOwnData(scope)) dropSyncedTags(*masterData);
  if (masterData && coversChildren(scope)) {
    QStringList gone;
    for (const auto& [activatorId, activator] : activators()) {
      const auto masterEntry = masterData->activators().find(activatorId);
      // A removal whose activator the server no longer has is done.
      if (!activator && (masterEntry == masterData->activators().end() || !masterEntry->second)) {
        gone.append(activatorId);
        continue;
      }
      const auto local = std::dynamic_pointer_cast<ActivatorLocalData>(activator);
      if (!local) continue;
      // Known to the server: linked to its counterpart. Unknown and without a creation time of its
      // own: it came from the server and was removed there, so it goes here too. Unknown but
      // created here: still waiting to be published, so it stays without a master.
      if (masterEntry != masterData->activators().end() && masterEntry->second) {
        local->setMaster(masterEntry->second);
      } else if (!local->ownCreationTime()) {
        gone.append(activatorId);
        continue;
      } else {
        local->setMaster(nullptr);
      }
      if (const auto masterActivator = std::dynamic_pointer_cast<ActivatorData>(local->master()))
        local->performChanges(false, false, [&] { local->dropSyncedValues(ChangeScope::all, masterActivator); });
    }
    // Erased after the walk, as removing keys during it would invalidate the iterator.
    for (const auto& activatorId : gone) eraseActivatorKey(activatorId);
    for (const auto& [activatorId, activator] : masterData->activators()) {
      // A removal marker counts as a key, so an activator the user removed gets no new copy before
      // the server has confirmed. With own {a: copy, b: null} and server {a, c}, a is linked, b is
      // erased above and c gets a copy.
      if (activator && !activators().count(activatorId))
        setActivator(activatorId, ActivatorLocalData::initLocalCopy(activator));
    }
    if (const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(mediaContainer())) {
      const auto masterContainer = masterData->mediaContainer();
      container->setMaster(masterContainer);
      if (masterContainer)
        container->performChanges(false, false,
                                  [&] { container->dropSyncedValues(ChangeScope::all, masterContainer); });
    }
  }
  // The position may have become known only with this server copy. resolveAddress does nothing if
  // there still is none.
  if (!_addressLocationText) resolveAddress();
  // A file written while an author's changes were already gone may still name that author.
  if (_authorId) clearAuthorWithoutChanges();
}
