#pragma once

#include "core/CodingContext.h"
#include "core/FilterConformity.h"
#include "core/FilterConformityProtocol.h"
#include "core/HierarchicalObject.h"
#include "model/AccessRightsProtocol.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

class FilterData;
class IncomingMessageProtocol;
struct LocationArea;

// Base of every item a user describes and edits (objects, media entries, activators, user groups,
// recording presets). Attributes are text tags; a tag the item does not hold itself is read from its
// master's own tags, and the own map keeps only what differs from the master and the defaults.
class TaggableData : public HierarchicalObject, public CurrentUserRightsProtocol, public FilterConformityProtocol {
 public:
  // An entry without value hides the master's value.
  using Tags = std::map<QString, std::optional<QString>>;

  // Kinds of client that content may be offered on.
  enum class TargetType { web, ios, android, appleCar, androidAuto };
  static constexpr std::array<TargetType, 5> allTargetTypes{TargetType::web, TargetType::ios, TargetType::android,
                                                           TargetType::appleCar, TargetType::androidAuto};
  static QString rawValue(TargetType type);
  static std::optional<TargetType> targetTypeFromRawValue(const QString& text);
  static QString localizedText(TargetType type);

  enum class DisplayType { publicDisplay, sorting, overview };

  // The standard content-flag ids.
  enum class StandardCTFlag {
    forChildren,
    forTeens,
    forAdults,
    forSeniors,
    fun,
    inappropriate,
    professional,
    amateurish,
    scientifical,
    religious,
    rightWing,
    leftist,
    forVImpaired,
    nonVImpaired,
    paidContent
  };
  static QString rawValue(StandardCTFlag flag);
  static std::optional<StandardCTFlag> standardCTFlagFromRawValue(const QString& text);
  static QString localizedText(StandardCTFlag flag);
  // The flags offered to the user (all but paid content), and their localised descriptions by id.
  static const std::vector<StandardCTFlag>& standardCTFlags();
  static const std::map<QString, QString>& standardCTFlagDescriptions();

  static inline const QString isEnabledKey = QStringLiteral("IsEnabled");
  static inline const QString needUnlockKey = QStringLiteral("NeedUnlock");
  static inline const QString creatorIdKey = QStringLiteral("CreatorId");
  static inline const QString descriptionKey = QStringLiteral("Description");
  static inline const QString descriptionPrefixKey = QStringLiteral("Description_");
  static inline const QString contentFlagPrefixKey = QStringLiteral("ContentFlag_");
  static inline const QString needFlagPrefixKey = QStringLiteral("NeedFlag_");
  static inline const QString languageKey = QStringLiteral("Language");
  static inline const QString ignoreLangKey = QStringLiteral("IgnoreLang");
  static inline const QString requireHeadsetKey = QStringLiteral("RequireHeadset");
  static inline const QString commentKey = QStringLiteral("Comment");
  static inline const QString isForeignKey = QStringLiteral("IsForeign");
  static inline const QString targetTypePrefixKey = QStringLiteral("TargetType_");
  static inline const QString trueValue = QStringLiteral("true");
  static inline const QString falseValue = QStringLiteral("false");

  static std::shared_ptr<TaggableData> create() { return std::shared_ptr<TaggableData>(new TaggableData()); }

  virtual bool isEnabled() const;
  virtual std::optional<QDateTime> creationTime() const;
  virtual void setCreationTime(std::optional<QDateTime> time) { _creationTime = std::move(time); }
  virtual std::optional<QString> userGroupId() const { return std::nullopt; }
  virtual std::optional<double> contentRank() const;
  virtual void setContentRank(std::optional<double> rank) { _contentRank = rank; }
  virtual bool hasId() const { return true; }

  const std::optional<QDateTime>& ownCreationTime() const { return _creationTime; }
  const std::optional<double>& ownContentRank() const { return _contentRank; }
  const Tags& tags() const { return _tags; }

  std::optional<QString> tagValue(const QString& key) const;
  void setTagValue(const QString& key, const std::optional<QString>& value);
  virtual bool isTagValueAllowed(const QString& key, const std::optional<QString>& value) const;
  virtual std::optional<QString> defaultTagValue(const QString& key) const;
  // The area a tag holds in the form "lat:%f,lon:%f,rad:%f"; absent when the text does not parse.
  std::optional<LocationArea> locationArea(const QString& key) const;

  virtual std::optional<QString> descriptionText(const std::optional<QString>& languageId) const;
  // The creation time as lists show it, the empty text when there is none.
  QString creationTimeText() const;
  // The first text of prefix + language id over the languages in order: the own entry decides (one
  // without value skips that language and hides the master's), else the master's own value.
  std::optional<QString> firstLanguageTagValue(const QString& prefix, const QStringList& languageIds) const;
  virtual QString displayText(DisplayType type, const std::optional<QString>& languageId) const;
  virtual QStringList contextTexts(const std::optional<QString>& languageId, int count) const;
  QStringList displayTexts(const std::optional<QString>& languageId, int count) const;

  virtual bool supportsTag(const QString& key) const;
  virtual void copyTags(const TaggableData& other);
  virtual void deleteFiles(const TaggableData* keeping);
  virtual void tagDidChange(const QString& key);

  // The text is already lower-cased by the caller.
  virtual bool matchesSearchText(const QString& text) const;
  virtual FilterConformity filterScore(const FilterData& filter, bool withSubitems) const;
  FilterConformity matchesCommonFilterCriteria(const FilterData& filter) const;
  // The rating with every sub-item taken into account.
  FilterConformity filterConformity(const FilterData& filter) const override { return filterScore(filter, true); }

  // No right at all on what holds another user's unpublished work: it is theirs to publish or revert.
  std::shared_ptr<const AccessRightsProtocol> currentUserRights() const override;
  // Whether the item, or the object it belongs to, holds unpublished changes of a user other than the signed-in one.
  virtual bool holdsAnotherUsersWork() const;

  // Throws DecodingError; the JSON keys of every tagged item, embedded flat in the item's own object.
  virtual void decode(const QJsonObject& json, const CodingContext& context);
  virtual void encode(QJsonObject& json, const CodingContext& context) const;

  bool operator==(const TaggableData& other) const;

  // The receivers' body of "setTags": false for any other message. Writes the message's tags into the item's own
  // tags (a null value as an own empty entry) and marks it changed; data that cannot be read are logged and
  // thrown as MessageApplicationError with the item unchanged.
  static bool applySetTagsCommand(TaggableData& item, const std::shared_ptr<IncomingMessageProtocol>& message);

 protected:
  TaggableData() = default;

  Tags& mutableTags() { return _tags; }

 private:
  // Drops own tags that equal the master's.
  friend class ServerChangeSenderProtocol;

  class MyObjectRights;
  class CombinedRights;

  std::optional<QString> masterOwnTagValue(const QString& key) const;
  std::shared_ptr<const TaggableData> taggableMaster() const;

  std::optional<QDateTime> _creationTime;
  std::optional<double> _contentRank;
  Tags _tags;
};

// Compares optional texts the way every tag comparison does: absent equals only absent.
bool optionalTextsEqual(const std::optional<QString>& a, const std::optional<QString>& b);
