// The guide's main job on the demo content, as a visitor without a camera meets it: the application starts on
// an empty home against the stand-in serving demo/, and the visitor presses the scan button whenever it can be
// pressed, walking the demo tour until the three pictures and the lantern's code have each brought their
// object onto the home. Reported: the seconds from the start to the first spoken word (the first sound in the
// WAV output), the seconds of the whole tour and the process's peak memory.
#include "app/AppServices.h"
#include "app/AppStartup.h"
#include "core/Localization.h"
#include "model/ObjectLocalData.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioOutput.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "playback/AudioDataManager.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/PreviewViewController.h"

#include "OffscreenBenchmarks.h"
#include "StandIn.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <optional>

namespace {

// The objects the tour brings onto the home: the harbour, the orchard, the lantern and the mosaic. The lantern
// comes by its code, which shows an object without playing it: the visitor presses play.
const QString lanternId = QStringLiteral("94C7628E-6169-5DA5-B27B-51C322D7B1DA");
const QSet<QString> tourObjectIds{"0E9BBC8B-BC82-55B4-A24C-7FEFF911FCF5", "2D224717-D80C-50E8-A674-E732C3EF8EBA",
                                  lanternId, "93747DD3-8A58-5646-8961-083E39ED9CBD"};

double peakMemoryMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Whether the 16-bit WAV file holds any sound beyond silence; reads only what was added since the last call.
class SoundWatch {
 public:
  explicit SoundWatch(QString path) : _path(std::move(path)) {}
  bool heardSomething() {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= _offset) return false;
    file.seek(_offset);
    const QByteArray added = file.read(file.size() - _offset);
    _offset += added.size() & ~qsizetype(1);
    for (qsizetype at = 0; at + 1 < added.size(); at += 2) {
      if (std::abs(qFromLittleEndian<qint16>(added.constData() + at)) > 500) return true;
    }
    return false;
  }

 private:
  QString _path;
  qint64 _offset = 44;
};

// A first start asks whether the guide's terms are accepted and whether it follows the museum's group: the
// visitor says yes to each, once.
class FirstStartAnswers {
 public:
  void answer() {
    auto* alert = CustomAlertPresentationManager::shared()->currentAlert();
    if (!alert || !alert->isVisible() || _answered.contains(alert)) return;
    for (auto* cell : alert->findChildren<ActionableView*>()) {
      const QString text = cell->actionButton()->text();
      if (text != localizedString("ok", "Localizable") && text != localizedString("groupEnabled", "HomeView")) continue;
      _answered.append(alert);
      cell->actionButton()->click();
      return;
    }
  }

 private:
  QList<QPointer<CustomAlertView>> _answered;
};

void walkTheDemoTour(benchmark::State& state) {
  const QDir demo(QStringLiteral(GUIDE_SOURCE_DIR "/demo"));
  const StandIn server(demo.path());
  qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server.port()));
  qputenv("GUIDE_CAMERA_SOURCE", demo.filePath("tour/frames").toUtf8());
  qputenv("GUIDE_SENSOR_SCRIPT", demo.filePath("tour/sensors.jsonl").toUtf8());
  // The run command's pace of the tour.
  qputenv("GUIDE_CAMERA_FRAME_RATE", "4");
  qputenv("LANGUAGE", "en");
  // Place names would be asked of the public geocoder; a measurement stays on this machine.
  qputenv("GUIDE_GEOCODER_URL", "");

  for (auto _ : state) {
    QTemporaryDir home;
    qputenv("GUIDE_HOME", home.path().toUtf8());
    const QString spoken = home.filePath("spoken.wav");
    qputenv("GUIDE_AUDIO_OUTPUT_FILE", spoken.toUtf8());
    SharedInstances::resetAll();
    SoundWatch sound(spoken);
    FirstStartAnswers answers;
    std::optional<double> firstWord;
    QSet<QString> presented;
    QDeadlineTimer deadline(300000);

    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&start] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    {
      AppStartup startup(std::make_shared<AppServices>());
      startup.start();
      const auto& preview = startup.home();
      // The visitor listens to what an object says before scanning on.
      bool awaitingSpeech = false;
      while (presented.size() < tourObjectIds.size() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!firstWord && sound.heardSomething()) firstWord = seconds();
        answers.answer();
        if (preview->presentedViewController()) continue;
        const auto audio = AudioDataManager::shared()->state();
        if (const auto& shown = preview->objectData();
            shown && tourObjectIds.contains(shown->objectId()) && !presented.contains(shown->objectId())) {
          presented.insert(shown->objectId());
          awaitingSpeech = true;
          if (shown->objectId() == lanternId) {
            if (auto* player = preview->view()->findChild<ObjectPlayerCell*>()) player->playPauseButton()->click();
          }
        }
        if (audio == AudioDataManager::State::playing) awaitingSpeech = false;
        if (!awaitingSpeech && audio == AudioDataManager::State::idle && preview->scanButton()->isEnabled())
          preview->scanButton()->click();
      }
      startup.window().close();
    }
    const double tour = seconds();
    state.SetIterationTime(tour);
    if (deadline.hasExpired()) state.SkipWithError("The tour did not end within five minutes");
    state.counters["first_word_seconds"] = firstWord.value_or(-1);
    state.counters["tour_seconds"] = tour;
    SharedInstances::resetAll();
  }
  state.counters["peak_memory_MiB"] = peakMemoryMiB();
}
BENCHMARK(walkTheDemoTour)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
