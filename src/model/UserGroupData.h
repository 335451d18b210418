#pragma once

#include "model/FilterData.h"
#include "model/TaggableData.h"

#include <QString>

#include <map>
#include <vector>

// A content provider whose objects the visitor subscribes to, with the group's content flags (audience,
// kind and character of its content), each flag's default state, and named presets of flag states.
class UserGroupData : public TaggableData {
 public:
  struct ContentFlagData {
    QString id;
    QString description;
    FilterData::FilterState defaultFilter = FilterData::FilterState::irrelevant;
    bool isInternal = false;
    bool isCommercial = false;
    bool operator==(const ContentFlagData&) const = default;
  };

  struct ContentPresetData {
    QString description;
    std::map<QString, FilterData::FilterState> flagIdToValueMap;
    bool operator==(const ContentPresetData&) const = default;
  };

  static inline const QString noGroupId = QString();
  static inline const QString accessibilityKey = QStringLiteral("Accessibility");
  static inline const QString subscribeQuietKey = QStringLiteral("SubscribeQuiet");
  static inline const QString licenseIdKey = QStringLiteral("LicenseId");
  static inline const QString licenseConfirmRequiredKey = QStringLiteral("LicenseConfirmRequired");
  static inline const QString licenseUrlKey = QStringLiteral("LicenseUrl");
  static inline const QString licenseUrlPrefixKey = QStringLiteral("LicenseUrl_");
  static inline const QString projectUrlKey = QStringLiteral("ProjectUrl");
  static inline const QString projectUrlPrefixKey = QStringLiteral("ProjectUrl_");

  static std::shared_ptr<UserGroupData> initWithGroupId(const QString& groupId);

  const QString& groupId() const { return _groupId; }
  virtual bool isPublic() const;

  std::vector<ContentFlagData> contentFlagList;
  std::map<QString, ContentPresetData> contentFlagPresets;
  // Derived from contentFlagList; writing a group rebuilds it too, in case a caller forgot.
  mutable std::map<QString, FilterData::FilterState> contentFlagIdToDefaultMap;

  // Whoever replaces contentFlagList calls this afterwards.
  void rebuildContentFlagDefaults() const;

  QString displayText(DisplayType type, const std::optional<QString>& languageId) const override;
  // The group's name with whether its content is open to all, as the screens name a group: "Choir (private)".
  QString nameAndAccessText() const;
  QStringList contextTexts(const std::optional<QString>& languageId, int count) const override;

  // A flag or preset that cannot be read is left out on its own; a group without "groupId" throws
  // DecodingError and stays as it was.
  void decode(const QJsonObject& json, const CodingContext& context) override;
  void encode(QJsonObject& json, const CodingContext& context) const override;

 protected:
  explicit UserGroupData(QString groupId) : _groupId(std::move(groupId)) {}

 private:
  QString _groupId;
};
