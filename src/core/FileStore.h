#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Whole-file reads and writes of the application's data. Writes are atomic (a temporary file renamed
// over the old one), so a crash never leaves half a file; a file that cannot be used is set aside as
// "<name>.damaged" and never deleted.
namespace FileStore {

// Logs and answers false when the file could not be written; the old content then stays in place.
bool writeAtomically(const QString& path, const QByteArray& data);
std::optional<QByteArray> read(const QString& path);
// Renames the file to "<path>.damaged" (replacing an older one) and logs why.
void setAsideDamaged(const QString& path, const QString& reason);
// Removes a file if it exists; answers whether it is gone.
bool remove(const QString& path);

// Every picture the application stores is a JPEG at quality 50.
QByteArray jpegData(const QImage& image);

}  // namespace FileStore
