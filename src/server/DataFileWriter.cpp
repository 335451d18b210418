#include "server/DataFileWriter.h"

#include "core/FileStore.h"
#include "platform/app/Log.h"

#include <QFileInfo>

bool DataFileWriter::exists(const std::optional<QString>& path) { return path && QFileInfo::exists(*path); }

bool DataFileWriter::write(const QString& path, const QByteArray& content, const QString& failureLogLine) {
  if (QFileInfo::exists(path)) return true;
  if (FileStore::writeAtomically(path, content)) return true;
  Log::print(failureLogLine + path);
  return false;
}
