#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Item 0 of a data request's acknowledgement, read in one of the server's three forms. Anything else,
// the client's time-out marker included, reads as absent.
class Acknowledgement {
 public:
  static inline const QString responseKey = QStringLiteral("response");
  static inline const QString messageKey = QStringLiteral("message");
  static inline const QString dataKey = QStringLiteral("data");
  static inline const QString revisionKey = QStringLiteral("revision");

  // No list or map the server answers with holds more: object lists are asked for 1,000 objects at most,
  // and the other lists name the user's own messages, favourites and groups.
  static constexpr qsizetype maxListLength = 10000;
  // Whether a list or map of the length may be kept; a longer one is refused with a log line naming it.
  static bool fitsListLimit(qsizetype length, const QString& what);
  // The longest acknowledgement of each kind that is never large, in characters of its JSON: an answer is a short
  // record (a sign-in, the reply to a change, a report or a group request), a list names at most maxListLength ids
  // with their revisions. The handshake (whose tags are judged one by one), an object, a group and a user's status
  // (with its picture) take the socket's default, a file the limit of its kind.
  static constexpr qint64 maxRecordAnswerLength = 1024 * 1024;
  static constexpr qint64 maxListAnswerLength = 4 * 1024 * 1024;
  // No name, e-mail address or list of rights is longer (all rights together take some 80 characters).
  static constexpr qsizetype maxTextLength = 256;
  // Whether the text may be kept; a longer one is refused with a log line naming it.
  static bool fitsTextLimit(const QString& text, const QString& what);

  explicit Acknowledgement(const QJsonArray& items) : _first(items.isEmpty() ? QJsonValue() : items.first()) {}

  // A JSON object with values of any type.
  std::optional<QJsonObject> record() const;
  // A JSON object whose values are all strings.
  std::optional<QJsonObject> stringRecord() const;
  std::optional<QStringList> stringList() const;

  // A value of another type counts as missing.
  static std::optional<QString> string(const QJsonObject& record, const QString& key);
  static std::optional<bool> boolean(const QJsonObject& record, const QString& key);
  // Whole numbers only; a fraction counts as another type.
  static std::optional<qint64> integer(const QJsonObject& record, const QString& key);
  // Also absent for a list longer than maxListLength.
  static std::optional<QStringList> strings(const QJsonValue& value);
  // The standard alphabet with its pad characters and nothing else: line breaks, white space and a
  // missing pad make the text undecodable.
  static std::optional<QByteArray> decodeBase64(const QString& text);
  static std::optional<QByteArray> decodeBase64(const QByteArray& text);

  static bool isOk(const std::optional<QString>& response) { return response == QStringLiteral("Ok"); }
  // The form the server gives user ids: 32 lower-case hexadecimal digits. A user id becomes the stored user,
  // so nothing else of that length may pass for one.
  static bool isUserId(const QString& text);

 private:
  QJsonValue _first;
};
