#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The user defaults: small preferences kept in "<app home>/defaults.ini". A typed read answers a value only
// when the key is present and its value converts to the type; otherwise it answers nothing.
class DefaultsStore {
 public:
  static std::shared_ptr<DefaultsStore> shared();
  // Anything but a regular file in the file's place (a symbolic link too), or a file that cannot be read, is
  // renamed to "<file>.damaged"; a file that is no settings file (in whole or in part) is copied there and what
  // could be read stays in use. Either is logged. The file is its owner's alone (mode 0600).
  explicit DefaultsStore(const QString& filePath);

  // Present when the file had to be kept aside at the start: its content, empty when it could not be read.
  // Callers recover from it what they cannot do without.
  const std::optional<QByteArray>& damagedContent() const { return _damagedContent; }
  bool isEmpty() const { return _settings.allKeys().isEmpty(); }

  // Any present value reads as a boolean ("true"/"yes" and non-zero numbers are true).
  std::optional<bool> boolValue(const QString& key) const;
  std::optional<QString> stringValue(const QString& key) const;
  std::optional<qint64> integerValue(const QString& key) const;
  std::optional<double> doubleValue(const QString& key) const;
  std::optional<QMap<QString, QString>> stringMapValue(const QString& key) const;
  std::optional<QStringList> stringListValue(const QString& key) const;
  // A map whose values are all lists of texts.
  std::optional<QMap<QString, QStringList>> stringListMapValue(const QString& key) const;

  // Maps are kept as QVariantMap and lists as QStringList; numbers are written in the C locale.
  void setValue(const QString& key, const QVariant& value);
  void removeValue(const QString& key);
  void synchronize();

 private:
  std::optional<QString> scalarText(const QString& key) const;

  // Made before _settings, which would wait for ever on a FIFO in the file's place.
  std::optional<QByteArray> _damagedContent;
  QSettings _settings;
};
