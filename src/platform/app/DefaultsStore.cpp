#include "platform/app/DefaultsStore.h"

#include "platform/app/AppHome.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString damagedPath(const QString& path) { return path + QStringLiteral(".damaged"); }

void logKeptAside(const QString& path, const QString& reason, bool kept, const QString& how) {
  const QString name = Log::outside(QFileInfo(path).fileName());
  Log::print(QStringLiteral("Damaged file ") + name + QStringLiteral(" (") + reason +
             (kept ? QStringLiteral(") ") + how + QStringLiteral(" ") + name + QStringLiteral(".damaged")
                   : QStringLiteral(") could not be set aside")));
}

void setAside(const QString& path, const QString& reason) {
  QFile::remove(damagedPath(path));
  logKeptAside(path, reason, QFile::rename(path, damagedPath(path)), QStringLiteral("kept as"));
}

void copyAside(const QString& path, const QString& reason) {
  QFile::remove(damagedPath(path));
  logKeptAside(path, reason, QFile::copy(path, damagedPath(path)), QStringLiteral("copied to"));
}

// What QSettings makes of a file that is no settings file is no settings at all, or a part of them,
// without a word. Answers the reason a readable file cannot serve as it is.
std::optional<QString> damage(const QString& path, const QByteArray& content) {
  const QSettings settings(path, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return QStringLiteral("not in the settings format");
  if (!content.trimmed().isEmpty() && settings.allKeys().isEmpty()) return QStringLiteral("holds no settings");
  return std::nullopt;
}

// Answers the content of a file that had to be kept aside (empty when it could not be read).
std::optional<QByteArray> keepAsideIfDamaged(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return std::nullopt;
  // A link would be read and then written through, wherever it leads.
  if (info.isSymLink()) {
    setAside(path, QStringLiteral("a symbolic link"));
    return QByteArray();
  }
  if (!info.isFile()) {
    setAside(path, QStringLiteral("not a regular file"));
    return QByteArray();
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    setAside(path, file.errorString());
    return QByteArray();
  }
  const QByteArray content = file.readAll();
  const auto reason = damage(path, content);
  if (!reason) return std::nullopt;
  copyAside(path, *reason);
  return content;
}

// The device id signs the device in: only the user's own account may read it. Settings are written over the file
// with the mode it has, so the file is made private before the first write, and mended in a home made before.
void keepPrivate(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) return;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07777) != (S_IRUSR | S_IWUSR))
    ::fchmod(fd, S_IRUSR | S_IWUSR);
  ::close(fd);
}

std::optional<QByteArray> prepareFile(const QString& path) {
  auto damaged = keepAsideIfDamaged(path);
  keepPrivate(path);
  return damaged;
}

std::optional<bool> booleanText(const QString& text) {
  const QString lower = text.trimmed().toLower();
  if (lower == QLatin1String("true") || lower == QLatin1String("yes")) return true;
  if (lower == QLatin1String("false") || lower == QLatin1String("no")) return false;
  return std::nullopt;
}

// A map whose values are all of the one type.
template <class T>
std::optional<QMap<QString, T>> typedMap(const QVariant& value, QMetaType::Type valueType) {
  if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
  QMap<QString, T> map;
  const QVariantMap stored = value.toMap();
  for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry) {
    if (entry.value().typeId() != valueType) return std::nullopt;
    map.insert(entry.key(), entry.value().value<T>());
  }
  return map;
}

}  // namespace

std::shared_ptr<DefaultsStore> DefaultsStore::shared() {
  return SharedInstance<DefaultsStore>::get(
      [] { return std::make_shared<DefaultsStore>(QDir(appHomePath()).filePath(QStringLiteral("defaults.ini"))); });
}

DefaultsStore::DefaultsStore(const QString& filePath)
    : _damagedContent(prepareFile(filePath)), _settings(filePath, QSettings::IniFormat) {}

// Scalars are judged by their text: after a round trip through the file every scalar is text anyway, and
// values set in this process must read the same as values read back from the file.
std::optional<QString> DefaultsStore::scalarText(const QString& key) const {
  const QVariant value = _settings.value(key);
  switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toString();
    default:
      return std::nullopt;
  }
}

std::optional<bool> DefaultsStore::boolValue(const QString& key) const {
  if (!_settings.contains(key)) return std::nullopt;
  const QString text = scalarText(key).value_or(QString());
  if (const auto boolean = booleanText(text)) return boolean;
  bool isNumber = false;
  const double number = text.toDouble(&isNumber);
  return isNumber && number != 0;
}

std::optional<QString> DefaultsStore::stringValue(const QString& key) const { return scalarText(key); }

std::optional<qint64> DefaultsStore::integerValue(const QString& key) const {
  const auto text = scalarText(key);
  if (!text) return std::nullopt;
  bool isNumber = false;
  if (const qint64 integer = text->toLongLong(&isNumber); isNumber) return integer;
  const double number = text->toDouble(&isNumber);
  if (isNumber && std::isfinite(number) && std::abs(number) < 9.2e18) return static_cast<qint64>(number);
  if (const auto boolean = booleanText(*text)) return *boolean ? 1 : 0;
  return std::nullopt;
}

std::optional<double> DefaultsStore::doubleValue(const QString& key) const {
  const auto text = scalarText(key);
  if (!text) return std::nullopt;
  bool isNumber = false;
  if (const double number = text->toDouble(&isNumber); isNumber) return number;
  if (const auto boolean = booleanText(*text)) return *boolean ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<QMap<QString, QString>> DefaultsStore::stringMapValue(const QString& key) const {
  return typedMap<QString>(_settings.value(key), QMetaType::QString);
}

// Values inside a map keep their type in the file, so a list of texts is always a QStringList there.
std::optional<QMap<QString, QStringList>> DefaultsStore::stringListMapValue(const QString& key) const {
  return typedMap<QStringList>(_settings.value(key), QMetaType::QStringList);
}

std::optional<QStringList> DefaultsStore::stringListValue(const QString& key) const {
  if (!_settings.contains(key)) return std::nullopt;
  // The INI format writes an empty list as an invalid value and a list of one as plain text.
  const QVariant value = _settings.value(key);
  if (!value.isValid()) return QStringList();
  if (value.typeId() == QMetaType::QStringList) return value.toStringList();
  if (value.typeId() == QMetaType::QVariantList) {
    const QVariantList items = value.toList();
    const bool allTexts = std::all_of(items.begin(), items.end(),
                                      [](const QVariant& item) { return item.typeId() == QMetaType::QString; });
    return allTexts ? std::optional(value.toStringList()) : std::nullopt;
  }
  if (const auto text = scalarText(key)) return QStringList{*text};
  return std::nullopt;
}

void DefaultsStore::setValue(const QString& key, const QVariant& value) {
  // A map of texts would be written under its own type name, which a fresh process cannot read back.
  if (value.metaType() == QMetaType::fromType<QMap<QString, QString>>()) {
    _settings.setValue(key, value.toMap());
    return;
  }
  _settings.setValue(key, value);
}

void DefaultsStore::removeValue(const QString& key) { _settings.remove(key); }

void DefaultsStore::synchronize() { _settings.sync(); }
