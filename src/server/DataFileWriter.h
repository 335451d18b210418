#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// Writes downloaded content into the "data" directory. A file that is there counts as complete and is never
// asked for again, so only whole content is written, atomically, and never over an existing file. Answers are
// decoded, tested and written on a worker thread: a large picture or recording would otherwise hold the main
// thread, and with it the connection's pings, for seconds.
class DataFileWriter {
 public:
  // Each kind has its own size limit and its own test of wholeness; a text is whole once its answer is read.
  enum class Kind { picture, recording, text };
  enum class Outcome {
    written,
    // The data is not strict Base64.
    undecodable,
    // Cut short or garbled on its way: worth asking for again.
    notWhole,
    // More bytes than a file of the kind may hold (a text's characters may take several bytes each).
    tooLarge,
    unwritable,
    // The disk is full: worth asking for again once there is room.
    noRoom,
    // Another writer put the file there first; it is left as it is. Whoever removes what an answer wrote must tell
    // this apart from written.
    alreadyThere
  };
  using Done = std::function<void(Outcome)>;

  // The largest file of each kind, in bytes (a two-hour recording, a poster-sized picture, a book-length
  // text); tests lower them.
  static inline qint64 maxPictureSize = 32LL * 1024 * 1024;
  static inline qint64 maxRecordingSize = 128LL * 1024 * 1024;
  static inline qint64 maxTextSize = 4LL * 1024 * 1024;

  static qint64 maxFileSize(Kind kind);
  // The longest acknowledgement that can carry a file of the kind: its data as sent, and room for the rest.
  static qint64 maxAnswerLength(Kind kind);

  // Absent paths (refused ids) count as missing, and so does a link in the file's place.
  static bool exists(const std::optional<QString>& path);
  // True when the file is there afterwards; on failure logs the line followed by the path.
  static bool write(const QString& path, const QByteArray& content, const QString& failureLogLine);
  // Stores the answer's "data" (Base64, a text as it is) at the path; done runs on the main thread. The caller
  // hands the record over, so that the worker holds the answer's only copy.
  static void store(Kind kind, QJsonObject record, const QString& path, Done done);
};
