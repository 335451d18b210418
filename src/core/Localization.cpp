/*
 * Looks up display texts in JSON tables that are loaded on first use and then kept in memory. A
 * lookup goes through the shared instance, which loads the table if it is not there yet and then
 * searches it for the key. When no text is found, the key itself is shown between asterisks.
 */
#include "core/Localization.h"

#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

std::shared_ptr<Localization> Localization::shared() {
  return SharedInstance<Localization>::get([] { return std::make_shared<Localization>(); });
}

Localization::Localization(QString directory) : _directory(std::move(directory)) {}

std::optional<QString> Localization::text(const QString& table, const QString& key) {
  // Held during loading too, so threads asking for a new table together read its file once, and
  // the others wait.
  std::lock_guard lock(_mutex);
  auto found = _tables.constFind(table);
  // A table that cannot be read is kept empty, so it is reported once and not read again.
  if (found == _tables.cend()) found = _tables.insert(table, load(table));
  const auto entry = found->constFind(key);
  if (entry == found->cend()) return std::nullopt;
  return *entry;
}

QHash<QString, QString> Localization::load(const QString& table) const {
  QFile file(QDir(_directory).filePath(table + QStringLiteral(".json")));
  if (!file.open(QIODevice::ReadOnly)) {
    Log::print(QStringLiteral("String table %1 could not be read: %2").arg(table, file.errorString()));
    return {};
  }
  // Malformed JSON gives a null document, so the check below catches it along with a top level
  // that is an array.
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
  if (!document.isObject()) {
    Log::print(QStringLiteral("String table %1 is damaged").arg(table));
    return {};
  }
  QHash<QString, QString> texts;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    // An entry that is not a string is dropped without a log line and later counts as a missing
    // text.
    if (it.value().isString()) texts.insert(it.key(), it.value().toString());
  }
  return texts;
}

QString localizedString(const QString& key, const QString& table) {
  return Localization::shared()->text(table, key).value_or(QStringLiteral("**") + key + QStringLiteral("**"));
}

QString homeViewText(const QString& key) { return localizedString(key, QStringLiteral("HomeView")); }
