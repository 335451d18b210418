#pragma once

#include "model/TaggableData.h"
#include "platform/media/ScaledPictureCache.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class MediaContainerData;
class ObjectData;

// One item of an object's media: a spoken text, a text document, a picture, a web link or a relation to
// another object. Its kind and attributes are tags; its content is a text file and a media file in the
// data directory, named by ids the entry holds.
class MediaEntryData : public TaggableData {
 public:
  enum class MediaType { speak, textDoc, avatar, plan, webLink, relatedObj, icon };
  static QString rawValue(MediaType type);
  static std::optional<MediaType> mediaTypeFromRawValue(const QString& text);
  // The picture kinds keep a JPEG as their media file, the others a recording.
  static bool isPictureType(MediaType type);

  enum class WebLinkType { homepage, wikipedia, lexicon, socialMedia, video, image, contact, openingTime, navigate };
  static constexpr std::array<WebLinkType, 9> allWebLinkTypes{
      WebLinkType::homepage, WebLinkType::wikipedia, WebLinkType::lexicon,     WebLinkType::socialMedia,
      WebLinkType::video,    WebLinkType::image,     WebLinkType::contact,     WebLinkType::openingTime,
      WebLinkType::navigate};
  static QString rawValue(WebLinkType type);
  static std::optional<WebLinkType> webLinkTypeFromRawValue(const QString& text);
  static QString localizedText(WebLinkType type);

  enum class RelationType { author, style, prefPrevious, prefNext };
  static constexpr std::array<RelationType, 4> allRelationTypes{RelationType::author, RelationType::style,
                                                               RelationType::prefPrevious, RelationType::prefNext};
  static QString rawValue(RelationType type);
  static std::optional<RelationType> relationTypeFromRawValue(const QString& text);
  static QString localizedText(RelationType type);

  enum class VisibityType { invisible, showMin, showAll };
  static QString rawValue(VisibityType type);
  static std::optional<VisibityType> visibityTypeFromRawValue(const QString& text);
  static QString localizedText(VisibityType type);

  enum class OpeningMode { internally, externally, requestUser };
  static constexpr std::array<OpeningMode, 3> allOpeningModes{OpeningMode::internally, OpeningMode::externally,
                                                             OpeningMode::requestUser};
  static QString rawValue(OpeningMode mode);
  static std::optional<OpeningMode> openingModeFromRawValue(const QString& text);
  static QString localizedText(OpeningMode mode);

  static inline const QString mediaTypeKey = QStringLiteral("MediaType");
  static inline const QString parentSoundtrackKey = QStringLiteral("ParentSoundtrack");
  static inline const QString prefPrevSpeakIdKey = QStringLiteral("PrefPrevSpeakId");
  static inline const QString prefNextSpeakIdKey = QStringLiteral("PrefNextSpeakId");
  static inline const QString allowAutoPlayKey = QStringLiteral("AllowAutoPlay");
  static inline const QString showGeneralInfoKey = QStringLiteral("ShowGeneralInfo");
  static inline const QString openingModeKey = QStringLiteral("OpeningMode");
  static inline const QString linkUrlKey = QStringLiteral("LinkUrl");
  static inline const QString linkTypeKey = QStringLiteral("LinkType");
  static inline const QString linkKeyKey = QStringLiteral("LinkKey");
  static inline const QString relationTypeKey = QStringLiteral("RelationType");
  static inline const QString relatedObjectIdKey = QStringLiteral("RelatedObjectId");
  static inline const QString relationKeyKey = QStringLiteral("RelationKey");
  static inline const QString lectorObjectIdKey = QStringLiteral("LectorObjectId");
  static inline const QString lectorVisibilityKey = QStringLiteral("LectorVisibility");
  static inline const QString avatarMediaIdKey = QStringLiteral("AvatarMediaId");

  static std::shared_ptr<MediaEntryData> create(QString mediaId = {}, std::optional<QString> textFileId = {},
                                                std::optional<QString> fileId = {}) {
    return std::shared_ptr<MediaEntryData>(
        new MediaEntryData(std::move(mediaId), std::move(textFileId), std::move(fileId)));
  }

  // File locations in the data directory; absent for an id that may not become a file name.
  static std::optional<QString> dataFileURL(const QString& name, const QString& extension);
  static std::optional<QString> avatarImageFileURL(const QString& fileId);
  static std::optional<QString> textFileURL(const QString& textFileId);
  static std::optional<QString> recordingFileURL(const QString& fileId);
  // The picture for the picture kinds, else the recording.
  std::optional<QString> mediaFileURL(const QString& fileId) const;

  const QString& mediaId() const { return _mediaId; }
  // A missing or unknown "MediaType" tag counts as speak.
  MediaType mediaType() const;

  // The stored ids, without any fallback; these are what files and deletions go by.
  const std::optional<QString>& ownTextFileId() const { return _textFileId; }
  const std::optional<QString>& ownFileId() const { return _fileId; }

  // Empty when unset, never absent.
  virtual QString textFileId() const;
  virtual QString fileId() const;
  virtual bool ignoresLanguage() const;
  virtual bool isForLanguage(const QString& languageId) const;
  // A soundtrack speaks the language of its parent entry unless that one is language-independent.
  virtual std::optional<QString> language() const;
  // Read from the file once per file id.
  virtual std::optional<QImage> avatarImage() const;
  virtual bool isTopLevel() const;
  virtual std::optional<QString> parentSoundtrackId() const;
  virtual void setParentSoundtrackId(const std::optional<QString>& mediaId);
  virtual std::shared_ptr<MediaEntryData> parentSoundtrack() const;
  virtual bool isContentAvailable() const;
  virtual bool allowAutoPlay() const;
  virtual OpeningMode openingMode() const;
  virtual bool showGeneralInfo() const;
  // With a size to cover, a large picture file is decoded at about that size, which costs a fraction of the
  // whole decode; the picture keeps its proportions and covers the size unless the file is smaller.
  virtual std::optional<QImage> loadAvatarImage(QSize coveredSize = {}) const;
  // What loadAvatarImage reads, for a decode at the size shown off the main thread; none for a kind without a
  // picture, or without a file and a picture in memory.
  virtual std::optional<ScaledPictureCache::Source> pictureSource() const;

  // The container holding the entry, and the object holding that container.
  std::shared_ptr<MediaContainerData> container() const;
  std::shared_ptr<ObjectData> owningObject() const;

  std::optional<QString> userGroupId() const override;
  bool hasId() const override { return !_mediaId.isEmpty(); }
  bool isTagValueAllowed(const QString& key, const std::optional<QString>& value) const override;
  std::optional<QString> descriptionText(const std::optional<QString>& languageId) const override;
  QString displayText(DisplayType type, const std::optional<QString>& languageId) const override;
  QStringList contextTexts(const std::optional<QString>& languageId, int count) const override;
  bool supportsTag(const QString& key) const override;
  void copyTags(const TaggableData& other) override;
  // The flag for sub-items does not apply to an entry.
  FilterConformity filterScore(const FilterData& filter, bool withSubitems) const override;
  // Keeps the files whose ids the replacing entry holds itself. The files the entry replaced go with it.
  void deleteFiles(const TaggableData* keeping) override;
  // A file the entry no longer names but its object's file on disk may.
  struct ReplacedFile {
    QString fileId;
    QString path;
  };
  // The entry leaves its container (for the replacing entry, or for none): the files it names by its own ids that the
  // replacing entry does not keep, and those it replaced. Nothing is deleted: the object's file on disk still names
  // them, and they go once it no longer does.
  virtual std::vector<ReplacedFile> departingFiles(const TaggableData* keeping);
  // The files replaced since the object's file was last handed over; the container sees them go.
  std::vector<ReplacedFile> takeReplacedFiles() { return std::exchange(_replacedFiles, {}); }

  // Reads the legacy keys "soundtrackId", "soundtrackFileId" and "mimeType" but never writes them.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

 protected:
  MediaEntryData(QString mediaId, std::optional<QString> textFileId, std::optional<QString> fileId)
      : _mediaId(std::move(mediaId)), _textFileId(std::move(textFileId)), _fileId(std::move(fileId)) {}

  // Asked by deleteFiles for each file that the replacing entry does not keep.
  virtual bool isFileStillUsed(const QString& /*fileId*/) const { return false; }

  // The entry no longer names the file, but the object's file does until it is written again, and the file goes
  // only then (MediaContainerData::deleteReplacedFiles): deleted at once, a crash in between would leave the entry
  // without any content.
  void replaceFile(const QString& fileId, const std::optional<QString>& path);

  void setOwnTextFileId(std::optional<QString> textFileId) { _textFileId = std::move(textFileId); }
  void setOwnFileId(std::optional<QString> fileId) { _fileId = std::move(fileId); }
  // A picture held in memory, used while the entry has no readable picture file.
  void setStoredAvatarImage(std::optional<QImage> image) { _avatarImage = std::move(image); }

 private:
  bool isLanguageTagSupported() const;
  std::optional<QString> descriptionInConfiguredLanguages() const;
  std::optional<QString> overviewTextOfKind(const std::optional<QString>& languageId) const;
  bool isRelatedObjectAllowed(const QString& objectId) const;

  QString _mediaId;
  std::optional<QString> _textFileId;
  std::optional<QString> _fileId;
  mutable std::optional<QImage> _avatarImage;
  mutable std::optional<QString> _avatarImageId;
  std::vector<ReplacedFile> _replacedFiles;
};

// Kinds order by their texts, not by declaration.
bool operator<(MediaEntryData::MediaType a, MediaEntryData::MediaType b);
inline bool operator>(MediaEntryData::MediaType a, MediaEntryData::MediaType b) { return b < a; }
inline bool operator<=(MediaEntryData::MediaType a, MediaEntryData::MediaType b) { return !(b < a); }
inline bool operator>=(MediaEntryData::MediaType a, MediaEntryData::MediaType b) { return !(a < b); }
