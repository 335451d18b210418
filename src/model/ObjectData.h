#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/FileStore.h"
#include "model/ConsistencyCheckProtocol.h"
#include "model/LocationArea.h"
#include "model/MediaEntryData.h"
#include "model/TaggableData.h"

class ActivatorData;
class MediaContainerData;

// One physical object of the guide with its media and the ways it is activated. Only the local and
// the server copy exist; each names its own file extension and the kinds of children it decodes.
class ObjectData : public TaggableData {
 public:
  using TaggableData::localizedText;
  using TaggableData::rawValue;

  enum class ObjectClass {
    undefined,
    museum,
    artGallery,
    book,
    exhibition,
    building,
    concept_,  // "concept"; the plain name is a keyword
    team,
    person,
    project,
    painting,
    photo,
    illustration,
    sculpture,
    relief,
    architecture,
    diorama,
    object3D,
    distantView,
    detail,
    locationPlan,
    logicalGroup,
    place
  };
  static QString rawValue(ObjectClass objectClass);
  static QString localizedText(ObjectClass objectClass);
  static std::optional<ObjectClass> objectClassFromRawValue(const QString& text);
  // The classes a user picks from: every class but undefined.
  static const std::vector<ObjectClass>& objectClassList();
  // Classes whose description places their descendants.
  static bool isContainerClass(ObjectClass objectClass);

  enum class ActivationRole { background, exclusive, permanent };
  static QString rawValue(ActivationRole role);
  static QString localizedText(ActivationRole role);
  static std::optional<ActivationRole> activationRoleFromRawValue(const QString& text);
  static const std::vector<ActivationRole>& activationRoleList();

  static inline const QString userGroupIdTag = QStringLiteral("UserGroupId");
  static inline const QString parentObjectIdTag = QStringLiteral("ParentObjectId");
  // A parent id may carry text after the object id it names, which has this length.
  static constexpr qsizetype objectIdLength = 36;
  static inline const QString objectClassTag = QStringLiteral("ObjectClass");
  static inline const QString avatarMediaIdTag = QStringLiteral("AvatarMediaId");
  static inline const QString pictureSizeTag = QStringLiteral("PictureSize");
  static inline const QString datingTag = QStringLiteral("Dating");
  static inline const QString activationRoleTag = QStringLiteral("ActivationRole");
  static inline const QString defaultAvatarMediaId = QStringLiteral("DEFA617A-0000-0000-0000-000000000000");
  // The automatic save's key of the object files, local and server copies alike.
  static inline const QString autoSaveKey = QStringLiteral("objects");

  // A key without an activator marks an activator of the master that this copy removed.
  using Activators = std::map<QString, std::shared_ptr<ActivatorData>>;
  using UnlockHint = std::pair<QString, std::optional<LocationArea>>;
  using ActivatorBody = std::function<void(const std::shared_ptr<ActivatorData>&)>;

  const QString& objectId() const { return _objectId; }
  const std::shared_ptr<MediaContainerData>& mediaContainer() const { return _mediaContainer; }
  const Activators& activators() const { return _activators; }
  bool isSyncWithFile() const { return _isSyncWithFile; }
  // An object out of sync with its file tells the automatic save.
  void setSyncWithFile(bool isSyncWithFile);

  virtual ObjectClass objectClass() const;
  virtual std::optional<QImage> avatarImage() const;
  // Where the picture that stands for the object comes from, for a decode at the size shown off the main thread;
  // none for an object without one. Nothing is decoded or kept here.
  virtual std::optional<ScaledPictureCache::Source> avatarPictureSource() const;
  // "<object id>.<extension>" in the "objects" directory; without an extension the object has no file.
  virtual std::optional<QString> fileExtension() const { return std::nullopt; }
  std::optional<QString> filePath() const;
  virtual bool needUnlock() const;
  virtual std::optional<LocationArea> location() const;
  // Own ids, removal markers included, and the master's.
  virtual QSet<QString> activatorIds() const;
  virtual std::shared_ptr<ActivatorData> findActivator(const QString& activatorId);
  // Whether an object up the "ParentObjectId" chain has one of the ids; a loop in the chain answers false.
  virtual bool hasAncestor(const QSet<QString>& objectIds) const;
  virtual bool removeActivator(const QString& activatorId);
  // Writes the file when the object is out of sync with it; true when a file was written.
  virtual bool saveToFile();
  // Hands the file to the background writer when the object is out of sync with it, and counts it in sync from then
  // on; a failed write puts it out of sync again. after: a file that must be on disk before this one is written.
  // True when a file was handed over.
  bool saveToFileInBackground(const QString& after = {}, FileStore::Origin origin = FileStore::Origin::user);
  // Reads the file of that object id into this object and answers whether it could. A file that cannot be
  // read as that object is set aside and this object stays as it was; on success it is in sync with the file.
  bool loadFromFile(const QString& objectId);

  void collectUnlockHints(std::vector<UnlockHint>& hints);
  // The activator part of a local object's check: each activator found (local copies are made on the way) is
  // checked with scope all; one that cannot be checked is an internal problem. Answers the worse state.
  ConsistencyState checkActivatorsConsistency(ConsistencyState state,
                                              const ConsistencyCheckProtocol::IssueCallback& report);
  bool overlapsLocationArea(const LocationArea& area) const;
  // The other body, when given, gets each activator that does not pass.
  void forEachFilteredActivator(const FilterData& filter, const ActivatorBody& body,
                                const ActivatorBody& otherBody = nullptr);

  std::optional<QString> userGroupId() const override;
  bool hasId() const override { return !_objectId.isEmpty(); }
  bool isTagValueAllowed(const QString& key, const std::optional<QString>& value) const override;
  std::optional<QString> descriptionText(const std::optional<QString>& languageId) const override;
  QString displayText(DisplayType type, const std::optional<QString>& languageId) const override;
  QStringList contextTexts(const std::optional<QString>& languageId, int count) const override;
  bool supportsTag(const QString& key) const override;
  void copyTags(const TaggableData& other) override;
  FilterConformity filterScore(const FilterData& filter, bool withSubitems) const override;
  void deleteFiles(const TaggableData* keeping) override;
  bool matchesSearchText(const QString& text) const override;

  // The object layer of the file: tagged data, "objectId", "activators", "mediaEntries".
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

  std::optional<QString> childPathComponents(const HierarchicalObject& child) const override;
  std::shared_ptr<HierarchicalObject> child(const QString& pathComponent) const override;
  void markChanged(bool fromChild, bool isUserAction) override;

 protected:
  ObjectData(std::shared_ptr<MediaContainerData> mediaContainer, std::optional<ObjectClass> objectClass,
             QString objectId);

  // Makes the object the parent of its container and activators; creators call it once a shared
  // pointer owns the object.
  void linkChildren();
  // Stores the activator (or a removal marker) under the id and becomes its parent.
  void setActivator(const QString& activatorId, const std::shared_ptr<ActivatorData>& activator);

  // The kinds of children the variant reads from its files.
  virtual std::shared_ptr<ActivatorData> makeActivator() const = 0;
  virtual std::shared_ptr<MediaContainerData> makeMediaContainer() const = 0;

 private:
  QByteArray fileContent() const;
  std::shared_ptr<ActivatorData> keptActivator(const QString& activatorId) const;
  Activators decodeActivators(const QJsonObject& json, const CodingContext& context) const;
  std::shared_ptr<MediaContainerData> decodeMediaContainer(const QJsonObject& json, const CodingContext& context) const;
  bool isUserGroupChangeAllowed(const std::optional<QString>& value) const;
  // Told how the background write that the files were handed over with ended.
  void settleReplacedFiles(std::vector<MediaEntryData::ReplacedFile> files, bool written);
  QStringList descriptionLanguageIds() const;
  bool passesActivatorCriteria(const FilterData& filter) const;
  bool mentionsInRelatedObjects(const QString& text) const;
  // Walks up the "ParentObjectId" chain, local copies first, each id once, while the body answers true. The
  // body gets each parent id and the object found under it (null ends the walk after the call).
  void forEachAncestor(
      const std::function<bool(const QString& parentId, const std::shared_ptr<ObjectData>& parent)>& body) const;

  std::shared_ptr<MediaContainerData> _mediaContainer;
  QString _objectId;
  Activators _activators;
  const QString _mediaContainerId = QStringLiteral("media");
  const QString _activatorIdPrefix = QStringLiteral("activator:");
  bool _isSyncWithFile = false;
  // Set once the object left its store; the heir is the object that took over its file, if one did.
  bool _hasLeftFile = false;
  std::weak_ptr<ObjectData> _fileHeir;
  mutable std::optional<QImage> _avatarImage;
  mutable std::optional<QString> _avatarImageFileId;
};

size_t qHash(const ObjectData& object, size_t seed = 0);
