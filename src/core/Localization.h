#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// The string tables: one JSON object of key -> text per table, read once from <directory>/<table>.json.
class Localization {
 public:
  static std::shared_ptr<Localization> shared();
  explicit Localization(QString directory = QStringLiteral(":/strings"));

  // Absent when the table has no text for the key (or the table cannot be read).
  std::optional<QString> text(const QString& table, const QString& key);

 private:
  QHash<QString, QString> load(const QString& table) const;

  QString _directory;
  std::mutex _mutex;
  QHash<QString, QHash<QString, QString>> _tables;
};

// The text of a key in a table; a key without a text shows as "**key**", never bare.
QString localizedString(const QString& key, const QString& table);
// The text of a key in the "HomeView" table, which most screens read.
QString homeViewText(const QString& key);
