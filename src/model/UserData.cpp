#include "model/UserData.h"

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/JsonDecoding.h"

#include <QJsonArray>

namespace {

const QString userIdKey = QStringLiteral("userId");
const QString nicknameKey = QStringLiteral("nickname");
const QString emailKey = QStringLiteral("email");
const QString rightsKey = QStringLiteral("rights");
const QString groupRightsKey = QStringLiteral("groupRights");
const QString favouriteObjectsKey = QStringLiteral("favouriteObjects");
const QString avatarKey = QStringLiteral("avatar");
const QString idsKey = QStringLiteral("ids");

// Sorted, so that an unchanged user writes an unchanged file.
QJsonArray sortedArray(const QSet<QString>& texts) {
  QStringList sorted(texts.begin(), texts.end());
  sorted.sort();
  return QJsonArray::fromStringList(sorted);
}

std::optional<QSet<QString>> textSet(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  QSet<QString> texts;
  for (const auto& item : value.toArray()) {
    if (!item.isString()) return std::nullopt;
    texts.insert(item.toString());
  }
  return texts;
}

std::optional<QString> userIdFromJson(const QJsonObject& json) {
  if (!json.contains(userIdKey)) throw DecodingError::keyNotFound(userIdKey, {});
  const QJsonValue value = json.value(userIdKey);
  if (value.isNull()) return std::nullopt;
  if (!value.isString()) throw DecodingError::typeMismatch(QStringLiteral("String"), {userIdKey});
  return value.toString();
}

UserData::RightData generalRightsFromJson(const QJsonObject& json) {
  try {
    return UserData::RightData::fromJson(json.value(rightsKey).toObject(), {rightsKey});
  } catch (const DecodingError&) {
    return {};
  }
}

std::map<QString, UserData::RightData> groupRightsFromJson(const QJsonObject& json) {
  const QJsonValue value = json.value(groupRightsKey);
  if (!value.isObject()) return {};
  std::map<QString, UserData::RightData> rights;
  const QJsonObject groups = value.toObject();
  try {
    for (auto entry = groups.begin(); entry != groups.end(); ++entry)
      rights[entry.key()] = UserData::RightData::fromJson(entry.value().toObject(), {groupRightsKey, entry.key()});
  } catch (const DecodingError&) {
    return {};
  }
  return rights;
}

// A missing key is no avatar: failing the whole user would sign them out at the next start.
std::optional<QImage> avatarFromJson(const QJsonObject& json) {
  const QJsonValue value = json.value(avatarKey);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isString()) throw DecodingError::typeMismatch(QStringLiteral("String"), {avatarKey});
  QImage image;
  if (!image.loadFromData(QByteArray::fromBase64(value.toString().toLatin1()))) return std::nullopt;
  return image;
}

QJsonValue avatarToJson(const std::optional<QImage>& avatar) {
  if (!avatar) return QJsonValue::Null;
  const QByteArray jpeg = FileStore::jpegData(*avatar);
  if (jpeg.isEmpty()) return QJsonValue::Null;
  return QString::fromLatin1(jpeg.toBase64());
}

}  // namespace

UserData::RightData UserData::RightData::initFromIdList(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  return RightData(QSet<QString>(pieces.begin(), pieces.end()));
}

UserData::RightData UserData::RightData::fromJson(const QJsonObject& json, const QStringList& codingPath) {
  if (!json.contains(idsKey)) throw DecodingError::keyNotFound(idsKey, codingPath);
  auto ids = textSet(json.value(idsKey));
  if (!ids) throw DecodingError::typeMismatch(QStringLiteral("Array<String>"), codingPath + QStringList{idsKey});
  return RightData(std::move(*ids));
}

QJsonObject UserData::RightData::toJson() const { return {{idsKey, sortedArray(_ids)}}; }

QStringList UserData::groupIds() const {
  QStringList ids;
  for (const auto& entry : _groupRights) ids.append(entry.first);
  return ids;
}

void UserData::clear() {
  _userId.reset();
  _nickname.clear();
  _email.clear();
  _avatar.reset();
  _generalRights = RightData();
  _groupRights.clear();
  _favouriteObjectIds.clear();
  markChanged(false, true);
}

void UserData::decode(const QJsonObject& json, const CodingContext& /*context*/) {
  auto userId = userIdFromJson(json);
  QString nickname = JsonDecoding::requiredString(json, nicknameKey, {});
  QString email = JsonDecoding::requiredString(json, emailKey, {});
  auto avatar = avatarFromJson(json);

  _userId = std::move(userId);
  _nickname = std::move(nickname);
  _email = std::move(email);
  _avatar = std::move(avatar);
  _generalRights = generalRightsFromJson(json);
  _groupRights = groupRightsFromJson(json);
  _favouriteObjectIds = textSet(json.value(favouriteObjectsKey)).value_or(QSet<QString>());
}

void UserData::encode(QJsonObject& json, const CodingContext& /*context*/) const {
  json.insert(userIdKey, _userId ? QJsonValue(*_userId) : QJsonValue());
  json.insert(nicknameKey, _nickname);
  json.insert(emailKey, _email);
  json.insert(rightsKey, _generalRights.toJson());
  QJsonObject groups;
  for (const auto& [groupId, rights] : _groupRights) groups.insert(groupId, rights.toJson());
  json.insert(groupRightsKey, groups);
  json.insert(favouriteObjectsKey, sortedArray(_favouriteObjectIds));
  json.insert(avatarKey, avatarToJson(_avatar));
}
