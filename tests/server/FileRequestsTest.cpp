#include "server/DataFileWriter.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace file_requests_test {

namespace {

using MediaType = MediaEntryData::MediaType;
using FileRequestsTest = DataRequestFixture;

// Sends one file request for the id; the answer lands in the outcome.
using FileCall = std::function<void(DataRequestProtocol& request, const QString& id, const MessageOutcome& outcome)>;

// The callers fix the object and media ids and leave only the file or activator id open. This is
// why the expected log lines name M7 for recordings and texts.
const FileCall sightImage = [](auto& r, const QString& id, const MessageOutcome& o) {
  r.getSightImage("OBJ-1", id, o.handler());
};
const FileCall recording = [](auto& r, const QString& id, const MessageOutcome& o) {
  r.getMediaData("OBJ-1", "M7", MediaType::speak, id, o.handler());
};
const FileCall text = [](auto& r, const QString& id, const MessageOutcome& o) {
  r.getTextData("OBJ-1", "M7", id, o.handler());
};
// Uses the same server event as the recording; the media type alone decides that the file becomes
// "PIC-1.avatarImage.jpg" and not an ".m4a".
const FileCall avatar = [](auto& r, const QString& id, const MessageOutcome& o) {
  r.getMediaData("OBJ-1", "M2", MediaType::avatar, id, o.handler());
};

// A file as the stand-in serves it.
QByteArray served(const QString& name) {
  // A fixture that can't be opened yields empty content instead of an error, so it shows only when
  // a test compares the contents.
  QFile file(fixturePath(QStringLiteral("content-requests/data/")) + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pictures and recordings travel as base64. Texts are sent as plain strings, so this helper does
// not suit getTextData.
QJsonObject answerWith(const QByteArray& content) {
  return {{"response", "Ok"}, {"data", QString::fromLatin1(content.toBase64())}};
}

TEST_F(FileRequestsTest, WritesDownloadedFilesIntoTheDataDirectory) {
  struct Case {
    const char* name;
    FileCall call;
    QString id;
    QString file;
    QByteArray content;
    bool sightChanged;
  };
  // The trained picture comes last so that the three cases before it can check that their
  // downloads leave the sight flag unset.
  const std::vector<Case> cases{
      {"recording", recording, "REC-1", "REC-1.m4a", served("REC-1.m4a"), false},
      {"media picture", avatar, "PIC-1", "PIC-1.avatarImage.jpg", served("PIC-1.avatarImage.jpg"), false},
      {"text", text, "TXT-1", "TXT-1.txt", "Welcome to the fountain.", false},
      {"trained picture", sightImage, "ACT-1", "ACT-1.sight.jpg", served("ACT-1.sight.jpg"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageOutcome outcome;
    c.call(*request, c.id, outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), DataRequestStatus::success);
    EXPECT_EQ(contentOf(dataFile(c.file)), c.content);
    EXPECT_EQ(ServerCommunicationManager::shared()->someSightChanged(), c.sightChanged);
  }
  // The recording was asked for under the same event before the picture, so this relies on
  // payloadOf giving the later of the two payloads.
  EXPECT_EQ(payloadOf("getMediaData"),
            (QJsonObject{{"objectId", "OBJ-1"}, {"fileId", "PIC-1"}, {"mediaType", "avatar"}}));
  // Neither this payload nor the one for the text carries the object id, although the callers pass
  // it.
  EXPECT_EQ(payloadOf("getSightImage"), (QJsonObject{{"activatorId", "ACT-1"}}));
  EXPECT_EQ(payloadOf("getTextData"), (QJsonObject{{"textFileId", "TXT-1"}}));
  EXPECT_TRUE(log.contains("Request media data speak for file: REC-1"));
  EXPECT_TRUE(log.contains("Media data M7 for file REC-1 received"));
  EXPECT_TRUE(log.contains("Utterance for speek M7, fileId TXT-1 received"));
  EXPECT_TRUE(log.contains("Sight ACT-1: image received"));

  // Once written, a file is never asked for again.
  MessageOutcome again;
  sightImage(*request, "ACT-1", again);
  // There is no wait here: the answer has to be in before getSightImage returns, since the file is
  // found on disk.
  EXPECT_EQ(again.calls(), 1);
  EXPECT_EQ(again.status(), DataRequestStatus::nothingToDo);
}

TEST_F(FileRequestsTest, AnswersAreJudgedByTheirForm) {
  // A "$" in logLine and file stands for the id, which is made up only in the loop.
  struct Case {
    const char* name;
    FileCall call;
    QString event;
    QJsonObject answer;
    DataRequestStatus status;
    std::optional<QString> message;
    QString logLine;
    QString file;
  };
  // Missing data is judged differently by kind: damaged for a trained picture, failed for a
  // recording or a text. A value that is not a string, such as the size or the cached flag, makes
  // the whole record fail even though response and data are present.
  const std::vector<Case> cases{
      {"a number in the record",
       sightImage,
       "getSightImage",
       {{"response", "Ok"}, {"data", "QUJD"}, {"size", 3}},
       DataRequestStatus::failed,
       std::nullopt,
       "Request image data: $ got error",
       "$.sight.jpg"},
      {"no response",
       sightImage,
       "getSightImage",
       {{"data", "QUJD"}},
       DataRequestStatus::failed,
       std::nullopt,
       "Request image data: $ got error",
       "$.sight.jpg"},
      {"refused with data",
       sightImage,
       "getSightImage",
       {{"response", "Failed"}, {"message", "No"}, {"data", "QUJD"}},
       DataRequestStatus::damaged,
       "No",
       "Got damaged sight image",
       "$.sight.jpg"},
      {"a line break in the data",
       sightImage,
       "getSightImage",
       {{"response", "Ok"}, {"data", "QU\nJD"}},
       DataRequestStatus::damaged,
       std::nullopt,
       "Got damaged sight image",
       "$.sight.jpg"},
      {"no data",
       sightImage,
       "getSightImage",
       {{"response", "Ok"}, {"message", "Hm"}},
       DataRequestStatus::damaged,
       "Hm",
       "Got damaged sight image",
       "$.sight.jpg"},
      {"recording without data",
       recording,
       "getMediaData",
       {{"response", "Ok"}, {"message", "Sorry"}},
       DataRequestStatus::failed,
       "Sorry",
       "Request media data speak file $ gone wrong",
       "$.m4a"},
      {"recording refused",
       recording,
       "getMediaData",
       {{"response", "Failed"}, {"message", "Gone"}, {"data", "QUJD"}},
       DataRequestStatus::damaged,
       "Gone",
       "Request media data speak for file $ got error",
       "$.m4a"},
      {"recording not base64",
       recording,
       "getMediaData",
       {{"response", "Ok"}, {"data", "QU*D"}},
       DataRequestStatus::damaged,
       std::nullopt,
       "Got damaged media data speak for file $",
       "$.m4a"},
      {"a boolean in the record",
       recording,
       "getMediaData",
       {{"response", "Ok"}, {"data", "QUJD"}, {"cached", true}},
       DataRequestStatus::failed,
       std::nullopt,
       "Request media data speak file $ gone wrong",
       "$.m4a"},
      {"text refused",
       text,
       "getTextData",
       {{"response", "Failed"}, {"message", "No text"}, {"data", "x"}},
       DataRequestStatus::damaged,
       "No text",
       "Request utterance data for speek M7, file ID $ got error",
       "$.txt"},
      {"text without data",
       text,
       "getTextData",
       {{"response", "Ok"}},
       DataRequestStatus::failed,
       std::nullopt,
       "Speek utterance data request for file ID: $ gone wrong",
       "$.txt"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own id, F1 to F11, so no file or log line of an earlier case can satisfy
    // a later check. For the first case "$.sight.jpg" becomes "F1.sight.jpg".
    const QString id = QStringLiteral("F%1").arg(++index);
    force(c.event, {c.answer});
    MessageOutcome outcome;
    c.call(*request, id, outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), c.status);
    EXPECT_EQ(outcome.get<1>(), c.message);
    EXPECT_TRUE(log.contains(QString(c.logLine).replace("$", id)));
    EXPECT_FALSE(QFileInfo::exists(dataFile(QString(c.file).replace("$", id))));
  }
  // None of the rejected trained pictures may have set the flag, which is checked once for the
  // whole table.
  EXPECT_FALSE(ServerCommunicationManager::shared()->someSightChanged());
}

TEST_F(FileRequestsTest, AnEmptyTextIsAText) {
  // The data field is present here, unlike in the "text without data" case, which ends as failed.
  // An empty file must therefore be written, not skipped.
  force("getTextData", {QJsonObject{{"response", "Ok"}, {"data", ""}}});
  MessageOutcome outcome;
  text(*request, "EMPTY", outcome);
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  EXPECT_TRUE(QFileInfo::exists(dataFile("EMPTY.txt")));
  EXPECT_EQ(QFileInfo(dataFile("EMPTY.txt")).size(), 0);
}

// The answer did not write the file, and must not be taken to have: whoever removes what an answer wrote would remove
// another's file.
TEST_F(FileRequestsTest, AFileThatAppearedMeanwhileIsNotOverwrittenNorReportedAsWritten) {
  // Holding the acknowledgement back for a second leaves time to put a file in place while the
  // request is under way.
  server->send({{"set", QJsonObject{{"ackDelayMs", 1000}}}});
  MessageOutcome outcome;
  sightImage(*request, "ACT-1", outcome);
  // Makes sure the request has reached the server before the file appears. Were the file there
  // earlier, nothingToDo would come from the check before sending and the test would prove nothing
  // about the answer.
  ASSERT_EQ(payloadOf("getSightImage").value("activatorId"), "ACT-1");
  writeFile(dataFile("ACT-1.sight.jpg"), "written meanwhile");
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::nothingToDo);
  EXPECT_EQ(contentOf(dataFile("ACT-1.sight.jpg")), "written meanwhile");
}

TEST_F(FileRequestsTest, AFailedWriteIsDamagedAndLeavesNoFile) {
  // The path ends in a separator, which chopped(1) takes off below so that the plain file gets
  // exactly the directory's name.
  const QString directory = dataFile("");
  ASSERT_TRUE(QDir(directory).removeRecursively());
  // A plain file where the directory was makes every write fail, whoever runs the test.
  writeFile(directory.chopped(1), "not a directory");
  struct Case {
    FileCall call;
    QString id;
    QString logLine;
  };
  // With these ids the first test succeeds, so the blocked directory is the only reason for the
  // damaged status here.
  const std::vector<Case> cases{
      {sightImage, "ACT-1", "Got exception during writing of sight image to "},
      {recording, "REC-1", "Got exception during writing media data to "},
      {text, "TXT-1", "Got exception during writing of utterance data to "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    MessageOutcome outcome;
    c.call(*request, c.id, outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), DataRequestStatus::damaged);
    const QStringList lines = log.lines();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(c.logLine); }));
  }
  EXPECT_FALSE(ServerCommunicationManager::shared()->someSightChanged());
}

TEST_F(FileRequestsTest, AFileCutShortOrGarbledIsNotKeptAndIsStoredOnceAnsweredRightly) {
  const QByteArray picture = served("PIC-1.avatarImage.jpg");
  const QByteArray sound = served("REC-1.m4a");
  QByteArray scrambled = sound;
  // Overwrites the middle third only: of 900 bytes, those from 300 to 599. Length, beginning and
  // end stay right, so the damage can be found only by looking inside the recording.
  for (qsizetype at = scrambled.size() / 3; at < scrambled.size() * 2 / 3; ++at) scrambled[at] = char(at * 7);
  struct Case {
    const char* name;
    FileCall call;
    QString event;
    QString id;
    QString file;
    QByteArray sent;
    QByteArray whole;
  };
  // The cuts range from half a picture to its last two bytes, the length of a JPEG end marker. The
  // trained picture borrows the content of PIC-1, as only its wholeness matters here.
  const std::vector<Case> cases{
      {"picture cut short", avatar, "getMediaData", "PIC-1", "PIC-1.avatarImage.jpg", picture.left(picture.size() / 2),
       picture},
      {"no picture at all", avatar, "getMediaData", "PIC-1", "PIC-1.avatarImage.jpg", "JFIF, honestly", picture},
      {"trained picture cut short", sightImage, "getSightImage", "ACT-1", "ACT-1.sight.jpg",
       picture.left(picture.size() - 2), picture},
      {"recording cut short", recording, "getMediaData", "REC-1", "REC-1.m4a", sound.left(sound.size() * 2 / 3),
       sound},
      {"recording garbled", recording, "getMediaData", "REC-1", "REC-1.m4a", scrambled, sound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PIC-1 and REC-1 appear in two cases each, and the first leaves a whole file behind. Without
    // the removal the second would end as nothingToDo and never see the forced answer.
    QFile::remove(dataFile(c.file));
    force(c.event, {answerWith(c.sent)});
    MessageOutcome damaged;
    c.call(*request, c.id, damaged);
    ASSERT_TRUE(damaged.wait());
    EXPECT_EQ(damaged.status(), DataRequestStatus::notWhole) << "asked for again later, not given up";
    EXPECT_FALSE(QFileInfo::exists(dataFile(c.file)));
    EXPECT_TRUE(log.lines().filter(c.id + " is not whole; it is asked for again later").size() > 0);

    // The same id is asked for again at once, which shows that notWhole does not bar a later
    // request and that no remains of the first answer stand in its way.
    force(c.event, {answerWith(c.whole)});
    MessageOutcome whole;
    c.call(*request, c.id, whole);
    ASSERT_TRUE(whole.wait());
    EXPECT_EQ(whole.status(), DataRequestStatus::success);
    EXPECT_EQ(contentOf(dataFile(c.file)), c.whole);
  }
}

TEST_F(FileRequestsTest, AnAnswerBeyondItsKindsSizeIsRefusedUnread) {
  // The limits are static and shared with the other tests of the process. The destructor restores
  // them even when a failed ASSERT leaves the test early. It writes fixed values, not the ones
  // found before, so a change of the defaults has to be repeated here.
  struct Limits {
    Limits() {
      DataFileWriter::maxPictureSize = 300;
      DataFileWriter::maxTextSize = 40;
    }
    ~Limits() {
      DataFileWriter::maxPictureSize = 32LL * 1024 * 1024;
      DataFileWriter::maxTextSize = 4LL * 1024 * 1024;
    }
  } lowered;
  // Far beyond both limits: read as base64 the 100000 characters make 75000 bytes against 300, and
  // as plain text 100000 bytes against 40.
  const QString tooLong(100000, 'A');
  struct Case {
    const char* name;
    FileCall call;
    QString event;
    QJsonObject answer;
    QString logLine;
    QString file;
  };
  const std::vector<Case> cases{
      {"picture", avatar, "getMediaData", {{"response", "Ok"}, {"data", tooLong}},
       "Media data avatar for file PIC-1 refused: larger than 300 bytes", "PIC-1.avatarImage.jpg"},
      {"text", text, "getTextData", {{"response", "Ok"}, {"data", tooLong}},
       "Utterance for file TXT-1 refused: larger than 40 bytes", "TXT-1.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    force(c.event, {c.answer});
    MessageOutcome outcome;
    // baseName stops at the first dot, so "PIC-1.avatarImage.jpg" gives the id "PIC-1".
    c.call(*request, QFileInfo(c.file).baseName(), outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), DataRequestStatus::damaged);
    EXPECT_TRUE(log.contains(c.logLine)) << log.lines().join('\n').toStdString();
    // This second line shows that the acknowledgement itself was turned away, before its content
    // was treated as a file.
    EXPECT_TRUE(log.lines().filter("Socket.IO acknowledgement of " + c.event + " refused: ").size() > 0);
    EXPECT_FALSE(QFileInfo::exists(dataFile(c.file)));
  }
}

// A link planted where a download goes would carry the server's text to wherever it leads, or pass a file of the
// user's off as the download.
TEST_F(FileRequestsTest, ADownloadNeverLandsThroughALinkInTheDataFolder) {
  const QTemporaryDir outside;
  const QString planted = outside.filePath("planted.txt");
  const QString own = outside.filePath("own.txt");
  QFile ownFile(own);
  ASSERT_TRUE(ownFile.open(QIODevice::WriteOnly));
  ownFile.write("the user's own");
  ownFile.close();
  // The two targets cover both dangers. The link to planted leads nowhere, so writing through it
  // would create that file; the link to own leads to an existing file, which could be overwritten
  // or taken for a finished download.
  for (const QString& target : {planted, own}) {
    SCOPED_TRACE(target.toStdString());
    // The first round leaves a real download under this name, and QFile::link does not replace an
    // existing file.
    QFile::remove(dataFile("TXT-1.txt"));
    ASSERT_TRUE(QFile::link(target, dataFile("TXT-1.txt")));
    MessageOutcome outcome;
    text(*request, "TXT-1", outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), DataRequestStatus::success);
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_EQ(contentOf(own), "the user's own");
    EXPECT_FALSE(QFileInfo(dataFile("TXT-1.txt")).isSymLink());
    EXPECT_EQ(contentOf(dataFile("TXT-1.txt")), "Welcome to the fountain.");
    // The link itself was moved aside under a new name, so the download could be written as a
    // plain file in its place.
    EXPECT_TRUE(QFileInfo(dataFile("TXT-1.txt.damaged")).isSymLink());
  }
}

// A text short enough in characters to be read may still take three bytes a character: the limit is the file's.
TEST_F(FileRequestsTest, ATextBeyondItsLimitInBytesIsRefused) {
  // Restores the shared limit when the test ends, by whichever way it is left.
  struct Limit {
    Limit() { DataFileWriter::maxTextSize = 4000; }
    ~Limit() { DataFileWriter::maxTextSize = 4LL * 1024 * 1024; }
  } lowered;
  // The euro sign takes three bytes in UTF-8, so 2000 characters stay below the limit of 4000 when
  // counted as characters but make a file of 6000 bytes.
  force("getTextData", {QJsonObject{{"response", "Ok"}, {"data", QString(2000, QChar(0x20AC))}}});
  MessageOutcome outcome;
  text(*request, "TXT-1", outcome);
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::damaged);
  EXPECT_TRUE(log.contains("Utterance for file TXT-1 refused: larger than 4000 bytes"))
      << log.lines().join('\n').toStdString();
  EXPECT_FALSE(QFileInfo::exists(dataFile("TXT-1.txt")));
}

}  // namespace

}  // namespace file_requests_test
