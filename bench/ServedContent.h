#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Writing the content folder a bench's stand-in serves. Only for benches that know the checkout (GUIDE_SOURCE_DIR).
namespace ServedContent {

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("Cannot write %s", qPrintable(path));
}

inline void writeJson(const QString& path, const QJsonObject& json) { writeFile(path, QJsonDocument(json).toJson()); }

// Only whole pictures and recordings are kept, so every object serves one of the demo's.
inline QByteArray demoFile(const QString& name) {
  QFile file(QStringLiteral(GUIDE_SOURCE_DIR "/demo/data/") + name);
  if (!file.open(QIODevice::ReadOnly)) qFatal("Cannot read %s", qPrintable(file.fileName()));
  return file.readAll();
}

}  // namespace ServedContent
