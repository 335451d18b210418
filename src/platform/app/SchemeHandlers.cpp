/*
 * Finds out whether an installed application is associated with a scheme by reading the desktop's
 * association files afresh on each call. The scheme becomes a MIME type, the files yield the
 * desktop ids listed for it, and the first id that is neither removed nor missing from the
 * application folders decides.
 */
#include "platform/app/SchemeHandlers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

namespace SchemeHandlers {

namespace {

// The desktop ids that one section of an association file lists for the MIME type.
QStringList idsIn(const QString& path, const QString& section, const QString& mimeType) {
  QFile file(path);
  // Many of the folders hold no such file; that counts as an empty list and not as an error.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList ids;
  bool inSection = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Each heading switches the flag on or off, so keys of other sections are passed over.
      inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
    } else if (inSection && line.section(QLatin1Char('='), 0, 0).trimmed() == mimeType) {
      // Everything after the first equals sign is the list. In "a.desktop;b.desktop;" the closing
      // semicolon would give an empty third id, which is skipped.
      for (const QString& id : line.section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        ids << id.trimmed();
    }
  }
  return ids;
}

bool isInstalled(const QString& desktopId) {
  return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId).isEmpty();
}

}  // namespace

bool hasHandler(const QString& scheme) {
  static const QRegularExpression valid(QStringLiteral("^[a-z][a-z0-9+.-]*$"));
  const QString lower = scheme.toLower();
  // Checked after lowering the case: "GEO" passes as "geo", while an empty scheme or "2go" is
  // refused before any file is read.
  if (!valid.match(lower).hasMatch()) return false;
  const QString mimeType = QStringLiteral("x-scheme-handler/") + lower;

  QStringList listFiles;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
    listFiles << folder + QStringLiteral("/mimeapps.list");
  const QStringList applicationFolders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
  for (const QString& folder : applicationFolders) listFiles << folder + QStringLiteral("/mimeapps.list");

  // All files are read before any id is judged, so a removal in one file also rules out an id that
  // another file adds, whichever comes first.
  QSet<QString> removed;
  QStringList candidates;
  for (const QString& path : listFiles) {
    for (const QString& id : idsIn(path, QStringLiteral("Removed Associations"), mimeType)) removed.insert(id);
    candidates << idsIn(path, QStringLiteral("Default Applications"), mimeType)
               << idsIn(path, QStringLiteral("Added Associations"), mimeType);
  }
  for (const QString& folder : applicationFolders)
    candidates << idsIn(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mimeType);
  // An association counts only while the application it names is still there.
  for (const QString& id : candidates)
    if (!removed.contains(id) && isInstalled(id)) return true;
  return false;
}

}  // namespace SchemeHandlers
