#pragma once

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <mutex>
#include <optional>

#include "model/AddressableProtocol.h"
#include "model/ObjectData.h"
#include "model/ServerChangeSenderProtocol.h"

class ActivatorLocalData;
class MediaEntryLocalData;
class ObjectServerData;
class WorldLocalData;

// The user's own, editable copy of an object: made on the device, or a local copy of a server object
// (its master), whose own tags and sub-items are then exactly the unpublished edits. It also keeps what
// only this device knows of the object: removal mark, best sighting, last use, unlock state, address.
class ObjectLocalData : public ObjectData, public AddressableProtocol, public ServerChangeSenderProtocol {
 public:
  struct RecognitionData {
    double quality = 0;
    QImage image;
  };

  // Legacy tags that older objects carry instead of link and relation entries.
  enum class DeprecatedLinkTagKeys { wikipediaUrl, homepageUrl, socialProfileUrl, videoUrl, imageUrl };
  enum class DeprecatedRelationTagKeys { authorObjectId, styleTagObjectId };

  static inline const QString objectCoordsTag = QStringLiteral("ObjectCoords");
  static inline const QString publicIdTag = QStringLiteral("PublicId");
  static inline const QString sightingFileExtension = QStringLiteral("displayed.jpg");

  // A new object of the user, with a fresh id; the caller sets its tags and adds it to the local world.
  static std::shared_ptr<ObjectLocalData> create(std::optional<ObjectClass> objectClass = std::nullopt);
  // The local copy of a server object; it shows the server object's data until the user edits it.
  static std::shared_ptr<ObjectLocalData> createLocalCopy(const std::shared_ptr<ObjectServerData>& serverObject);
  // A copy that shows the server object as it is, for showing only: it is kept nowhere and migrates nothing.
  static std::shared_ptr<ObjectLocalData> createPublishedView(const std::shared_ptr<ObjectServerData>& serverObject);

  bool isToBeDeleted() const { return _isToBeDeleted; }
  // The next save writes the mark; observers are not told.
  void setToBeDeleted(bool isToBeDeleted);
  // The server removed the object while this copy held the user's unpublished changes: it stays, holding all it
  // showed, and publishing it sends it whole as a new object. The mark goes once a server copy is its master again.
  bool isNoLongerOnServer() const { return _isNoLongerOnServer; }
  // The server copy leaves for good: what this copy showed through it, its activators and media entries becomes its
  // own (its own values win), so that nothing of the object is lost, and the copy is marked as no longer on the
  // server. Removal markers go, as what they removed is gone.
  void keepShownValues(const ObjectData& departing);
  std::optional<RecognitionData> bestRecognition() const;
  const std::optional<QDateTime>& lastAccessTime() const { return _lastAccessTime; }
  void setLastAccessTime(std::optional<QDateTime> time) { _lastAccessTime = std::move(time); }
  // The visitor opened the object now, wherever it is shown: the History lists it first, and the change is saved.
  void markOpened();
  bool wasUnlocked() const { return _wasUnlocked; }
  void setWasUnlocked(bool wasUnlocked) { _wasUnlocked = wasUnlocked; }
  // The avatar rebuilds the best sighting from the trained pictures once per run; a newly arrived trained
  // picture clears the mark so that the next avatar request tries again.
  void setTriedReconstructImage(bool tried) { _triedReconstructImage = tried; }

  // The user whose unpublished changes the copy holds: set by the first change a signed-in user makes while it holds
  // none, and kept until they are published or reverted. Empty for changes an older version stored, which did not
  // record their author: those stay the device's, open to whoever is signed in, as they were.
  const std::optional<QString>& authorId() const { return _authorId; }
  bool holdsAnotherUsersWork() const override;
  void markChanged(bool fromChild, bool isUserAction) override;

  bool isFavourite() const;
  void setFavourite(bool isFavourite);

  // The own entries that name a file of their own which is not on the device.
  std::vector<std::shared_ptr<MediaEntryLocalData>> entriesLackingOwnFile() const;
  // The activators made on this device whose picture file is not on it.
  std::vector<std::shared_ptr<ActivatorLocalData>> activatorsLackingOwnPicture() const;
  // Whether a file that a merge or a clone copies from this object is not on the device (yet): the picture of an
  // activator it shows, or a file one of its entries names.
  bool lacksFilesToCopy() const;

  std::optional<QImage> avatarImage() const override;
  // The avatar entry's picture, else the best sighting, else one cut from the trained pictures as the avatar would
  // rebuild it (without keeping it).
  std::optional<ScaledPictureCache::Source> avatarPictureSource() const override;
  // Without a picture the avatar entry goes; false when the picture could not be stored or the user may not
  // add media.
  bool setAvatarImage(const std::optional<QImage>& image);
  // Keeps the sighting when its quality is higher than the stored one; may run on the frame thread. The
  // circle gives the square cut out of the picture. False when nothing was kept.
  bool updateBestRecognition(const QImage& image, double quality, double centerX, double centerY, double radius);

  std::optional<QString> fileExtension() const override { return QStringLiteral("local.json"); }
  std::optional<LocationArea> location() const override;
  std::optional<QString> addressText() const override;
  void setAddressText(const std::optional<QString>& text) override { _addressLocationText = text; }
  void resolveAddress() override;

  // Reading an activator the master holds makes its local copy.
  std::shared_ptr<ActivatorData> findActivator(const QString& activatorId) override;
  // Stores a new activator of the user; false, and nothing stored, without the right to extend the object.
  bool addNewActivator(const std::shared_ptr<ActivatorLocalData>& activator);
  // A master's activator leaves a removal marker; an own one goes with its files.
  bool removeActivator(const QString& activatorId) override;
  FilterConformity filterScore(const FilterData& filter, bool withSubitems) const override;
  void deleteFiles(const TaggableData* keeping) override;
  void tagDidChange(const QString& key) override;

  // What the object shows: its own activators, and those of its server copy that it neither holds a copy of nor
  // marked removed.
  Activators shownActivators() const;
  // An activator or media entry of a merge's source whose id this object holds already, itself or through its
  // server copy: the two cannot both be kept under one id.
  struct MergeConflict {
    enum class Kind { activator, mediaEntry };
    Kind kind = Kind::activator;
    // The source's, which names it.
    std::shared_ptr<const TaggableData> item;
  };
  std::optional<MergeConflict> mergeConflict(const ObjectLocalData& source) const;
  // Takes the source's tags, activators and media entries over where this object has none of its own. Checks
  // every conflict first: false, with nothing changed, when an activator or entry id is taken already, when the source
  // lacks a file to copy, or when a copy could not be made. The activators (every one the source shows) and entries
  // come as copies under new ids, with their files; references among the entries follow them.
  bool mergeContent(const ObjectLocalData& source);

  // Adds the per-user keys of the file ("isToBeDeleted", "lastAccessTime", "bestAccessQuality",
  // "wasUnlocked", "address", "authorId", and "isNoLongerOnServer" while it holds); server messages leave them out.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

  // Own data (a marked object is not checked), then the activators and the media entries.
  ConsistencyState checkConsistency(ChangeScope scope, const IssueCallback& report) override;

  // Change messages, in this order: "addNew" of a never published object, or of one no longer on the server (and
  // nothing else), else "remove" of an object marked for removal (and nothing else), else "setTags", then per
  // activator "remove", "addNew" or "setTags", then the media container's.
  bool hasChangesToCommit(ChangeScope scope, bool flag) const override;
  bool commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) override;
  void revertChanges(ChangeScope scope) override;
  // Re-aligns the object with its master: drops own values the master holds, links the activators and the
  // media container to the master's and copies the master's activators that are missing here.
  void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) override;

  void removeObjectResponse(ServerCommitState state);
  void removeActivatorResponse(ServerCommitState state, const QString& activatorId);

 protected:
  bool isServerClass(const HierarchicalObject& master) const override;
  std::shared_ptr<ActivatorData> makeActivator() const override;
  std::shared_ptr<MediaContainerData> makeMediaContainer() const override;

 private:
  ObjectLocalData(std::optional<ObjectClass> objectClass, QString objectId);
  static std::shared_ptr<ObjectLocalData> copyOf(const std::shared_ptr<ObjectServerData>& serverObject,
                                                 bool migratesLegacyContent);

  // Whether no unpublished change is left; the author recorded goes then.
  bool clearAuthorWithoutChanges() const;

  // A trained picture that the best sighting can be cut from, and the circle to cut.
  struct TrainedPicture {
    QString activatorId;
    QString path;
    QPointF focusCenter;
    double focusRadius = 0;
  };

  std::shared_ptr<ObjectData> masterObject() const;
  // The pictures of the activators the current user may rebuild the best sighting from, in their order.
  std::vector<TrainedPicture> trainedPictures() const;
  // The square of the trained picture; none when its file is missing or no picture. Safe on any thread.
  static std::optional<QImage> cutTrainedPicture(const TrainedPicture& trained);
  std::optional<QString> sightingFilePath() const;
  void reconstructBestRecognition() const;
  void storeBestRecognition(RecognitionData recognition) const;
  void migrateLegacyContent(const ObjectServerData& serverObject);
  void mergeTags(const ObjectLocalData& source);
  void eraseActivatorKey(const QString& activatorId);
  bool sendObjectRemoval(const Emit& emitMessage);
  bool sendActivatorRemoval(const QString& activatorId, const Emit& emitMessage);
  void revertChildren();
  void moveMediaReferencesToCopies(const std::map<QString, QString>& copiedIds,
                                   const std::vector<std::shared_ptr<MediaEntryLocalData>>& copies);

  bool _isToBeDeleted = false;
  bool _isNoLongerOnServer = false;
  // Replaced on the frame thread and read on the main thread, so the pair is kept under its own lock.
  mutable std::optional<RecognitionData> _bestRecognition;
  mutable std::mutex _bestRecognitionMutex;
  std::optional<QDateTime> _lastAccessTime;
  bool _wasUnlocked = false;
  mutable bool _triedReconstructImage = false;
  std::optional<QString> _addressLocationText;
  // Cleared, on every change and where it is read, once the changes it stood for are gone.
  mutable std::optional<QString> _authorId;
};
