#include "core/FileStore.h"

#include "platform/app/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace FileStore {

bool writeAtomically(const QString& path, const QByteArray& data) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    Log::print(QStringLiteral("Could not write file ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
               file.errorString());
    return false;
  }
  return true;
}

std::optional<QByteArray> read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

void setAsideDamaged(const QString& path, const QString& reason) {
  const QString damaged = path + QStringLiteral(".damaged");
  QFile::remove(damaged);
  const bool moved = QFile::rename(path, damaged);
  Log::print(QStringLiteral("Damaged file ") + QFileInfo(path).fileName() + QStringLiteral(" (") + reason +
             (moved ? QStringLiteral(") kept as ") + QFileInfo(damaged).fileName()
                    : QStringLiteral(") could not be set aside")));
}

bool remove(const QString& path) { return QFile::remove(path) || !QFileInfo::exists(path); }

QByteArray jpegData(const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 50)) return {};
  return jpeg;
}

}  // namespace FileStore
