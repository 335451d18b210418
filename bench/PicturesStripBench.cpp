// What the home's pictures strip costs on an object with twenty photos of three megapixels, as a phone takes them: the
// strip shown until the page in view shows its photo (the time of making the strip apart), and a swipe through all
// twenty pages, each until its photo shows (the longest wait). Each reports the main thread's longest block, the page
// views the strip holds and the memory grown.
#include "AuthoringObjects.h"
#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "PictureFiles.h"
#include "platform/app/SharedInstance.h"
#include "platform/media/ScaledPictureCache.h"
#include "settings/SettingsManager.h"
#include "ui/preview/PreviewTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>

#include <benchmark/benchmark.h>

namespace {

constexpr QSize photoSize{2048, 1536};
constexpr int photoCount = 20;

// Twenty picture entries, each of its own file, so that every photo is decoded for itself.
struct Album {
  std::shared_ptr<ObjectLocalData> object;
  QStringList ids;
};

const Album& album() {
  static const Album made = [] {
    AuthoringObjects::signInCurator();
    Album photographed{AuthoringObjects::newObject(QStringLiteral("Harbour album")), {}};
    const auto& photos = PictureFiles::cameraPictures(photoSize);
    for (int index = 0; index < photoCount; ++index) {
      const QString fileId = PictureFiles::writePicture(photos[size_t(index) % photos.size()]);
      photographed.ids << AuthoringObjects::addEntry(*photographed.object, MediaEntryData::MediaType::avatar, fileId,
                                                     std::nullopt, QStringLiteral("View %1").arg(index))
                              ->mediaId();
    }
    return photographed;
  }();
  return made;
}

// The preview's table on screen with the album's pictures as its first section, made afresh: nothing of an earlier
// strip is kept, and every photo is decoded again.
struct Strip {
  Strip() {
    SharedInstance<ScaledPictureCache>::reset();
    SettingsManager::shared()->setLanguages({{"en", "en"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    table.window.resize(430, 860);
    QCoreApplication::processEvents();
    section = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::avatar, album().object, model, true,
                                                 [](const QString&) { return false; });
    section->setIds(album().ids);
    model->appendSection(section);
  }
  ObjectAvatarsCell* cell() const { return dynamic_cast<ObjectAvatarsCell*>(table.table.cellForRow({0, 0})); }
  // The views the strip holds for its pages.
  QList<QLabel*> pageViews() const {
    return cell() ? cell()->scrollView()->widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly) : QList<QLabel*>();
  }
  bool showsPhoto(int page) const {
    for (QLabel* view : pageViews()) {
      if (view->width() > 0 && view->x() / view->width() == page) return !view->pixmap().isNull();
    }
    return false;
  }
  void report(benchmark::State& state, double seconds, const MainThreadWatch& watch) const {
    if (seconds < 0) state.SkipWithError("The photo in view did not show");
    state.SetIterationTime(std::max(0.0, seconds));
    state.counters["longest_block_ms"] = double(watch.longestBlockMs());
    state.counters["page_views"] = double(pageViews().size());
    state.counters["memory_grown_MiB"] = PictureFiles::residentMiB() - residentBefore;
  }

  const double residentBefore = PictureFiles::residentMiB();
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<PreviewDataModel::CellData> section;
  PreviewTable table{model};
};

void showStrip(benchmark::State& state) {
  album();
  for (auto _ : state) {
    Strip strip;
    MainThreadWatch watch;
    watch.start();
    QElapsedTimer shown;
    shown.start();
    strip.table.table.reloadData();
    state.counters["strip_made_ms"] = double(shown.nsecsElapsed()) / 1e6;
    const double waited = PictureFiles::secondsUntil([&] { return strip.showsPhoto(0); });
    watch.stop();
    strip.report(state, waited < 0 ? waited : double(shown.nsecsElapsed()) / 1e9, watch);
  }
}
BENCHMARK(showStrip)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Page after page, as the visitor swipes; the figure is the longest wait for a page's photo.
void swipeThroughStrip(benchmark::State& state) {
  album();
  for (auto _ : state) {
    Strip strip;
    strip.table.table.reloadData();
    PictureFiles::secondsUntil([&] { return strip.showsPhoto(0); });
    MainThreadWatch watch;
    watch.start();
    double longestWait = 0;
    for (int page = 1; page < photoCount; ++page) {
      strip.cell()->showPage(page, true);
      longestWait = std::max(longestWait, PictureFiles::secondsUntil([&] { return strip.showsPhoto(page); }));
    }
    watch.stop();
    strip.report(state, longestWait, watch);
  }
}
BENCHMARK(swipeThroughStrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarksInOwnHome(argc, argv); }
