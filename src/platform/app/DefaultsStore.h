#pragma once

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
  explicit DefaultsStore(const QString& filePath);

  // Any present value reads as a boolean ("true"/"yes" and non-zero numbers are true).
  std::optional<bool> boolValue(const QString& key) const;
  std::optional<QString> stringValue(const QString& key) const;
  std::optional<qint64> integerValue(const QString& key) const;
  std::optional<double> doubleValue(const QString& key) const;
  std::optional<QMap<QString, QString>> stringMapValue(const QString& key) const;
  std::optional<QStringList> stringListValue(const QString& key) const;

  // Maps are kept as QVariantMap and lists as QStringList; numbers are written in the C locale.
  void setValue(const QString& key, const QVariant& value);
  void removeValue(const QString& key);
  void synchronize();

 private:
  std::optional<QString> scalarText(const QString& key) const;

  QSettings _settings;
};
