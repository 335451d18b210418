#include "server/DataFileWriter.h"

#include "core/FileStore.h"
#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/OperationQueue.h"
#include "platform/media/MediaFileCheck.h"
#include "server/Acknowledgement.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// The answer's "response" and "message" beside its data.
constexpr qint64 answerRoom = 16 * 1024;

// A link in the file's place is no file of the guide's, wherever it leads: the write sets it aside. One look at the
// place itself: the scheduler asks for every file its queues hold.
bool isStored(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISLNK(status.st_mode);
}

// One file at a time: a second large answer waits rather than doubling what is held.
OperationQueue& storing() {
  static const auto queue = OperationQueue::create();
  return *queue;
}

// Each copy is let go of as soon as the next one is made, so that the answer is held about twice at most.
std::optional<QByteArray> contentOf(DataFileWriter::Kind kind, QJsonObject& record) {
  QString data = record.value(Acknowledgement::dataKey).toString();
  record = QJsonObject();
  if (kind == DataFileWriter::Kind::text) return data.toUtf8();
  // A character beyond Latin-1 becomes "?", which no Base64 text holds.
  const QByteArray text = data.toLatin1();
  data = QString();
  return Acknowledgement::decodeBase64(text);
}

DataFileWriter::Outcome storeNow(DataFileWriter::Kind kind, QJsonObject& record, const QString& path) {
  using Kind = DataFileWriter::Kind;
  using Outcome = DataFileWriter::Outcome;
  const auto content = contentOf(kind, record);
  if (!content) return Outcome::undecodable;
  if (content->size() > DataFileWriter::maxFileSize(kind)) return Outcome::tooLarge;
  if (kind == Kind::picture && !MediaFileCheck::isWholePicture(*content)) return Outcome::notWhole;
  if (kind == Kind::recording && !MediaFileCheck::isWholeRecording(*content)) return Outcome::notWhole;
  if (isStored(path)) return Outcome::alreadyThere;
  switch (FileStore::tryWriteAtomically(path, *content)) {
    case FileStore::WriteResult::written:
      return Outcome::written;
    case FileStore::WriteResult::diskFull:
      return Outcome::noRoom;
    case FileStore::WriteResult::failed:
      break;
  }
  return Outcome::unwritable;
}

}  // namespace

qint64 DataFileWriter::maxFileSize(Kind kind) {
  switch (kind) {
    case Kind::picture:
      return maxPictureSize;
    case Kind::recording:
      return maxRecordingSize;
    case Kind::text:
      return maxTextSize;
  }
  return 0;
}

qint64 DataFileWriter::maxAnswerLength(Kind kind) {
  const qint64 size = maxFileSize(kind);
  const qint64 sent = kind == Kind::text ? size : (size + 2) / 3 * 4;
  return sent + answerRoom;
}

bool DataFileWriter::exists(const std::optional<QString>& path) { return path && isStored(*path); }

bool DataFileWriter::write(const QString& path, const QByteArray& content, const QString& failureLogLine) {
  if (isStored(path)) return true;
  if (FileStore::writeAtomically(path, content)) return true;
  Log::print(failureLogLine + path);
  return false;
}

void DataFileWriter::store(Kind kind, QJsonObject record, const QString& path, Done done) {
  auto work = [kind, record = std::move(record), path, done = std::move(done)]() mutable {
    const Outcome outcome = storeNow(kind, record, path);
    MainQueue::async([done = std::move(done), outcome] { done(outcome); });
  };
  storing().addOperations({BlockOperation::create(std::move(work))});
}
