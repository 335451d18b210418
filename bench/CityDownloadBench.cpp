// A city's download as the visitor sees it: the content server on loopback holds a city of 10,000 sights under one
// root, each with a picture, a recording and a text, in ten quarters of a thousand; the visitor has planned a visit to
// each quarter. The guide starts on an empty home, shows the root and downloads the city (a list names a thousand
// objects at most: the root's sub-objects and each planned quarter bring theirs), once with the home open and once
// with the settings' downloads screen open over it. Reported: the main thread's longest gap between two turns of its
// event loop and when it came, how many gaps were over 50 ms, the files on the device and their pace, and the peak
// memory. A download that takes longer than five minutes (as on a busy machine) is measured for its first five.
#include "app/AppServices.h"
#include "app/AppStartup.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "model/LocationArea.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/NavigationController.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/SettingsTabBarController.h"

#include "OffscreenBenchmarks.h"
#include "ServedContent.h"
#include "StandIn.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace {

const QString groupId = QStringLiteral("CITY");
const QString rootId = QStringLiteral("CITY-ROOT");

QString objectId(int index) { return QStringLiteral("SIGHT-%1").arg(index, 5, 10, QLatin1Char('0')); }

constexpr int quarterSize = 1000;
constexpr double cityLatitude = 48.2;
constexpr double cityLongitude = 11.6;

// The quarters lie a kilometre apart from north to south; a quarter's sights stand 3 m apart on a square of 100 m.
LocationArea quarter(int index) { return {cityLatitude + index * 0.01, cityLongitude, 200}; }

QString sightPlace(int index) {
  const LocationArea centre = quarter(index / quarterSize);
  const int place = index % quarterSize;
  return LocationArea{centre.latitude + (place / 32 - 16) * 0.00003, centre.longitude + (place % 32 - 16) * 0.00004, 5}
      .tagText();
}

// A visit planned to each quarter, from an hour ago until tomorrow.
void planTheQuarters(int sights) {
  const auto now = QDateTime::currentDateTimeUtc();
  for (int index = 0; index * quarterSize < sights; ++index) {
    auto place = PlannedPlaceData::create();
    place->setDescription(QStringLiteral("Quarter %1").arg(index));
    place->setLocationArea(quarter(index));
    place->setMinActivationTime(now.addSecs(-3600));
    place->setMaxActivationTime(now.addDays(1));
    SettingsManager::shared()->plannedPlaces().push_back(place);
  }
  SettingsManager::shared()->save();
}

using ServedContent::demoFile;
using ServedContent::writeFile;
using ServedContent::writeJson;

QJsonObject objectJson(const QString& id, const QJsonObject& tags, const QJsonObject& media) {
  return {{"objectId", id},   {"creationTime", QJsonValue()}, {"rank", QJsonValue()},
          {"tags", tags},     {"activators", QJsonObject()},  {"mediaEntries", media}};
}

// A sight of the city: a child of the root, with its picture, its spoken text and the text's recording.
void writeSight(const QDir& content, int index) {
  const QString id = objectId(index);
  const QString suffix = id.mid(6);
  const QJsonObject tags{{"Description", "Sight " + suffix},
                         {"UserGroupId", groupId},
                         {"AvatarMediaId", "PIC"},
                         {"ObjectCoords", sightPlace(index)},
                         {"ParentObjectId", rootId}};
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
  writeJson(content.filePath("objects/" + id + ".json"), {{"revision", 1}, {"object", objectJson(id, tags, media)}});
  static const QByteArray picture = demoFile("1A9A6BE6-13B7-591C-82EA-52A7534B1CE1.avatarImage.jpg");
  static const QByteArray recording = demoFile("F5DCD599-1329-5052-A007-12F3B74067C4.m4a");
  writeFile(content.filePath("data/PIC-" + suffix + ".avatarImage.jpg"), picture);
  writeFile(content.filePath("data/REC-" + suffix + ".m4a"), recording);
  writeFile(content.filePath("data/TXT-" + suffix + ".txt"), "The spoken text of sight " + suffix.toUtf8());
}

// The city's public group asks the visitor nothing, so that the download runs as it does for a visitor who has
// turned the city on.
void writeCity(const QDir& content, int sights) {
  for (const char* folder : {"objects", "groups", "data"}) content.mkpath(folder);
  writeJson(content.filePath("content.json"),
            {{"version", "1.0"}, {"tags", QJsonObject{{"LicenseVersion", "1.0"}, {"RootObjectId", rootId}}}});
  writeJson(content.filePath("groups/" + groupId + ".json"),
            {{"description", "City"},
             {"comment", ""},
             {"publicAccess", true},
             {"tags", QJsonObject{{"Accessibility", "public"}, {"SubscribeQuiet", "true"}}}});
  writeJson(content.filePath("objects/" + rootId + ".json"),
            {{"revision", 1},
             {"object", objectJson(rootId, {{"Description", "City"}, {"UserGroupId", groupId}}, QJsonObject())}});
  for (int index = 0; index < sights; ++index) writeSight(content, index);
}

double peakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The gaps between the turns of the main thread's event loop, as a timer that should fire every millisecond sees them.
class GapWatch {
 public:
  GapWatch() {
    QObject::connect(&_ticks, &QTimer::timeout, [this] { note(); });
  }
  void start() {
    _since.start();
    _sinceTick.start();
    _ticks.start(1);
  }
  void stop() {
    note();
    _ticks.stop();
  }
  qint64 longestMs() const { return _longestMs; }
  double longestAtSeconds() const { return double(_longestAtMs) / 1000.0; }
  int gapsOver50Ms() const { return _gapsOver50Ms; }

 private:
  void note() {
    const qint64 gap = _sinceTick.restart();
    if (gap > 50) ++_gapsOver50Ms;
    if (gap <= _longestMs) return;
    _longestMs = gap;
    _longestAtMs = _since.elapsed() - gap;
  }

  QTimer _ticks;
  QElapsedTimer _since;
  QElapsedTimer _sinceTick;
  qint64 _longestMs = 0;
  qint64 _longestAtMs = 0;
  int _gapsOver50Ms = 0;
};

// The settings from the home's bar, on their downloads tab.
void openDownloadsScreen(PreviewViewController& home) {
  for (auto* button : home.view()->findChildren<QToolButton*>()) {
    if (button->text() == localizedString("settingsTab", "HomeView")) button->click();
  }
  QApplication::processEvents();
  const auto settings = std::dynamic_pointer_cast<SettingsTabBarController>(
      home.navigationController() ? home.navigationController()->topViewController() : nullptr);
  if (!settings) qFatal("The settings did not open");
  settings->tabButtons().at(2)->click();
  QApplication::processEvents();
}

void cityDownload(benchmark::State& state) {
  const bool downloadsScreen = state.range(0) != 0;
  const int sights = qEnvironmentVariableIsSet("GUIDE_BENCH_SMOKE") ? 300 : 10000;
  QTemporaryDir content;
  writeCity(QDir(content.path()), sights);
  const StandIn server(content.path());
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  qputenv("GUIDE_GEOCODER_URL", "");
  qputenv("GUIDE_MAP_TILE_URL", "");
  qputenv("GUIDE_CAMERA_SOURCE", "none");
  const int files = 3 * sights;

  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    SharedInstances::resetAll();
    SettingsManager::shared()->setConfirmedLicenseVersion(QStringLiteral("1.0"));
    planTheQuarters(sights);
    GapWatch gaps;
    QDeadlineTimer deadline(300000);
    qsizetype onDevice = 0;
    const auto start = std::chrono::steady_clock::now();
    {
      AppStartup startup(std::make_shared<AppServices>());
      startup.start();
      if (downloadsScreen) openDownloadsScreen(*startup.home());
      const QDir data(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data));
      gaps.start();
      // The folder is counted twice a second: counting it at each turn would hold the main thread itself.
      QElapsedTimer sinceCount;
      sinceCount.start();
      while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (sinceCount.elapsed() < 500) continue;
        onDevice = data.entryList(QDir::Files).size();
        if (onDevice >= files) break;
        sinceCount.restart();
      }
      gaps.stop();
      startup.window().close();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    state.counters["longest_gap_ms"] = double(gaps.longestMs());
    state.counters["longest_gap_at_s"] = gaps.longestAtSeconds();
    state.counters["gaps_over_50ms"] = gaps.gapsOver50Ms();
    state.counters["download_s"] = elapsed.count();
    state.counters["files_fetched"] = double(onDevice);
    state.counters["files_per_s"] = double(onDevice) / elapsed.count();
    state.counters["all_fetched"] = onDevice >= files ? 1 : 0;
    SharedInstances::resetAll();
  }
  state.counters["peak_memory_MiB"] = peakMemoryMiB();
}
BENCHMARK(cityDownload)->ArgName("downloads_screen")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
