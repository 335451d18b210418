// A first start on a device that holds the pictures of a museum but none of their models: every picture is trained
// while the guide runs. Measures how long until every picture is searched for, how many cores the training kept busy,
// the rebuild that asks for the models and the main thread's longest gap after it while they are built, which a
// visitor would feel as a frozen screen.
// Then a first start as a visitor meets it: the museum's picture files come from the server one after another, 15 a
// second as the downloads store them, while they are trained; the visitor stands by one picture whose file comes late
// among them and points the camera at it. Measures the seconds from that picture's file to the first frame in which it
// is recognised, until every picture is searched for, and the main thread's longest block and its blocks over 50 and
// 200 ms meanwhile. Run it on the cores of a small laptop: taskset -c 0,1.
// With GUIDE_BENCH_SMOKE set (the benchmarks' smoke run) 100 pictures are trained.
#include "model/AcquisitionInfo.h"
#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"
#include "model/LocationArea.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/TestPictures.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "server/DataFileWriter.h"

#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "SensingHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>
#include <thread>

namespace {

QJsonObject pictureAcquisition() {
  QJsonObject json;
  ActivatorData::AcquisitionData::create(*CameraViewInfo::create()->acquisitionInfo(), TestPictures::pictureCenter,
                                         TestPictures::focusRadius)
      ->encode(json);
  return json;
}

// A server object with one picture, whose file is on the device and whose model is not.
void addPictureObject(int index, const QJsonObject& acquisition) {
  const QString activatorId = QStringLiteral("PICTURE-%1").arg(index);
  TestPictures::picture(std::uint64_t(index + 1)).save(*ActivatorData::sightImageURL(activatorId), "JPG", 50);
  SensingHome::addSightObject(QStringLiteral("OBJ-%1").arg(index), activatorId, acquisition);
}

double processorSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// The device knows no place, so every picture it holds is searched for by sight alone and trained at once.
void firstStartTraining(benchmark::State& state) {
  const int pictures = int(state.range(0));
  double longestGapMs = 0;
  double rebuildMs = 0;
  double busyCores = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const SensingHome home;
    const QJsonObject acquisition = pictureAcquisition();
    for (int index = 0; index < pictures; ++index) addPictureObject(index, acquisition);
    const auto manager = PhysicalObjectsManager::shared();
    QCoreApplication::processEvents();
    state.ResumeTiming();

    const double processorStart = processorSeconds();
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer rebuild;
    rebuild.start();
    manager->refreshActivators();
    rebuildMs = double(rebuild.nsecsElapsed()) * 1e-6;
    MainThreadWatch watch;
    watch.start();
    while (manager->visualRecoActivatorIds().size() < pictures)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.stop();
    busyCores = (processorSeconds() - processorStart) / (double(wall.nsecsElapsed()) * 1e-9);
    longestGapMs = std::max(longestGapMs, double(watch.longestBlockMs()));

    state.PauseTiming();
    SensingHome::forgetTraining(*manager);
    state.ResumeTiming();
  }
  state.counters["cores"] = QThread::idealThreadCount();
  state.counters["busy_cores"] = busyCores;
  state.counters["first_rebuild_ms"] = rebuildMs;
  state.counters["longest_main_gap_ms"] = longestGapMs;
  state.SetItemsProcessed(state.iterations() * pictures);
}

constexpr double museumLatitude = 48.2;
constexpr double museumLongitude = 16.37;
constexpr double metresPerDegree = 111320.0;
constexpr int arrivalsPerSecond = 15;
// A camera's picture of a museum piece, as authors take them: larger than the tests' pictures, so that two cores
// train fewer a second than the downloads bring.
const cv::Size museumPictureSize(1280, 960);
const QPointF museumPictureCenter(640, 480);
constexpr float museumFocusRadius = 400;
// How far the pictures lie from the visitor; the one the visitor stands by is closest.
constexpr double museumRadiusMetres = 30;
constexpr double nearPictureMetres = 1;
constexpr double pieceAreaMetres = 15;
constexpr double visitorsAccuracyMetres = 10;
constexpr std::chrono::milliseconds frameInterval(400);

struct MuseumPiece {
  QString activatorId;
  double metresNorth;
  double metresEast;
  QByteArray jpeg;
};

double latitudeAt(double metresNorth) { return museumLatitude + metresNorth / metresPerDegree; }

double longitudeAt(double metresEast) {
  return museumLongitude + metresEast / (metresPerDegree * std::cos(museumLatitude * std::numbers::pi / 180));
}

cv::Mat museumPicture(int index) { return TestPictures::shapes(std::uint64_t(index + 1), museumPictureSize, 900); }

QByteArray jpegOf(const cv::Mat& grey) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  TestPictures::imageFromGrey(grey).save(&buffer, "JPG", 50);
  return jpeg;
}

// Piece i lies on a spiral around the visitor; the near piece right beside the visitor.
MuseumPiece museumPiece(int index, int pieces, bool isNear) {
  const double angle = index * 2.39996;
  const double distance =
      isNear ? nearPictureMetres : 3 + (museumRadiusMetres - 3) * std::sqrt(double(index) / double(pieces));
  return {QStringLiteral("PIECE-%1").arg(index), distance * std::cos(angle), distance * std::sin(angle),
          jpegOf(museumPicture(index))};
}

// A server object with the piece's place and its picture, taken where it hangs; its file is not on the device yet.
void addMuseumObject(const MuseumPiece& piece) {
  const auto place = ApproxLocation::create();
  place->latitude = latitudeAt(piece.metresNorth);
  place->longitude = longitudeAt(piece.metresEast);
  place->horizontalAccuracy = 5;
  auto taken = AcquisitionInfo::create();
  taken->deviceLocation = place;
  QJsonObject acquisition;
  ActivatorData::AcquisitionData::create(*taken, museumPictureCenter, museumFocusRadius)->encode(acquisition);
  const QString area = LocationArea{place->latitude, place->longitude, pieceAreaMetres}.tagText();
  SensingHome::addSightObject("OBJ-" + piece.activatorId, piece.activatorId, acquisition, {{"ObjectCoords", area}});
}

// The camera's view of the near picture: smaller than it is and in the middle of the frame.
QImage frameShowing(const cv::Mat& picture) {
  cv::Mat frame(TestPictures::frameHeight, TestPictures::frameWidth, CV_8UC1, cv::Scalar(128));
  cv::Mat shown;
  cv::resize(picture, shown, {640, 480}, 0, 0, cv::INTER_AREA);
  shown.copyTo(frame(cv::Rect(40, 400, shown.cols, shown.rows)));
  return TestPictures::imageFromGrey(frame);
}

std::shared_ptr<CameraViewInfo> visitorsPose() {
  auto pose = CameraViewInfo::create();
  auto location = ApproxLocation::create();
  location->latitude = museumLatitude;
  location->longitude = museumLongitude;
  location->horizontalAccuracy = visitorsAccuracyMetres;
  pose->location = location;
  return pose;
}

// The capture queue as the scan screen runs it: a frame searched every 0.4 s; answers when the picture was first
// found.
class PointedCamera {
 public:
  PointedCamera(std::shared_ptr<PhysicalObjectsManager> manager, QImage frame, QString activatorId)
      : _manager(std::move(manager)), _frame(std::move(frame)), _activatorId(std::move(activatorId)) {
    _thread = std::thread([this] { run(); });
  }
  ~PointedCamera() {
    _stop = true;
    _thread.join();
  }
  PointedCamera(const PointedCamera&) = delete;
  PointedCamera& operator=(const PointedCamera&) = delete;
  // Milliseconds of the clock given to start, or a negative number before it was found.
  qint64 foundAtMs() const { return _foundAtMs; }
  void start(const QElapsedTimer& clock) {
    _clock = &clock;
    _started = true;
  }

 private:
  void run() {
    const auto pose = visitorsPose();
    while (!_stop) {
      if (_started && _foundAtMs < 0) {
        _manager->setLastFrameViewInfo(pose);
        std::optional<QString> found;
        _manager->modelDetectorMutex().read([&] { found = ModelImageDetector::detectFrame(_frame, _manager.get()); });
        if (found == _activatorId) _foundAtMs = _clock->elapsed();
      }
      std::this_thread::sleep_for(frameInterval);
    }
  }

  std::shared_ptr<PhysicalObjectsManager> _manager;
  QImage _frame;
  QString _activatorId;
  const QElapsedTimer* _clock = nullptr;
  std::atomic<bool> _started = false;
  std::atomic<bool> _stop = false;
  std::atomic<qint64> _foundAtMs = -1;
  std::thread _thread;
};

void picturesArriving(benchmark::State& state) {
  const int pictures = int(state.range(0));
  const int nearIndex = pictures * 7 / 10;
  double nearWaitSeconds = -1;
  double allSearchableSeconds = -1;
  double busyCores = 0;
  qint64 longestBlockMs = 0;
  int blocksOver50Ms = 0;
  int blocksOver200Ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const SensingHome home;
    std::vector<MuseumPiece> pieces;
    for (int index = 0; index < pictures; ++index) {
      pieces.push_back(museumPiece(index, pictures, index == nearIndex));
      addMuseumObject(pieces.back());
    }
    home.standAt(museumLatitude, museumLongitude, visitorsAccuracyMetres);
    const auto manager = PhysicalObjectsManager::shared();
    manager->refreshActivators();
    QCoreApplication::processEvents();
    const QString nearId = pieces[std::size_t(nearIndex)].activatorId;
    PointedCamera camera(manager, frameShowing(museumPicture(nearIndex)), nearId);
    state.ResumeTiming();

    const double processorStart = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    qint64 nearArrivedMs = -1;
    qint64 allSearchableMs = -1;
    std::size_t next = 0;
    QTimer arrivals;
    QObject::connect(&arrivals, &QTimer::timeout, [&] {
      if (next >= pieces.size()) return;
      const QString activatorId = pieces[next].activatorId;
      QJsonObject record{{"data", QString::fromLatin1(pieces[next++].jpeg.toBase64())}};
      DataFileWriter::store(DataFileWriter::Kind::picture, std::move(record), *ActivatorData::sightImageURL(activatorId),
                            [&, activatorId](DataFileWriter::Outcome) {
                              if (activatorId == nearId) nearArrivedMs = clock.elapsed();
                              manager->sightPictureArrived(activatorId);
                            });
    });
    MainThreadWatch watch;
    watch.start();
    camera.start(clock);
    arrivals.start(1000 / arrivalsPerSecond);
    const qint64 limitMs = 60000 + qint64(pictures) * 1000;
    while ((allSearchableMs < 0 || camera.foundAtMs() < 0) && clock.elapsed() < limitMs) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (allSearchableMs < 0 && manager->visualRecoActivatorIds().size() == pictures) allSearchableMs = clock.elapsed();
    }
    watch.stop();
    arrivals.stop();
    busyCores = (processorSeconds() - processorStart) / (double(clock.nsecsElapsed()) * 1e-9);
    if (camera.foundAtMs() >= 0 && nearArrivedMs >= 0) nearWaitSeconds = double(camera.foundAtMs() - nearArrivedMs) / 1000;
    allSearchableSeconds = double(allSearchableMs) / 1000;
    longestBlockMs = watch.longestBlockMs();
    blocksOver50Ms = watch.blocksLongerThan(50);
    blocksOver200Ms = watch.blocksLongerThan(200);

    state.PauseTiming();
    SensingHome::forgetTraining(*manager);
    state.ResumeTiming();
  }
  state.counters["cores"] = QThread::idealThreadCount();
  state.counters["busy_cores"] = busyCores;
  state.counters["near_picture_recognised_s"] = nearWaitSeconds;
  state.counters["all_searchable_s"] = allSearchableSeconds;
  state.counters["longest_main_block_ms"] = double(longestBlockMs);
  state.counters["main_blocks_over_50ms"] = blocksOver50Ms;
  state.counters["main_blocks_over_200ms"] = blocksOver200Ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // The smoke run of the benchmarks only shows that the training gets as far as its figures.
  benchmark::RegisterBenchmark("firstStartTraining", firstStartTraining)
      ->ArgName("pictures")
      ->Arg(qEnvironmentVariableIsSet("GUIDE_BENCH_SMOKE") ? 100 : 1000)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("picturesArriving", picturesArriving)
      ->ArgName("pictures")
      ->Arg(qEnvironmentVariableIsSet("GUIDE_BENCH_SMOKE") ? 100 : 1000)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  return runBenchmarks(argc, argv);
}
