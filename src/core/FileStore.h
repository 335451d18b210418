#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Whole-file reads and writes of the application's data. Writes are atomic (a temporary file renamed
// over the old one, then the directory synced), so neither a crash nor a power cut leaves half a file;
// a file that cannot be used is set aside as "<name>.damaged" and never deleted. Writes may also be handed to
// the background writer; every function here first waits for what that writer still has of the same file.
namespace FileStore {

// Whether a save waits for its files to be on disk or hands them to the background writer.
enum class Writing { now, inBackground };

// Whose change a background write carries: the user's own changes (edits, settings, usage) go before what downloads
// brought, so that a long download does not keep them from the disk.
enum class Origin { user, download };

// How a write ended: a full disk is told apart, for those who wait for room rather than give up.
enum class WriteResult { written, diskFull, failed };

// Logs and answers false when the file could not be written; the old content then stays in place.
// A directory that cannot be synced afterwards is logged only: the new content is in place.
bool writeAtomically(const QString& path, const QByteArray& data);
// The same, answering why a write failed.
WriteResult tryWriteAtomically(const QString& path, const QByteArray& data);
// Hands the content to the background writer, which writes it atomically soon; content of the file still waiting
// there is replaced by this, and its done told this one's outcome. done is told on the main thread whether it was
// written; it was not when the write failed (logged) or when the file named by after failed its last write: what this
// file holds relies on that one being on disk, so it is written only once that one is.
void writeInBackground(const QString& path, QByteArray data, std::function<void(bool written)> done,
                       const QString& after = {}, Origin origin = Origin::user);
// Writes now (answering whether it could) or hands the content to the background writer (answering true).
bool write(const QString& path, QByteArray data, Writing writing, std::function<void()> failed = {});
// Returns once every file handed to the background writer was written or given up. A termination signal that comes
// while the guide already ends cuts the wait short: what still waits is not written, and the log names it.
void waitForBackgroundWrites();
// The atomic write itself, without looking at the background writer.
WriteResult writeFile(const QString& path, const QByteArray& data);
// Writes every file atomically as writeFile does, with one sync of their contents and one of each folder for them all:
// on a slow disk a sync per file would hold back every file behind it. Only the background writer calls it.
std::vector<WriteResult> writeFiles(const std::vector<std::pair<QString, QByteArray>>& files);
// Lengthens every sync by that much, as a slow disk (a hard disk, an SD card, a USB stick) would.
void setExtraSyncTime(std::chrono::milliseconds extra);
// Answers nothing for a missing file. Only regular files are opened: anything else in the file's place
// (a FIFO would block for ever, a device never end) is set aside, as is a file that can never be opened.
std::optional<QByteArray> read(const QString& path);
// Opens a file as read() does, with its answers and log lines, for a caller that reads it in parts or maps it.
std::unique_ptr<QFile> openForReading(const QString& path);
// Sets aside a symbolic link in the file's place, which would carry a write to wherever it leads, for a writer of its
// own; writeAtomically() does so itself.
void setAsideIfLink(const QString& path);
// Renames the file to "<path>.damaged" (replacing an older one) and logs why.
void setAsideDamaged(const QString& path, const QString& reason);
// For a file that was read only in part: the part stays in use and will be saved over the file, so its
// original bytes are written to "<path>.damaged" (replacing an older one) first, and the reason logged.
void keepDamagedCopy(const QString& path, const QByteArray& original, const QString& reason);
// Copies a file as read() reads it (a link is set aside, not followed) into a new file written atomically; answers
// whether the copy is there.
bool copy(const QString& from, const QString& to);
// Removes a file if it exists; answers whether it is gone.
bool remove(const QString& path);

// Every picture the application stores is a JPEG at quality 50.
QByteArray jpegData(const QImage& image);

}  // namespace FileStore
