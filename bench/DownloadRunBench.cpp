// The main thread's time for one run of the download scheduler, once a second, while the visitor stands in a city
// whose objects the device holds with their files: a quarter of them with a trained picture, a fifth with a recording,
// every one with a text, a tenth visited (a local copy). The lists of the museum the visitor is in and of the places
// near have been answered; nothing is left to fetch. Also a run right after new revisions of some objects came, a run
// while the city downloads (an object and its files arriving between two runs), a list run in that city, and the server
// requests of a list run with eleven lists.
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/RegisteredDelegate.h"
#include "platform/app/SharedInstance.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "server/FakeSurroundings.h"
#include "server/ObjectListSelection.h"
#include "server/PictureAcquisitionJson.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"

#include "OffscreenBenchmarks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr double cityLatitude = 48.2;
constexpr double cityLongitude = 11.6;

void touch(const std::optional<QString>& path) {
  QDir().mkpath(QFileInfo(*path).path());
  QFile file(*path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("Cannot write %s", qPrintable(*path));
  file.write("x");
}

QString cityObjectId(int index) { return QStringLiteral("OBJ-%1").arg(index, 5, 10, QLatin1Char('0')); }

// Object i of the city, spread over about 3 km; the first thousand are the museum's rooms.
QJsonObject cityObject(int index, const QJsonObject& acquisition) {
  const QString id = cityObjectId(index);
  QJsonObject tags{{"Description", QStringLiteral("Sight %1").arg(index)},
                   {"UserGroupId", "CITY"},
                   {"ObjectCoords", LocationArea{cityLatitude + (index % 100) * 0.0003,
                                                 cityLongitude + (index / 100 % 100) * 0.0004, 10}
                                        .tagText()}};
  if (index < 1000) tags.insert("ParentObjectId", "MUSEUM");
  QJsonObject entry{{"mediaId", "M-" + id},
                    {"textFileId", "TXT-" + id},
                    {"creationTime", QJsonValue()},
                    {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}};
  if (index % 5 == 0) entry.insert("fileId", "REC-" + id);
  QJsonObject activators;
  if (index % 4 == 0) {
    activators.insert("ACT-" + id, QJsonObject{{"activatorId", "ACT-" + id}, {"acquisitionData", acquisition},
                                               {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
                                               {"tags", QJsonObject{{"ActivatorType", "sight"}}}});
  }
  return {{"objectId", id},     {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
          {"tags", tags},       {"activators", activators},     {"mediaEntries", QJsonObject{{"M-" + id, entry}}}};
}

void holdFiles(const ObjectData& object) {
  for (const auto& [mediaId, entry] : object.mediaContainer()->mediaEntryTable()) {
    touch(MediaEntryData::textFileURL(entry->textFileId()));
    if (!entry->fileId().isEmpty()) touch(MediaEntryData::recordingFileURL(entry->fileId()));
  }
  for (const auto& [activatorId, activator] : object.activators()) touch(ActivatorData::sightImageURL(activatorId));
}

void holdCity(int count) {
  const auto acquisition = pictureAcquisitionJson(cityLatitude, cityLongitude);
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("CITY"));
  for (int index = 0; index < count; ++index) {
    const auto object = ObjectServerData::create();
    object->decode(cityObject(index, acquisition), CodingContext::serverMessage());
    object->setServerRevision(1);
    WorldServerData::shared()->addObject(object);
    holdFiles(*object);
    if (index % 10 == 0) WorldLocalData::shared()->findOrCreateLocalObject(object->objectId());
  }
  const auto museum = ObjectServerData::create();
  museum->decode(QJsonObject{{"objectId", "MUSEUM"},
                             {"creationTime", QJsonValue()},
                             {"rank", QJsonValue()},
                             {"tags", QJsonObject{{"Description", "Museum"}, {"UserGroupId", "CITY"}}},
                             {"activators", QJsonObject()},
                             {"mediaEntries", QJsonObject()}},
                 CodingContext::serverMessage());
  WorldServerData::shared()->addObject(museum);
}

void drain() {
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// The server's answers to the lists: the museum's first thousand rooms, and what lies within 100 m.
void answerLists(FakeDataRequest& request, int count) {
  for (int index = 0; index < std::min(count, 1000); ++index)
    request.lists["Subobjects of Actives"][cityObjectId(index)] = {1, nullptr, 0.5};
  for (int index : {0, 1, 100, 101}) request.lists["Near Area"][cityObjectId(index)] = {1, nullptr, 0.5};
}

// The city held, the visitor in the museum and by its first rooms, the lists run and answered.
struct StandingInTheCity {
  explicit StandingInTheCity(int count) {
    qputenv("GUIDE_HOME", home.path().toUtf8());
    // Visited objects would look their place names up.
    qputenv("GUIDE_GEOCODER_URL", "");
    SettingsManager::shared()->setLanguages({{"en", "en"}, {"de", "de"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    holdCity(count);
    answerLists(*request, count);
    surroundings->standAt(cityLatitude, cityLongitude);
    RegisteredDelegate<PhysicalObjectsDelegate>::set(surroundings);
    SharedInstance<DownloadsManager>::replace(downloads);
    downloads->setPriorityObject("Active spot", "MUSEUM", DownloadsManager::DownloadMode::objectRecursive, nullptr, 1);
    drain();
    downloads->tick();
  }
  ~StandingInTheCity() {
    RegisteredDelegate<PhysicalObjectsDelegate>::set(sensing);
    SharedInstances::resetAll();
  }

  QTemporaryDir home;
  std::shared_ptr<FakeDataRequest> request = std::make_shared<FakeDataRequest>();
  std::shared_ptr<FakeSurroundings> surroundings = std::make_shared<FakeSurroundings>();
  const std::shared_ptr<PhysicalObjectsDelegate> sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get();
  // Made after the answers it is given.
  const std::shared_ptr<DownloadsManager> downloads = DownloadsManager::create(request, [] { return true; });
};

// A revision of the object stored as a download stores it: the server copy replaced, a visited object's local copy
// following it. (The answer's own path would start the server link, which has no server here.)
void receive(int index, qint64 revision, const QJsonObject& acquisition) {
  const auto object = ObjectServerData::create();
  object->decode(cityObject(index, acquisition), CodingContext::serverMessage());
  object->setServerRevision(revision);
  WorldServerData::shared()->addObject(object);
  const auto local = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(object->objectId()));
  if (!local) return;
  local->setMaster(object);
  local->performChanges(false, true, [&] { local->dropSyncedValues(ChangeScope::all, object); });
}

void schedulerRun(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  StandingInTheCity city(count);
  for (auto _ : state) city.downloads->tick();
  state.counters["held objects"] = count;
  state.counters["queued"] = static_cast<double>(city.downloads->toDownloadQueue().count());
}
BENCHMARK(schedulerRun)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The run after new revisions of that many held objects were stored as a download stores them (every tenth of them
// visited), spread over the city.
void runAfterNewRevisions(benchmark::State& state) {
  constexpr int count = 10000;
  const int changed = static_cast<int>(state.range(0));
  StandingInTheCity city(count);
  const auto acquisition = pictureAcquisitionJson(cityLatitude, cityLongitude);
  qint64 revision = 1;
  int next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++revision;
    for (int index = 0; index < changed; ++index) {
      receive(next, revision, acquisition);
      next = (next + 97) % count;
    }
    state.ResumeTiming();
    city.downloads->tick();
  }
  state.counters["changed objects"] = changed;
  state.counters["queued"] = static_cast<double>(city.downloads->toDownloadQueue().count());
}
BENCHMARK(runAfterNewRevisions)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// The requests a run started come back with their files, as the server sends them.
void answerFileRequests(FakeDataRequest& request) {
  for (auto& call : std::exchange(request.calls, {})) {
    if (call.event == "getTextData") touch(MediaEntryData::textFileURL(call.id));
    if (call.event == "getMediaData") touch(MediaEntryData::recordingFileURL(call.id));
    if (call.event == "getSightImage") touch(ActivatorData::sightImageURL(call.id));
    call.complete(DataRequestStatus::success);
  }
  drain();
}

// While the city downloads, an object arrives between two runs ("Sight 10000" and on, which sort before "Sight 1001",
// so that nearly all the held objects come after it), and the files the last run asked for come.
void runWhileDownloading(benchmark::State& state) {
  constexpr int count = 10000;
  StandingInTheCity city(count);
  const auto acquisition = pictureAcquisitionJson(cityLatitude, cityLongitude);
  int next = count;
  for (auto _ : state) {
    state.PauseTiming();
    answerFileRequests(*city.request);
    receive(next++, 1, acquisition);
    state.ResumeTiming();
    city.downloads->tick();
  }
  state.counters["arrived objects"] = next - count;
  state.counters["file requests"] = static_cast<double>(city.request->calls.size());
}
BENCHMARK(runWhileDownloading)->Unit(benchmark::kMillisecond);

// A list run, at every periodic step of the server link and whenever sensing changes the lists, with the same answers.
void listRun(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  StandingInTheCity city(count);
  for (auto _ : state) {
    city.downloads->updateObjectLists();
    drain();
  }
  state.counters["held objects"] = count;
}
BENCHMARK(listRun)->Arg(10000)->Unit(benchmark::kMillisecond);

// Visits planned to nine places of the city, 200 m around each, from an hour ago until tomorrow.
void planNinePlaces() {
  const auto now = QDateTime::currentDateTimeUtc();
  for (int index = 0; index < 9; ++index) {
    auto place = PlannedPlaceData::create();
    place->setDescription(QStringLiteral("Place %1").arg(index));
    place->setLocationArea(LocationArea{cityLatitude + (index % 3) * 0.01, cityLongitude + (index / 3) * 0.013, 200});
    place->setMinActivationTime(now.addSecs(-3600));
    place->setMaxActivationTime(now.addDays(1));
    SettingsManager::shared()->plannedPlaces().push_back(place);
  }
}

// The server requests of a list run with the museum's list, the places near and nine planned places: for each list the
// held objects its selection asks for, which the answer updates and prunes.
void listRequests(benchmark::State& state) {
  StandingInTheCity city(10000);
  SettingsManager::shared()->playingFilter()->setGroupEnabled("CITY", true);
  planNinePlaces();
  city.downloads->updateObjectLists();
  drain();
  const auto lists = city.downloads->filterList();
  qsizetype asked = 0;
  for (auto _ : state) {
    asked = 0;
    for (const auto& entry : lists) {
      for (const auto& selection : ObjectListSelection::forFilter(entry->filter, 1000))
        asked += selection.obligatoryIds().size();
    }
  }
  state.counters["lists"] = static_cast<double>(lists.size());
  state.counters["asked held objects"] = static_cast<double>(asked);
}
BENCHMARK(listRequests)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
