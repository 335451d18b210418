#include "core/AutoSave.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/UserGroupServerData.h"
#include "platform/app/DefaultsStore.h"
#include "model/ObjectLocalData.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileEncoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioOutput.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

namespace guide_process_test {

namespace {

// The real application, started offscreen in a given home.
class GuideProcess {
 public:
  explicit GuideProcess(const QString& home, const std::map<QString, QString>& settings = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GUIDE_HOME", home);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [name, value] : settings) environment.insert(name, value);
    _process.setProcessEnvironment(environment);
    _process.start(QStringLiteral(GUIDE_EXECUTABLE), {});
  }

  ~GuideProcess() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished();
  }

  // The first printed line that starts with the prefix; empty when none came in time.
  QString waitForLine(const QString& prefix, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QDeadlineTimer deadline(limit);
    for (;;) {
      const auto lines = output().split('\n');
      for (const auto& line : lines) {
        if (line.startsWith(prefix)) return line;
      }
      if (deadline.hasExpired() || !_process.waitForReadyRead(int(deadline.remainingTime()))) return {};
    }
  }

  // Sends the signals in a row, as a logout does, and waits for the end.
  bool endWith(const std::vector<int>& sent) {
    for (const int signal : sent) ::kill(pid_t(_process.processId()), signal);
    return waitForEnd(std::chrono::seconds(30));
  }

  // As a crash, an out-of-memory kill or a flat battery: nothing of the guide runs any more.
  void kill() {
    _process.kill();
    _process.waitForFinished();
  }

  bool waitForEnd(std::chrono::milliseconds limit) { return _process.waitForFinished(int(limit.count())); }
  bool isRunning() const { return _process.state() == QProcess::Running; }
  qint64 processId() const { return _process.processId(); }

  bool terminate() {
    _process.terminate();
    if (_process.waitForFinished(30000)) return true;
    _output += QStringLiteral("\n--- threads of the process that did not end ---\n") + threadStacks();
    return false;
  }

  // Where every thread of a hanging process waits, when a debugger is at hand.
  QString threadStacks() {
    const QString debugger = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (debugger.isEmpty()) return QStringLiteral("(no gdb to show them)\n");
    QProcess gdb;
    gdb.start(debugger, {"-p", QString::number(_process.processId()), "-batch", "-ex", "thread apply all bt"});
    gdb.waitForFinished(60000);
    return QString::fromUtf8(gdb.readAllStandardOutput());
  }

  QString output() {
    _output += QString::fromUtf8(_process.readAllStandardOutput());
    return _output;
  }
  int exitCode() const { return _process.exitCode(); }
  QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }

 private:
  QProcess _process;
  QString _output;
};

// The demo's content, copied for a test that changes it.
bool copyDemoContent(const QString& folder) {
  const QString demo = sourcePath(QStringLiteral("demo"));
  for (QDirIterator files(demo, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
    const QString source = files.next();
    const QString target = folder + source.mid(demo.size());
    if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target)) return false;
  }
  return true;
}

// Rewrites every object of a content folder.
bool editObjects(const QString& folder, const std::function<void(QJsonObject& object)>& edit) {
  for (const QString& name : QDir(folder + "/objects").entryList({"*.json"}, QDir::Files)) {
    const QString path = folder + "/objects/" + name;
    QJsonObject file = QJsonDocument::fromJson(FileStore::read(path).value_or(QByteArray())).object();
    QJsonObject object = file.value("object").toObject();
    edit(object);
    file.insert("object", object);
    if (!FileStore::writeAtomically(path, QJsonDocument(file).toJson())) return false;
  }
  return true;
}

// Every text of the content becomes 4,000 words long: over twenty minutes for the voice.
bool makeTextsLong(const QString& folder) {
  const QByteArray text = QByteArray("The boats come home at dusk across the quiet harbour. ").repeated(400);
  for (const QString& name : QDir(folder + "/data").entryList({"*.txt"}, QDir::Files)) {
    if (!FileStore::writeAtomically(folder + "/data/" + name, text)) return false;
  }
  return true;
}

// Every text of the content gets a recording of three minutes, which plays in the text's place.
bool giveTextsALongRecording(const QString& folder) {
  const QString fileId = QStringLiteral("F8ABF048-4ECD-5F68-A319-83800FE60E40");
  QString error;
  const auto encoder = AudioFileEncoder::create(folder + "/data/" + fileId + ".m4a", 12000, 1, 16000, error);
  if (!encoder) return false;
  const QByteArray twentySeconds = AudioFiles::sineSamples(12000, 1, 20);
  for (int piece = 0; piece < 9; ++piece) {
    if (!encoder->write(twentySeconds, error)) return false;
  }
  if (!encoder->finish(error)) return false;
  return editObjects(folder, [&fileId](QJsonObject& object) {
    QJsonObject entries = object.value("mediaEntries").toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
      QJsonObject media = entry->toObject();
      if (media.contains("textFileId")) media.insert("fileId", fileId);
      *entry = media;
    }
    object.insert("mediaEntries", entries);
  });
}

// The guide's sound file has grown by a second of sound, and then stayed as it was for a second: what the guide
// said was heard, and then it paused.
bool waitForSpeechThenPause(const QString& wavPath, std::chrono::milliseconds limit) {
  constexpr qint64 headerBytes = 44;
  constexpr qint64 secondBytes = qint64(AudioOutput::sampleRate) * AudioOutput::channelCount * 2;
  const auto size = [&wavPath] { return QFileInfo(wavPath).size(); };
  if (!waitUntil([&] { return size() > headerBytes + secondBytes; }, limit)) return false;
  qint64 last = -1;
  QElapsedTimer unchanged;
  unchanged.start();
  return waitUntil(
      [&] {
        if (const qint64 now = size(); now != last) {
          last = now;
          unchanged.restart();
        }
        return unchanged.elapsed() >= 1000;
      },
      limit);
}

// The built-in visitor's walk of the demo tour against the given stand-in, heard in the given WAV file; changes
// replace or add settings.
std::map<QString, QString> demoWalk(quint16 port, const QString& spokenWav,
                                    const std::map<QString, QString>& changes = {}) {
  std::map<QString, QString> environment{{"GUIDE_SOCKET_PORT", QString::number(port)},
                                         {"GUIDE_GEOCODER_URL", ""},
                                         {"GUIDE_CAMERA_SOURCE", sourcePath("demo/tour/frames")},
                                         {"GUIDE_SENSOR_SCRIPT", sourcePath("demo/tour/sensors.jsonl")},
                                         {"GUIDE_CAMERA_FRAME_RATE", "12"},
                                         {"GUIDE_AUDIO_OUTPUT_FILE", spokenWav},
                                         {"GUIDE_DEMO_WALK", "1"},
                                         {"LANGUAGE", "en"}};
  for (const auto& [name, value] : changes) environment[name] = value;
  return environment;
}

// The group cache of the home: each group's id with whether the visitor turned its content on.
std::map<QString, bool> cachedGroups(const QString& home) {
  const auto cache = FileStore::read(QDir(home).filePath("temp/ServerGroups.json")).value_or(QByteArray());
  std::map<QString, bool> groups;
  const QJsonObject entries = QJsonDocument::fromJson(cache).object();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry)
    groups[entry.key()] = entry.value().toObject().value("isGroupConfirmed").toBool();
  return groups;
}

// The demo's object ids, and those of its data files.
QStringList demoObjectIds() {
  QStringList objectIds;
  for (const auto& name : QDir(sourcePath("demo/objects")).entryList({"*.json"}, QDir::Files))
    objectIds.append(name.chopped(5));
  return objectIds;
}

QStringList missingFiles(const QString& folder, const QStringList& names) {
  QStringList missing;
  for (const auto& name : names) {
    if (!QFile::exists(QDir(folder).filePath(name))) missing.append(name);
  }
  return missing;
}

// The tour's camera for a walk that must recognise every picture on the way. A guide built with AddressSanitizer
// searches a frame several times slower, and a picture that passes in fewer searches than the recogniser needs to
// be sure of it is missed on every round of the tour; its camera goes slower in step.
#ifdef __SANITIZE_ADDRESS__
constexpr int tourFrameRate = 1;
#else
constexpr int tourFrameRate = 4;
#endif

}  // namespace

TEST(GuideProcessTest, LaunchesIntoAFreshHomeAndEndsCleanlyOnSigtermKeepingItsDeviceId) {
  TemporaryHome home;
  QStringList deviceIds;
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    GuideProcess guide(home.path());
    const QString line = guide.waitForLine("Device ID: ");
    ASSERT_FALSE(line.isEmpty()) << guide.output().toStdString();
    deviceIds.append(line.mid(QString("Device ID: ").size()));
    for (const char* directory : {"settings", "objects", "groups", "data", "temp"}) {
      EXPECT_TRUE(QDir(home.filePath(directory)).exists()) << directory;
    }

    ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(guide.exitCode(), 0);
    EXPECT_TRUE(guide.output().split('\n').contains("App terminated")) << guide.output().toStdString();
  }
  const QRegularExpression upperCaseUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  EXPECT_TRUE(upperCaseUuid.match(deviceIds.first()).hasMatch()) << deviceIds.first().toStdString();
  EXPECT_EQ(deviceIds.last(), deviceIds.first());
}

// A guide killed while it wrote left a file's new content staged beside the file (and Qt's own saves theirs beside
// theirs): the next start takes them away, and leaves every other file.
TEST(GuideProcessTest, AStartRemovesWhatAKilledGuideLeftHalfWritten) {
  TemporaryHome home;
  const QStringList leftovers{"objects/OBJ-1.local.json.aB3xY9", "data/REC-1.m4a.Q1w2E3", "defaults.ini.zZ9yY8"};
  const QStringList others{"data/TXT-1.txt", "data/notes.aB3xY9"};
  for (const QString& name : leftovers + others) {
    QDir().mkpath(QFileInfo(home.filePath(name)).path());
    QFile planted(home.filePath(name));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly)) << name.toStdString();
  }
  GuideProcess guide(home.path());
  ASSERT_FALSE(guide.waitForLine("Device ID: ").isEmpty()) << guide.output().toStdString();
  for (const QString& name : leftovers) {
    EXPECT_FALSE(QFile::exists(home.filePath(name))) << name.toStdString();
    EXPECT_TRUE(guide.output().contains("Removed " + QFileInfo(name).fileName() + ", left half-written"))
        << guide.output().toStdString();
  }
  for (const QString& name : others) EXPECT_TRUE(QFile::exists(home.filePath(name))) << name.toStdString();
  ASSERT_TRUE(guide.terminate()) << guide.output().toStdString();
}

// The device and user ids sign the device in: no other account on the machine may read them, in a fresh home or in
// one an older guide left readable to all.
TEST(GuideProcessTest, TheHomesFoldersAndSignInFilesAreTheirOwnersAlone) {
  TemporaryHome home;
  const auto modeOf = [](const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
  };
  const QStringList folders{"", "settings", "objects", "groups", "data", "temp"};
  const auto signInFiles = [&home] {
    QStringList files{home.filePath("defaults.ini")};
    for (const QString& name : QDir(home.filePath("settings")).entryList(QDir::Files))
      files.append(home.filePath("settings/" + name));
    return files;
  };
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "older home" : "fresh home");
    if (older) {
      for (const QString& folder : folders) ::chmod(QFile::encodeName(home.filePath(folder)).constData(), 0755);
      for (const QString& file : signInFiles()) ::chmod(QFile::encodeName(file).constData(), 0644);
    }
    GuideProcess guide(home.path());
    ASSERT_FALSE(guide.waitForLine("Device ID: ").isEmpty()) << guide.output().toStdString();
    ASSERT_TRUE(guide.terminate()) << guide.output().toStdString();

    for (const QString& folder : folders) EXPECT_EQ(modeOf(home.filePath(folder)), 0700u) << folder.toStdString();
    ASSERT_TRUE(signInFiles().contains(home.filePath("settings/UserData.json")));
    for (const QString& file : signInFiles()) EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
  }
}

TEST(GuideProcessTest, SigtermSavesBeforeEndingAndKeepsTheLocalObjects) {
  TemporaryHome home;
  SharedInstance<FileSystemManager>::reset();
  const auto sketch = ObjectLocalData::create();
  sketch->setTagValue(QStringLiteral("Comment"), QStringLiteral("edited before the quit"));
  ASSERT_TRUE(sketch->saveToFile());
  const QDir directory(home.path());
  const QStringList writtenBySave{"temp/ServerGroups.json", "settings/UserData.json"};
  for (const QString& file : writtenBySave) ASSERT_FALSE(directory.exists(file)) << file.toStdString();

  GuideProcess guide(home.path());
  ASSERT_FALSE(guide.waitForLine("Device ID: ").isEmpty()) << guide.output().toStdString();
  ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();

  EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit);
  for (const QString& file : writtenBySave) EXPECT_TRUE(directory.exists(file)) << file.toStdString();
  const auto reloaded = ObjectLocalData::create();
  ASSERT_TRUE(reloaded->loadFromFile(sketch->objectId()));
  EXPECT_EQ(reloaded->tagValue(QStringLiteral("Comment")), QStringLiteral("edited before the quit"));
  SharedInstance<FileSystemManager>::reset();
}

// A closed terminal sends SIGHUP, and a logout SIGTERM and at once SIGHUP: either way the guide saves, once, and ends
// as on a quit.
TEST(GuideProcessTest, SighupAloneOrRightAfterSigtermSavesOnceAndEndsTheGuide) {
  const std::vector<std::pair<const char*, std::vector<int>>> endings{{"terminal closed", {SIGHUP}},
                                                                       {"logout", {SIGTERM, SIGHUP}}};
  for (const auto& [ending, sent] : endings) {
    SCOPED_TRACE(ending);
    TemporaryHome home;
    GuideProcess guide(home.path());
    ASSERT_FALSE(guide.waitForLine("Device ID: ").isEmpty()) << guide.output().toStdString();
    ASSERT_TRUE(guide.endWith(sent)) << "no end after the signals:\n" << guide.output().toStdString();

    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit) << guide.output().toStdString();
    EXPECT_EQ(guide.exitCode(), 0);
    EXPECT_EQ(guide.output().split('\n').count("App terminated"), 1) << guide.output().toStdString();
    for (const QString file : {"temp/ServerGroups.json", "settings/UserData.json"})
      EXPECT_TRUE(QDir(home.path()).exists(file)) << file.toStdString();
  }
}

// Started to outlive its terminal (nohup ignores SIGHUP for it), the guide keeps SIGHUP ignored: closing that terminal
// does not end it. SIGTERM still does, with its save.
TEST(GuideProcessTest, AGuideStartedToOutliveItsTerminalKeepsSighupIgnored) {
  TemporaryHome home;
  const auto previous = ::signal(SIGHUP, SIG_IGN);
  GuideProcess guide(home.path());
  ::signal(SIGHUP, previous);
  ASSERT_FALSE(guide.waitForLine("Device ID: ").isEmpty()) << guide.output().toStdString();

  // The kernel's account of the running process: which signals it ignores and which it catches.
  const auto signalMask = [&guide](const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(guide.processId()));
    if (!status.open(QIODevice::ReadOnly)) return quint64{0};
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return quint64{0};
  };
  const quint64 sighup = quint64{1} << (SIGHUP - 1);
  EXPECT_TRUE(signalMask("SigIgn") & sighup);
  EXPECT_FALSE(signalMask("SigCgt") & sighup);
  EXPECT_TRUE(signalMask("SigCgt") & (quint64{1} << (SIGTERM - 1)));

  ASSERT_TRUE(guide.endWith({SIGTERM})) << guide.output().toStdString();
  EXPECT_EQ(guide.exitCode(), 0);
  EXPECT_EQ(guide.output().split('\n').count("App terminated"), 1) << guide.output().toStdString();
}

// A second start on the home a guide runs on (a second click on the launcher) brings that guide to the front and ends;
// while that guide cannot answer (stopped here), the second start is refused with a word why. Either way only the first
// guide writes the home's files: the group cache stays as it saved it.
TEST(GuideProcessTest, ASecondStartOnTheSameHomeHandsOverToTheRunningGuideOrIsRefused) {
  TemporaryHome home;
  const auto museum = UserGroupServerData::initWithGroupId("MUSEUM");
  museum->isGroupConfirmed = true;
  QJsonObject group;
  museum->encode(group, CodingContext::file());
  ASSERT_TRUE(QDir().mkpath(home.filePath("temp")));
  ASSERT_TRUE(FileStore::writeAtomically(home.filePath("temp/ServerGroups.json"),
                                         QJsonDocument(QJsonObject{{"MUSEUM", group}}).toJson()));
  GuideProcess first(home.path());
  ASSERT_FALSE(first.waitForLine("Device ID: ").isEmpty()) << first.output().toStdString();
  const QString broughtToFront = QStringLiteral("Another start on this home: the guide comes to the front");

  struct Case {
    const char* name;
    bool firstAnswers;
    int exitCode;
    QString line;
  };
  for (const Case& c : {Case{"the first guide answers", true, 0, "The guide already runs on the home "},
                        Case{"the first guide is stopped", false, 1, "Another guide runs on the home "}}) {
    SCOPED_TRACE(c.name);
    if (!c.firstAnswers) ::kill(pid_t(first.processId()), SIGSTOP);
    GuideProcess second(home.path());
    const bool ended = second.waitForEnd(std::chrono::seconds(40));
    if (!c.firstAnswers) ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(ended) << "a second guide runs on the home:\n" << second.output().toStdString();
    EXPECT_EQ(second.exitCode(), c.exitCode) << second.output().toStdString();
    EXPECT_FALSE(second.waitForLine(c.line, std::chrono::seconds(0)).isEmpty()) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains("Device ID: ")) << "the second start went no further";
    EXPECT_TRUE(first.isRunning());
    if (c.firstAnswers) {
      EXPECT_FALSE(first.waitForLine(broughtToFront, std::chrono::seconds(10)).isEmpty())
          << first.output().toStdString();
    }
  }
  ASSERT_TRUE(first.terminate()) << "no exit after SIGTERM:\n" << first.output().toStdString();
  EXPECT_EQ((cachedGroups(home.path())), (std::map<QString, bool>{{"MUSEUM", true}}));
}

// The server world holds "OBJ-S" from its file; the user made it a favourite, and was shown it twice and liked it.
TEST(GuideProcessTest, UsageCountsLikesAndFavouritesSurviveARestartAndReachTheServer) {
  TemporaryHome home;
  const QString usageFile = home.filePath("temp/UserExperience.json");
  for (const char* directory : {"temp", "objects"}) ASSERT_TRUE(QDir().mkpath(home.filePath(directory)));
  ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("world/objects/OBJ-S.server.json")),
                          home.filePath("objects/OBJ-S.server.json")));
  ASSERT_TRUE(FileStore::writeAtomically(
      usageFile, R"({"userExperienceData":{"object:OBJ-S":{"callCounter":2,"userFeedback":true}}})"));
  {
    DefaultsStore defaults(home.filePath("defaults.ini"));
    defaults.setValue("FavouriteOnIds", QStringList{"OBJ-S"});
    defaults.synchronize();
  }
  const auto usage = [&usageFile] {
    return QJsonDocument::fromJson(FileStore::read(usageFile).value_or(QByteArray()))
        .object()
        .value("userExperienceData")
        .toObject();
  };
  // Those of the visitor, as nobody is signed in; the list the test wrote is the form an earlier version kept.
  const auto pendingFavourites = [&home] {
    const auto byUser = DefaultsStore(home.filePath("defaults.ini")).stringListMapValue("FavouriteOnIds");
    return byUser ? byUser->value(QString()) : QStringList();
  };
  const auto favourites = [&home] {
    const auto user = FileStore::read(home.filePath("settings/UserData.json")).value_or(QByteArray());
    return QJsonDocument::fromJson(user).object().value("favouriteObjects").toArray();
  };

  // The first run has no server, so nothing can be reported.
  {
    GuideProcess guide(home.path());
    ASSERT_FALSE(guide.waitForLine("Device ID: ").isEmpty()) << guide.output().toStdString();
    ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
  }
  EXPECT_EQ(usage(), (QJsonObject{{"object:OBJ-S", QJsonObject{{"callCounter", 2}, {"userFeedback", true}}}}));
  EXPECT_EQ(pendingFavourites(), QStringList{"OBJ-S"});

  ContentServerProcess server({"--ping-interval-ms", "50"});
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  {
    GuideProcess guide(home.path());
    EXPECT_FALSE(guide.waitForLine("Got response for set favourites: Ok").isEmpty()) << guide.output().toStdString();
    EXPECT_FALSE(guide.waitForLine("Got response for set experiance: Ok").isEmpty()) << guide.output().toStdString();
    ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
  }
  pointServersAtClosedPort();
  for (const QString report : {R"(Payload of setFavourites: {"OBJ-S":true})",
                               R"(Payload of setExperience: {"object:OBJ-S":{"counter":2,"like":true}})"}) {
    EXPECT_TRUE(waitUntil([&] { return server.errorOutput().contains(report); })) << report.toStdString();
  }
  EXPECT_TRUE(usage().isEmpty());
  EXPECT_TRUE(pendingFavourites().isEmpty());
  EXPECT_EQ(favourites(), QJsonArray{"OBJ-S"});
}

// An empty home fills itself from the stand-in's demo content: the root object is focused on approval, its
// sub-objects follow through their list, and every object's pictures and texts come into "data". The guide runs
// as the run command runs it without a camera, with the demo tour's frames and sensor script, and SIGTERM ends it
// with every file whole.
TEST(GuideProcessTest, AFreshHomeFillsItselfWithTheDemoContent) {
  TemporaryHome home;
  ContentServerProcess server;
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  const QString spoken = home.filePath("spoken.wav");
  const std::vector<std::pair<const char*, QString>> tour{
      {"GUIDE_CAMERA_SOURCE", sourcePath(QStringLiteral("demo/tour/frames"))},
      {"GUIDE_SENSOR_SCRIPT", sourcePath(QStringLiteral("demo/tour/sensors.jsonl"))},
      {"GUIDE_AUDIO_OUTPUT_FILE", spoken}};
  for (const auto& [name, value] : tour) qputenv(name, value.toUtf8());
  // The demo speaks English and German; a visitor reading both gets every text.
  const std::optional<QByteArray> previousLanguage =
      qEnvironmentVariableIsSet("LANGUAGE") ? std::optional(qgetenv("LANGUAGE")) : std::nullopt;
  qputenv("LANGUAGE", "en:de");
  const QDir demo(sourcePath(QStringLiteral("demo")));
  const QStringList files = QDir(demo.filePath("data")).entryList(QDir::Files);
  QStringList objectIds;
  for (const auto& name : QDir(demo.filePath("objects")).entryList({"*.json"}, QDir::Files)) objectIds.append(name.chopped(5));
  ASSERT_FALSE(files.isEmpty());
  ASSERT_FALSE(objectIds.isEmpty());
  const auto missing = [&] {
    QStringList absent;
    for (const auto& name : files) {
      if (!QFile::exists(home.filePath("data/" + name))) absent.append(name);
    }
    return absent;
  };
  {
    GuideProcess guide(home.path());
    EXPECT_TRUE(waitUntil([&] { return missing().isEmpty(); }, std::chrono::seconds(30)))
        << missing().join(", ").toStdString() << "\n"
        << guide.output().toStdString();
    // Nothing of the demo is refused, damaged or misread on the way; the only complaints of a first start
    // are the files an empty home has nothing to restore from.
    static const QRegularExpression complaint(QStringLiteral("wrong|refused|damaged|could not|cannot|fail|error"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList complaints;
    for (const QString& line : guide.output().split('\n')) {
      if (line.contains(complaint) && !line.startsWith(QStringLiteral("Error: Could not restore")) &&
          !line.startsWith(QStringLiteral("PulseAudioService")))
        complaints.append(line);
    }
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join('\n').toStdString();
    ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(guide.exitCode(), 0);
    EXPECT_TRUE(guide.output().split('\n').contains("App terminated")) << guide.output().toStdString();
  }
  for (const auto& [name, value] : tour) qunsetenv(name);
  pointServersAtClosedPort();
  // The sound file stays readable: its header counts every byte that follows it.
  const QByteArray wav = FileStore::read(spoken).value_or(QByteArray());
  ASSERT_GE(wav.size(), 44);
  EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));
  EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
  if (previousLanguage) {
    qputenv("LANGUAGE", *previousLanguage);
  } else {
    qunsetenv("LANGUAGE");
  }
  for (const auto& objectId : objectIds) {
    EXPECT_TRUE(QFile::exists(home.filePath("objects/" + objectId + ".server.json"))) << objectId.toStdString();
  }
  for (const auto& name : files) {
    EXPECT_EQ(FileStore::read(home.filePath("data/" + name)), FileStore::read(demo.filePath("data/" + name)))
        << name.toStdString();
  }
}

// A crash, an out-of-memory kill or a flat battery some seconds after the museum came costs none of it: offline, the
// next start finds every object, the group the visitor turned on and the accepted terms, and opens on the museum
// without asking anything again.
TEST(GuideProcessTest, AKillSecondsAfterTheDemoContentCameLeavesItAllForAnOfflineStart) {
  TemporaryHome home;
  QStringList objectFiles;
  for (const auto& objectId : demoObjectIds()) objectFiles.append(objectId + ".server.json");
  const QStringList dataFiles = QDir(sourcePath("demo/data")).entryList(QDir::Files);
  // The group of the City Museum guide, which the first start asks to turn on.
  const QString museumGroupId = QStringLiteral("59FDFD3A-4651-53CF-B96A-2829E23B0D2D");
  // The museum, and each piece the visitor was shown: the home opens again on one of them.
  QStringList shown{"City Museum"};
  {
    ContentServerProcess server;
    ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
    // A visitor who reads English and German gets every text.
    GuideProcess guide(home.path(), demoWalk(server.port(), home.filePath("spoken.wav"), {{"LANGUAGE", "en:de"}}));
    ASSERT_TRUE(waitUntil(
        [&] {
          return guide.output().count("Demo walk: answered") >= 2 &&
                 missingFiles(home.filePath("data"), dataFiles).isEmpty();
        },
        std::chrono::minutes(3)))
        << missingFiles(home.filePath("data"), dataFiles).join(", ").toStdString() << "\n"
        << guide.output().toStdString();
    // The automatic save writes within its longest wait after a change, later where a busy machine holds its
    // writer back: the kill comes once the files are there, however long that took.
    waitUntil(
        [&] {
          return missingFiles(home.filePath("objects"), objectFiles).isEmpty() &&
                 cachedGroups(home.path())[museumGroupId] &&
                 FileStore::read(home.filePath("defaults.ini")).value_or(QByteArray()).contains("ConfirmedLicenseVersion");
        },
        AutoSave::longestWait + answerLimit);
    guide.kill();
    for (const QString& line : guide.output().split('\n')) {
      if (line.startsWith("Demo walk: object presented: ")) shown.append(line.mid(29));
    }
  }

  EXPECT_TRUE(missingFiles(home.filePath("objects"), objectFiles).isEmpty())
      << missingFiles(home.filePath("objects"), objectFiles).join(", ").toStdString();
  EXPECT_TRUE(cachedGroups(home.path())[museumGroupId]) << "the museum's content is on";
  EXPECT_TRUE(DefaultsStore(home.filePath("defaults.ini")).stringValue("ConfirmedLicenseVersion").has_value());

  GuideProcess offline(home.path(), demoWalk(closedLoopbackPort(), home.filePath("offline.wav")));
  const QString opened = offline.waitForLine("Demo walk: the home shows ", std::chrono::minutes(2));
  EXPECT_TRUE(shown.contains(opened.mid(26))) << opened.toStdString() << "\n" << offline.output().toStdString();
  EXPECT_FALSE(offline.output().contains("Demo walk: answered")) << offline.output().toStdString();
  ASSERT_TRUE(offline.terminate()) << "no exit after SIGTERM:\n" << offline.output().toStdString();
}

// Without a display the run command asks for the built-in visitor: it answers the first start, walks the tour
// with the scan button, and every piece of the tour is presented and heard in the WAV file, the lantern's code
// after a press on play, and the orchard's text followed by the text that follows it, started by the guide. The
// log tells the walk, and place names come from the stand-in, not from the internet.
TEST(GuideProcessTest, TheBuiltInVisitorWalksTheTourAndTheGuideSpeaksItIntoTheWavFile) {
  TemporaryHome home;
  ContentServerProcess server;
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  const QString spoken = home.filePath("spoken.wav");
  GuideProcess guide(home.path(),
                     demoWalk(server.port(), spoken,
                              {{"GUIDE_GEOCODER_URL", QString("http://127.0.0.1:%1/reverse").arg(server.port())},
                               {"GUIDE_CAMERA_FRAME_RATE", QString::number(tourFrameRate)}}));
  EXPECT_FALSE(guide.waitForLine("Demo walk: the tour is walked", std::chrono::minutes(8)).isEmpty())
      << guide.output().toStdString();
  const QStringList lines = guide.output().split('\n');
  QStringList missing;
  for (const QString piece :
       {"Harbour at Dusk", "Orchard in Spring", "Night Watchman's Lantern", "Roman Mosaic Floor"}) {
    for (const QString& step : {"object recognised: " + piece, "object presented: " + piece,
                                "speaking: " + piece + ", text \"" + piece + "\""}) {
      if (!lines.contains("Demo walk: " + step)) missing.append(step);
    }
  }
  if (!lines.contains("Demo walk: play pressed")) missing.append("play pressed");
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString() << "\n" << guide.output().toStdString();
  // The follow-up starts after the orchard's own text with no press in between, and the walk scans on only after it.
  const QStringList orchard{"Demo walk: speaking: Orchard in Spring, text \"Orchard in Spring\"",
                            "Demo walk: speaking: Orchard in Spring, text \"The orchard today\"",
                            "Demo walk: finished speaking: Orchard in Spring", "Demo walk: Scan pressed"};
  const QStringList walk = lines.filter("Demo walk: ");
  const qsizetype orchardAt = walk.indexOf(orchard.first());
  EXPECT_EQ(walk.mid(orchardAt, orchard.size()), orchard) << guide.output().toStdString();
  EXPECT_GT(audibleWavSeconds(spoken), 10.0);
  EXPECT_FALSE(guide.output().contains("Reverse geocoding failed")) << guide.output().toStdString();
  ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
  EXPECT_EQ(guide.exitCode(), 0);
}

// SIGTERM may come at any moment of a scan: while the scan screen slides in after the press, or while it slides out
// as the scan ends, the screens then held only by the slide. The built-in visitor scans, and each time the guide
// ends cleanly, over and over.
TEST(GuideProcessTest, SigtermWhileTheScanScreenComesOrGoesEndsTheGuideCleanly) {
  TemporaryHome home;
  ContentServerProcess server;
  ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
  const auto walk = demoWalk(server.port(), home.filePath("spoken.wav"));
  for (int round = 0; round < 3; ++round) {
    for (const char* moment : {"Demo walk: Scan pressed", "Camera stopped"}) {
      SCOPED_TRACE(QString("round %1, at \"%2\"").arg(round).arg(moment).toStdString());
      GuideProcess guide(home.path(), walk);
      ASSERT_FALSE(guide.waitForLine(moment, std::chrono::minutes(2)).isEmpty()) << guide.output().toStdString();
      ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
      EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit) << guide.output().toStdString();
      EXPECT_EQ(guide.exitCode(), 0);
      EXPECT_TRUE(guide.output().split('\n').contains("App terminated")) << guide.output().toStdString();
    }
  }
}

// A voice or a recording makes its sound on a worker while it plays, never more than a moment ahead, so the worker
// waits for the listener most of the time. SIGTERM while the guide speaks a text of 4,000 words, while that voice is
// paused (the visitor took the phone from the ear) and while it plays a recording of three minutes: each time the
// guide ends at once, not after its workers were given up on.
TEST(GuideProcessTest, SigtermWhileTheGuideSpeaksIsPausedOrPlaysALongRecordingEndsItAtOnce) {
  QTemporaryDir folder;
  const QString texts = folder.filePath("texts");
  const QString recordings = folder.filePath("recordings");
  ASSERT_TRUE(copyDemoContent(texts) && copyDemoContent(recordings));
  ASSERT_TRUE(makeTextsLong(texts));
  // The museum holds every piece: without a headset, a piece speaks only while the phone is at the ear.
  ASSERT_TRUE(editObjects(texts, [](QJsonObject& object) {
    if (object.contains("tags") && !object.value("tags").toObject().contains("ParentObjectId")) {
      QJsonObject tags = object.value("tags").toObject();
      tags.insert("RequireHeadset", "true");
      object.insert("tags", tags);
    }
  }));
  ASSERT_TRUE(giveTextsALongRecording(recordings));
  ContentServerProcess textServer({"--content", texts});
  ContentServerProcess recordingServer({"--content", recordings});
  ASSERT_TRUE(textServer.isListening()) << textServer.errorOutput().toStdString();
  ASSERT_TRUE(recordingServer.isListening()) << recordingServer.errorOutput().toStdString();
  // With a headset the pieces speak as soon as they are shown.
  const auto walk = [&folder](const ContentServerProcess& server) {
    return demoWalk(server.port(), folder.filePath("walk.wav"), {{"GUIDE_AUDIO_ROUTE", "headset"}});
  };
  // The guide's end says when it gave up on its workers; how long an end takes a busy machine is no measure of it.
  const auto endsAtOnce = [&](GuideProcess& guide) {
    ASSERT_TRUE(guide.terminate()) << "no exit after SIGTERM:\n" << guide.output().toStdString();
    EXPECT_FALSE(guide.output().contains("Background work still running")) << guide.output().toStdString();
    EXPECT_EQ(guide.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(guide.exitCode(), 0);
    EXPECT_TRUE(guide.output().split('\n').contains("App terminated")) << guide.output().toStdString();
  };

  const QString home = folder.filePath("home");
  {
    SCOPED_TRACE("speaking");
    GuideProcess guide(home, walk(textServer));
    ASSERT_FALSE(guide.waitForLine("Demo walk: speaking: ", std::chrono::minutes(2)).isEmpty())
        << guide.output().toStdString();
    endsAtOnce(guide);
  }
  {
    // The home opens on the piece just heard; held to the ear it speaks, taken away it pauses.
    SCOPED_TRACE("paused");
    const QString script = folder.filePath("ear.jsonl");
    QByteArray lines;
    for (int cycle = 0; cycle < 20; ++cycle) {
      lines += QString(R"({"t": %1, "proximity": true})" "\n" R"({"t": %2, "proximity": false})" "\n")
                   .arg(4 + 30 * cycle)
                   .arg(9 + 30 * cycle)
                   .toUtf8();
    }
    ASSERT_TRUE(FileStore::writeAtomically(script, lines));
    const QString spoken = folder.filePath("ear.wav");
    GuideProcess guide(home, {{"GUIDE_SOCKET_PORT", QString::number(textServer.port())},
                              {"GUIDE_GEOCODER_URL", ""},
                              {"GUIDE_CAMERA_SOURCE", "none"},
                              {"GUIDE_SENSOR_SCRIPT", script},
                              {"GUIDE_AUDIO_OUTPUT_FILE", spoken},
                              {"GUIDE_AUDIO_ROUTE", "speaker"},
                              {"LANGUAGE", "en"}});
    ASSERT_TRUE(waitForSpeechThenPause(spoken, std::chrono::minutes(2))) << guide.output().toStdString();
    endsAtOnce(guide);
  }
  {
    SCOPED_TRACE("playing a recording");
    GuideProcess guide(folder.filePath("recording-home"), walk(recordingServer));
    ASSERT_FALSE(guide.waitForLine("Demo walk: speaking: ", std::chrono::minutes(2)).isEmpty())
        << guide.output().toStdString();
    ASSERT_TRUE(guide.output().contains("playingFrom: ")) << guide.output().toStdString();
    endsAtOnce(guide);
  }
}

}  // namespace guide_process_test
