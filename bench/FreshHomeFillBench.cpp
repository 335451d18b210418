// How fast a fresh home fills itself from a content server holding 1,000 objects, each with a picture, a
// recording and a text, over loopback: objects per second from the connection to the last file, and the
// process's peak memory.
#include "core/FileSystemManager.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include "OffscreenBenchmarks.h"
#include "ServedContent.h"
#include "StandIn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

const QString groupId = QStringLiteral("BENCH-GROUP");

// Pads the index to four digits, so 7 gives "OBJ-0007". writeObject cuts off the four characters
// of "OBJ-" to name the object's files, so a prefix of another length needs its mid(4) changed
// too.
QString objectId(int index) { return QStringLiteral("OBJ-%1").arg(index, 4, 10, QLatin1Char('0')); }

using ServedContent::demoFile;
using ServedContent::writeFile;
using ServedContent::writeJson;

// Object 0 is the root that the link focuses on approval; all others are its sub-objects.
void writeObject(const QDir& content, int index) {
  const QString id = objectId(index);
  const QString suffix = id.mid(4);
  QJsonObject tags{{"Description", "Exhibit " + suffix}, {"UserGroupId", groupId}, {"AvatarMediaId", "PIC"}};
  if (index > 0) tags.insert("ParentObjectId", objectId(0));
  // Two media entries name three files, since the recording's entry also carries its text. The
  // fileIds must match the beginnings of the file names written to data below: object 7 has
  // PIC-0007, REC-0007 and TXT-0007.
  const QJsonObject media{
      {"SPEAK", QJsonObject{{"mediaId", "SPEAK"},
                            {"fileId", "REC-" + suffix},
                            {"textFileId", "TXT-" + suffix},
                            {"creationTime", QJsonValue()},
                            {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}}},
      {"PIC", QJsonObject{{"mediaId", "PIC"},
                          {"fileId", "PIC-" + suffix},
                          {"creationTime", QJsonValue()},
                          {"tags", QJsonObject{{"MediaType", "avatar"}}}}}};
  const QJsonObject object{{"objectId", id},         {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                           {"tags", tags},           {"activators", QJsonObject()},  {"mediaEntries", media}};
  writeJson(content.filePath("objects/" + id + ".json"), {{"revision", 1}, {"object", object}});
  // Static, so that the demo files are read once and not again for each of the thousand objects.
  static const QByteArray picture = demoFile("1A9A6BE6-13B7-591C-82EA-52A7534B1CE1.avatarImage.jpg");
  static const QByteArray recording = demoFile("F5DCD599-1329-5052-A007-12F3B74067C4.m4a");
  writeFile(content.filePath("data/PIC-" + suffix + ".avatarImage.jpg"), picture);
  writeFile(content.filePath("data/REC-" + suffix + ".m4a"), recording);
  writeFile(content.filePath("data/TXT-" + suffix + ".txt"), "The spoken text of exhibit " + suffix.toUtf8());
}

void writeContent(const QDir& content, int objects) {
  for (const char* folder : {"objects", "groups", "data"}) content.mkpath(folder);
  writeJson(content.filePath("content.json"),
            {{"version", "1.0"}, {"tags", QJsonObject{{"LicenseVersion", "1.0"}, {"RootObjectId", objectId(0)}}}});
  // The file is named after the group that each object carries in its UserGroupId tag.
  writeJson(content.filePath("groups/" + groupId + ".json"),
            {{"description", "Benchmark museum"}, {"comment", ""}, {"publicAccess", true}, {"tags", QJsonObject()}});
  for (int index = 0; index < objects; ++index) writeObject(content, index);
}

double peakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB. It is the highest value since the
  // process began and never falls, so writing the content counts towards it as well.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The content is written and its server started once, outside the measured time; each iteration
// then fills an empty home of its own.
void fillFreshHome(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  QTemporaryDir content;
  writeContent(QDir(content.path()), objects);
  const StandIn server(content.path());
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  // A picture, a recording and a text for each object: 1,000 objects make 3,000 files. A change to
  // the files in writeObject must change this factor, or the wait below ends early or runs into
  // its deadline.
  const int expectedFiles = 3 * objects;

  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    // Drops the shared instances of earlier work, so that those asked for below are built after
    // GUIDE_HOME names the new home.
    SharedInstances::resetAll();
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    SettingsManager::shared()->setLanguages({{"en", "en"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    const QDir data(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data));
    QDeadlineTimer deadline(600000);
    const auto start = std::chrono::steady_clock::now();
    // The first request since the reset builds the manager, and this alone sets the fill going;
    // hence the clock starts just before it.
    ServerCommunicationManager::shared();
    // The fill advances as this thread's events run, at most 50 ms of them between two counts of
    // the files. Listing the directory is part of the measured time.
    while (data.entryList(QDir::Files).size() < expectedFiles && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    if (deadline.hasExpired()) state.SkipWithError("The home did not fill within ten minutes");
    state.counters["objects_per_second"] = objects / elapsed.count();
    // The instances go while the home still exists; its directory is removed at the end of this
    // iteration's scope.
    SharedInstances::resetAll();
  }
  state.counters["peak_memory_MiB"] = peakMemoryMiB();
}
// With manual time only the span passed to SetIterationTime counts, which leaves out preparing the
// home.
BENCHMARK(fillFreshHome)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
