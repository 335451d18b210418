#include "model/UserGroupServerData.h"

#include "core/DecodingError.h"
#include "model/ServerDataDecoding.h"
#include "model/UserSettingsDelegate.h"

#include <QDateTime>
#include <QJsonValue>

namespace {

const QString isGroupConfirmedKey = QStringLiteral("isGroupConfirmed");
const QString confirmedLicenseIdKey = QStringLiteral("confirmedLicenseId");

}  // namespace

std::shared_ptr<UserGroupServerData> UserGroupServerData::initWithGroupId(const QString& groupId) {
  auto group = std::shared_ptr<UserGroupServerData>(new UserGroupServerData(groupId));
  group->setCreationTime(QDateTime::currentDateTimeUtc());
  return group;
}

bool UserGroupServerData::isLicenseConfirmRequired() const { return tagValue(licenseConfirmRequiredKey) == trueValue; }

std::optional<QString> UserGroupServerData::projectUrl(const std::optional<QString>& language) const {
  return localizedUrl(language, projectUrlKey);
}

std::optional<QString> UserGroupServerData::licenseUrl(const std::optional<QString>& language) const {
  return localizedUrl(language, licenseUrlKey);
}

// The settings' languages look at own entries only, the group's before its master's: an own entry without
// a value passes the turn to the next language rather than to the master.
std::optional<QString> UserGroupServerData::localizedUrl(const std::optional<QString>& language,
                                                         const QString& stem) const {
  const QString prefix = stem + QLatin1Char('_');
  if (language) {
    if (auto url = tagValue(prefix + *language)) return url;
  }
  if (auto url = firstLanguageTagValue(prefix, UserSettingsDelegate::registered()->languageIds())) return url;
  return tagValue(stem);
}

void UserGroupServerData::keepSubscriptionOf(const UserGroupServerData& previous) {
  isGroupConfirmed = previous.isGroupConfirmed;
  confirmedLicenseId = previous.confirmedLicenseId;
}

void UserGroupServerData::decode(const QJsonObject& json, const CodingContext& context) {
  UserGroupData::decode(json, context);
  serverRevision = 0;
  isGroupConfirmed = false;
  confirmedLicenseId.reset();
  if (context.isServerMessage) return;
  try {
    serverRevision = ServerDataDecoding::requiredInteger(json, ServerDataDecoding::serverRevisionKey);
  } catch (const DecodingError& error) {
    // A revision that cannot be read makes the download queue fetch the group again.
    if (error.kind() == DecodingError::Kind::typeMismatch) context.noteLeftOut(error);
  }
  // The subscription is the user's own: a value that is there but unreadable is noted, not just dropped.
  if (const QJsonValue confirmed = json.value(isGroupConfirmedKey); confirmed.isBool())
    isGroupConfirmed = confirmed.toBool();
  else if (!confirmed.isUndefined())
    context.noteLeftOut({isGroupConfirmedKey}, QStringLiteral("Expected to decode Bool."));
  if (const QJsonValue licenseId = json.value(confirmedLicenseIdKey); licenseId.isString())
    confirmedLicenseId = licenseId.toString();
  else if (!licenseId.isUndefined() && !licenseId.isNull())
    context.noteLeftOut({confirmedLicenseIdKey}, QStringLiteral("Expected to decode String."));
}

void UserGroupServerData::encode(QJsonObject& json, const CodingContext& context) const {
  UserGroupData::encode(json, context);
  if (context.isServerMessage) return;
  json.insert(ServerDataDecoding::serverRevisionKey, serverRevision);
  json.insert(isGroupConfirmedKey, isGroupConfirmed);
  json.insert(confirmedLicenseIdKey, confirmedLicenseId ? QJsonValue(*confirmedLicenseId) : QJsonValue());
}
