#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes downloaded content into the "data" directory. A file that is there counts as complete and is
// never asked for again, so it is written atomically and never overwritten.
class DataFileWriter {
 public:
  // Absent paths (refused ids) count as missing.
  static bool exists(const std::optional<QString>& path);
  // True when the file is there afterwards; on failure logs the line followed by the path.
  static bool write(const QString& path, const QByteArray& content, const QString& failureLogLine);
};
