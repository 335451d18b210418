// What the object editor's media tab costs on an object of 200 entries, 100 of them photos of twelve megapixels as a
// phone takes them and 100 spoken texts, at phone size: opening the tab until every row in sight shows its photo, a
// row dragged to another place and a row removed, each until the rows in sight show their photos again. The time of
// the press, drag or removal itself (the main thread's share) is reported apart, with the main thread's longest block.
#include "AuthoringObjects.h"
#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "PictureFiles.h"
#include "platform/app/SharedInstance.h"
#include "platform/media/ScaledPictureCache.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "ui/components/PlayRecordView.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ObjectTabBarController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr QSize photoSize{4000, 3000};
constexpr int entryCount = 200;

// The same photo under a file of its own, so that every row decodes its photo for itself.
QString linkedPhoto(const QString& fileId) {
  const QString linked = AuthoringObjects::newFileId();
  std::error_code failed;
  std::filesystem::create_hard_link(MediaEntryData::avatarImageFileURL(fileId)->toStdString(),
                                    MediaEntryData::avatarImageFileURL(linked)->toStdString(), failed);
  if (failed) qFatal("The photo could not be linked: %s", failed.message().c_str());
  return linked;
}

// Photos and spoken texts taking turns.
std::shared_ptr<ObjectLocalData> objectWithPhotos() {
  AuthoringObjects::signInCurator();
  const auto object = AuthoringObjects::newObject(QStringLiteral("Harbour album"));
  QStringList photos;
  for (const QByteArray& photo : PictureFiles::cameraPictures(photoSize)) photos << PictureFiles::writePicture(photo);
  const QString text = AuthoringObjects::writeText(QStringLiteral("The crane lifted cargo for sixty years."));
  for (int index = 0; index < entryCount; ++index) {
    if (index % 2 == 0) {
      AuthoringObjects::addEntry(*object, MediaEntryData::MediaType::avatar, linkedPhoto(photos[index / 2 % 4]),
                                 std::nullopt, QStringLiteral("View %1").arg(index));
    } else {
      AuthoringObjects::addEntry(*object, MediaEntryData::MediaType::speak, std::nullopt, text,
                                 QStringLiteral("Talk %1").arg(index));
    }
  }
  return object;
}

const std::shared_ptr<ObjectLocalData>& editedObject() {
  static const auto object = objectWithPhotos();
  return object;
}


// The editor pushed in a phone-sized window, on its data tab; nothing of the photos decoded yet.
struct Editor {
  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<NavigationController> navigation = NavigationController::create(std::make_shared<ViewController>());
  std::shared_ptr<ObjectTabBarController> editor;

  Editor() {
    SharedInstance<ScaledPictureCache>::reset();
    window.setRootViewController(navigation);
    window.resize(360, 640);
    window.show();
    editor = ObjectTabBarController::create(editedObject());
    navigation->pushViewController(editor, false);
    settleEvents();
  }
  ~Editor() {
    navigation->popViewController(false);
    settleEvents();
  }
  MediaContainerViewController& tab() const {
    return *std::static_pointer_cast<MediaContainerViewController>(editor->viewControllers()[ObjectTabBarController::mediaTab]);
  }
  bool rowsShowPhotos() const {
    TableView& table = *tab().table();
    const auto rows = table.visibleRows();
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [&](const IndexPath& row) {
      const auto entry = tab().model().entry(row);
      const auto* cell = dynamic_cast<MediaEntryListCell*>(table.cellForRow(row));
      return cell && entry && (entry->mediaType() != MediaEntryData::MediaType::avatar || cell->shownIconName().isEmpty());
    });
  }
  void openTab() {
    editor->tabButtons()[ObjectTabBarController::mediaTab]->click();
    tab().table()->layoutRows();
  }
};

// Runs the act, then the event loop until the rows in sight show their photos; reports both and the longest block.
void measure(benchmark::State& state, const Editor& editor, const std::function<void()>& act) {
  MainThreadWatch watch;
  watch.start();
  QElapsedTimer timer;
  timer.start();
  act();
  const double actSeconds = double(timer.nsecsElapsed()) / 1e9;
  const double waited = PictureFiles::secondsUntil([&] { return editor.rowsShowPhotos(); });
  watch.stop();
  if (waited < 0) state.SkipWithError("The rows in sight did not show their photos");
  state.SetIterationTime(actSeconds + std::max(0.0, waited));
  state.counters["act_ms"] = actSeconds * 1e3;
  state.counters["longest_block_ms"] = double(watch.longestBlockMs());
}

void openMediaTab(benchmark::State& state) {
  editedObject();
  for (auto _ : state) {
    state.PauseTiming();
    const double residentBefore = PictureFiles::residentMiB();
    Editor editor;
    state.ResumeTiming();
    measure(state, editor, [&] { editor.openTab(); });
    state.counters["rows_in_sight"] = double(editor.tab().table()->visibleRows().size());
    state.counters["memory_grown_MiB"] = PictureFiles::residentMiB() - residentBefore;
  }
}
BENCHMARK(openMediaTab)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The fourth row dragged onto the second, and back, in selection mode.
void dragRow(benchmark::State& state) {
  editedObject();
  Editor editor;
  editor.openTab();
  PictureFiles::secondsUntil([&] { return editor.rowsShowPhotos(); });
  editor.editor->rightBarButtonItems().front().handler();
  settleEvents();
  bool down = false;
  for (auto _ : state) {
    measure(state, editor, [&] { editor.tab().table()->moveRow(down ? IndexPath{1, 0} : IndexPath{3, 0},
                                                               down ? IndexPath{3, 0} : IndexPath{1, 0}); });
    down = !down;
  }
}
BENCHMARK(dragRow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The second row removed, as the removal's question answered yes leaves the tab.
void removeRow(benchmark::State& state) {
  Editor editor;
  editor.openTab();
  PictureFiles::secondsUntil([&] { return editor.rowsShowPhotos(); });
  for (auto _ : state) {
    const QString mediaId = editor.tab().model().entry({1, 0})->mediaId();
    measure(state, editor, [&] {
      editor.tab().model().deleteEntries({mediaId});
      editor.tab().reloadMediaList();
    });
  }
}
BENCHMARK(removeRow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarksInOwnHome(argc, argv); }
