#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// Why a JSON form could not be read. The name is the expected type for typeMismatch and valueNotFound,
// and the missing key for keyNotFound. The coding path leads from the document's root to the place of
// the failure (for a missing key: to the object that lacks it).
class DecodingError : public std::runtime_error {
 public:
  enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

  static DecodingError typeMismatch(const QString& type, const QStringList& codingPath) {
    return {Kind::typeMismatch, type, codingPath,
            QStringLiteral("Expected to decode %1 but found another type.").arg(type)};
  }
  static DecodingError valueNotFound(const QString& type, const QStringList& codingPath) {
    return {Kind::valueNotFound, type, codingPath, QStringLiteral("Expected %1 value but found null.").arg(type)};
  }
  static DecodingError keyNotFound(const QString& key, const QStringList& codingPath) {
    return {Kind::keyNotFound, key, codingPath, QStringLiteral("No value associated with key '%1'.").arg(key)};
  }
  static DecodingError dataCorrupted(const QStringList& codingPath, const QString& description) {
    return {Kind::dataCorrupted, QString(), codingPath, description};
  }

  Kind kind() const { return _kind; }
  const QString& name() const { return _name; }
  const QStringList& codingPath() const { return _codingPath; }
  QString description() const { return QString::fromUtf8(what()); }

 private:
  DecodingError(Kind kind, const QString& name, const QStringList& codingPath, const QString& description)
      : std::runtime_error(description.toStdString()), _kind(kind), _name(name), _codingPath(codingPath) {}

  Kind _kind;
  QString _name;
  QStringList _codingPath;
};
