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
QStringList photographedObject(std::shared_ptr<ObjectLocalData>& object) {
  AuthoringObjects::signInCurator();
  object = AuthoringObjects::newObject(QStringLiteral("Harbour album"));
  const auto& photos = PictureFiles::cameraPictures(photoSize);
  QStringList ids;
  for (int index = 0; index < photoCount; ++index) {
    const QString fileId = PictureFiles::writePicture(photos[size_t(index) % photos.size()]);
    ids << AuthoringObjects::addEntry(*object, MediaEntryData::MediaType::avatar, fileId, std::nullopt,
                                      QStringLiteral("View %1").arg(index))
               ->mediaId();
  }
  return ids;
}

// The preview's table on screen with the object's pictures as its first section.
struct Strip {
  explicit Strip(const std::shared_ptr<ObjectLocalData>& object, const QStringList& ids) {
    table.window.resize(430, 860);
    QCoreApplication::processEvents();
    section = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::avatar, object, model, true,
                                                 [](const QString&) { return false; });
    section->setIds(ids);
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

  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<PreviewDataModel::CellData> section;
  PreviewTable table{model};
};

// Nothing of an earlier iteration is kept: every photo is decoded again.
void freshPictures() {
  SharedInstance<ScaledPictureCache>::reset();
  SettingsManager::shared()->setLanguages({{"en", "en"}});
  SettingsManager::shared()->setCurrentLanguageId("en");
}

void report(benchmark::State& state, double seconds, const MainThreadWatch& watch, const Strip& strip,
            double residentBefore) {
  if (seconds < 0) state.SkipWithError("The photo in view did not show");
  state.SetIterationTime(std::max(0.0, seconds));
  state.counters["longest_block_ms"] = double(watch.longestBlockMs());
  state.counters["page_views"] = double(strip.pageViews().size());
  state.counters["memory_grown_MiB"] = PictureFiles::residentMiB() - residentBefore;
}

void showStrip(benchmark::State& state) {
  std::shared_ptr<ObjectLocalData> object;
  const QStringList ids = photographedObject(object);
  for (auto _ : state) {
    freshPictures();
    const double residentBefore = PictureFiles::residentMiB();
    Strip strip(object, ids);
    MainThreadWatch watch;
    watch.start();
    QElapsedTimer shown;
    shown.start();
    strip.table.table.reloadData();
    state.counters["strip_made_ms"] = double(shown.nsecsElapsed()) / 1e6;
    const double waited = PictureFiles::secondsUntil([&] { return strip.showsPhoto(0); });
    watch.stop();
    report(state, waited < 0 ? waited : double(shown.nsecsElapsed()) / 1e9, watch, strip, residentBefore);
  }
}
BENCHMARK(showStrip)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Page after page, as the visitor swipes; the figure is the longest wait for a page's photo.
void swipeThroughStrip(benchmark::State& state) {
  std::shared_ptr<ObjectLocalData> object;
  const QStringList ids = photographedObject(object);
  for (auto _ : state) {
    freshPictures();
    const double residentBefore = PictureFiles::residentMiB();
    Strip strip(object, ids);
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
    report(state, longestWait, watch, strip, residentBefore);
  }
}
BENCHMARK(swipeThroughStrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarksInOwnHome(argc, argv); }
