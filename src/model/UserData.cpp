/*
 * Reads a user account from JSON, writes it back and answers which groups the user belongs to.
 * Decoding has two stages: id, nickname, email and avatar are parsed into locals, where a throw
 * leaves the object untouched, and then the members are assigned. Rights and favourites are read
 * by helpers that report damage to the context and carry on with what is left. Encoding writes the
 * same keys in the shape those helpers expect, with sets sorted first.
 */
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
  // QSet iterates in no fixed order, and equal sets can differ from run to run, so the order has
  // to be imposed here.
  QStringList sorted(texts.begin(), texts.end());
  sorted.sort();
  return QJsonArray::fromStringList(sorted);
}

// All or nothing: one item that is no string yields nullopt for the whole array. An empty array is
// a valid empty set, and duplicates collapse.
std::optional<QSet<QString>> textSet(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  QSet<QString> texts;
  for (const auto& item : value.toArray()) {
    if (!item.isString()) return std::nullopt;
    texts.insert(item.toString());
  }
  return texts;
}

// Null and missing differ: null is a user without an id, as encode writes it, while a missing key
// or a number such as 7 throws and fails the whole decode.
std::optional<QString> userIdFromJson(const QJsonObject& json) {
  if (!json.contains(userIdKey)) throw DecodingError::keyNotFound(userIdKey, {});
  const QJsonValue value = json.value(userIdKey);
  if (value.isNull()) return std::nullopt;
  if (!value.isString()) throw DecodingError::typeMismatch(QStringLiteral("String"), {userIdKey});
  return value.toString();
}

// The rights and favourites are read leniently, so that a damaged part does not sign the user out; what
// is there but cannot be read is noted, since the next save would drop it.
UserData::RightData generalRightsFromJson(const QJsonObject& json, const CodingContext& context) {
  const QJsonValue value = json.value(rightsKey);
  // Only an absent key passes silently; an explicit null is not undefined, so it fails the object
  // check below and is noted.
  if (value.isUndefined()) return {};
  try {
    if (!value.isObject())
      throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {rightsKey});
    return UserData::RightData::fromJson(value.toObject(), {rightsKey});
  } catch (const DecodingError& error) {
    context.noteLeftOut(error);
    return {};
  }
}

// One damaged group costs only its own rights.
std::map<QString, UserData::RightData> groupRightsFromJson(const QJsonObject& json, const CodingContext& context) {
  const QJsonValue value = json.value(groupRightsKey);
  if (value.isUndefined()) return {};
  if (!value.isObject()) {
    context.noteLeftOut({groupRightsKey}, QStringLiteral("Expected to decode Dictionary<String, Any>."));
    return {};
  }
  std::map<QString, UserData::RightData> rights;
  const QJsonObject groups = value.toObject();
  for (auto entry = groups.begin(); entry != groups.end(); ++entry) {
    // The path tells the report which group was damaged: for group "g1" with unreadable ids it
    // grows to groupRights, g1, ids.
    const QStringList path{groupRightsKey, entry.key()};
    try {
      if (!entry.value().isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), path);
      // The right side of the assignment is evaluated first, so a throw from fromJson leaves no
      // empty entry behind that groupIds would list.
      rights[entry.key()] = UserData::RightData::fromJson(entry.value().toObject(), path);
    } catch (const DecodingError& error) {
      context.noteLeftOut(error);
    }
  }
  return rights;
}

QSet<QString> favouritesFromJson(const QJsonObject& json, const CodingContext& context) {
  const QJsonValue value = json.value(favouriteObjectsKey);
  if (value.isUndefined()) return {};
  if (!value.isArray()) {
    context.noteLeftOut({favouriteObjectsKey}, QStringLiteral("Expected to decode Array<String>."));
    return {};
  }
  QSet<QString> ids;
  const QJsonArray items = value.toArray();
  // Unlike textSet, this drops single items: ["a", 5, "b"] gives "a" and "b" and notes the path
  // favouriteObjects, 1. The loop counts because the report needs the index.
  for (qsizetype index = 0; index < items.size(); ++index) {
    if (items.at(index).isString())
      ids.insert(items.at(index).toString());
    else
      context.noteLeftOut({favouriteObjectsKey, QString::number(index)}, QStringLiteral("Expected to decode String."));
  }
  return ids;
}

// A missing key is no avatar: failing the whole user would sign them out at the next start.
std::optional<QImage> avatarFromJson(const QJsonObject& json, const CodingContext& context) {
  const QJsonValue value = json.value(avatarKey);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  // A wrong type throws, unlike undecodable picture data, so decode must call this before it
  // assigns any member.
  if (!value.isString()) throw DecodingError::typeMismatch(QStringLiteral("String"), {avatarKey});
  QImage image;
  // By default fromBase64 skips invalid characters instead of failing, so damaged text only shows
  // when the bytes do not load as an image.
  if (!image.loadFromData(QByteArray::fromBase64(value.toString().toLatin1()))) {
    context.noteLeftOut({avatarKey}, QStringLiteral("The data is no picture."));
    return std::nullopt;
  }
  return image;
}

// No avatar and an avatar that yields no JPEG data both become null, which avatarFromJson reads
// back as no avatar without noting anything.
QJsonValue avatarToJson(const std::optional<QImage>& avatar) {
  if (!avatar) return QJsonValue::Null;
  const QByteArray jpeg = FileStore::jpegData(*avatar);
  if (jpeg.isEmpty()) return QJsonValue::Null;
  return QString::fromLatin1(jpeg.toBase64());
}

}  // namespace

UserData::RightData UserData::RightData::initFromIdList(const QString& text) {
  // Empty pieces are skipped, so "a;;b;" gives "a" and "b". Blanks are not trimmed: "a; b" holds "
  // b", which is a different text to hasRight.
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

// Lists every group with a rights entry, in ascending order of the map's keys, whether or not the
// member right is held; memberGroupIds is the narrower answer.
QStringList UserData::groupIds() const {
  QStringList ids;
  for (const auto& entry : _groupRights) ids.append(entry.first);
  return ids;
}

// A group without a rights entry gives false before any right is asked for.
bool UserData::isMemberOf(const QString& groupId) const {
  const auto rights = _groupRights.find(groupId);
  return rights != _groupRights.end() && rights->second.currentUserHasRight(AccessRight::member);
}

QSet<QString> UserData::memberGroupIds() const {
  QSet<QString> ids;
  for (const auto& [groupId, rights] : _groupRights) {
    // Goes through isMemberOf rather than checking the rights here, so that both methods keep
    // answering by one rule.
    if (isMemberOf(groupId)) ids.insert(groupId);
  }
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
  // Comes last, so that whoever reacts to the change finds every field already emptied.
  markChanged(false, true);
}

void UserData::decode(const QJsonObject& json, const CodingContext& context) {
  // Everything that may throw a DecodingError runs before the first assignment; moving one of
  // these calls below it could leave a half-replaced user.
  auto userId = userIdFromJson(json);
  QString nickname = JsonDecoding::requiredString(json, nicknameKey, {});
  QString email = JsonDecoding::requiredString(json, emailKey, {});
  auto avatar = avatarFromJson(json, context);

  _userId = std::move(userId);
  _nickname = std::move(nickname);
  _email = std::move(email);
  _avatar = std::move(avatar);
  // These three may write straight to the members because their helpers catch or avoid
  // DecodingError. Absent keys replace the old rights and favourites with empty ones, and no
  // change is announced here.
  _generalRights = generalRightsFromJson(json, context);
  _groupRights = groupRightsFromJson(json, context);
  _favouriteObjectIds = favouritesFromJson(json, context);
}

void UserData::encode(QJsonObject& json, const CodingContext& /*context*/) const {
  // A default QJsonValue is null, which keeps the key present; userIdFromJson would throw without
  // it.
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
