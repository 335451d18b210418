// What the list tab of the own-objects screen costs with ten thousand own objects: building the list (the walk
// over the local world, the filter, the sort and the rows in sight), one frame of a scroll, and one keystroke
// in the search field, which narrows the filter and rebuilds the list.
#include "OffscreenBenchmarks.h"
#include "model/WorldLocalData.h"
#include "platform/ui/TableView.h"
#include "settings/FilteredObjectsManager.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/OwnObjectsWorld.h"
#include "ui/settings/SelectionManager.h"

#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QStringList ownObjectsListWords{"Harbour", "Orchard", "Mosaic", "Lantern", "Chapel",
                                      "Fountain", "Bridge",  "Tower",  "Garden",  "Gate"};

// Half of the objects were published and are unchanged copies, half were made here and wait to be published.
void fillOwnObjects(int count) {
  static int filled = 0;
  if (filled == count) return;
  OwnObjectsWorld::signIn();
  for (int index = filled; index < count; ++index) {
    const QString description =
        QStringLiteral("%1 %2").arg(ownObjectsListWords[index % ownObjectsListWords.size()]).arg(index);
    if (index % 2 == 0)
      OwnObjectsWorld::publishedCopy(QStringLiteral("BENCH-%1").arg(index), description, index % 997);
    else
      OwnObjectsWorld::newObject(description, index % 997);
  }
  filled = count;
}

struct OwnObjectsList {
  std::shared_ptr<SelectionManager> selection = SelectionManager::create();
  ObjectsListView view{FilteredObjectsManager::shared(), SelectionManager::create()};

  OwnObjectsList() {
    view.filter = OwnObjectsWorld::screenFilter();
    view.selectionManager = selection;
    view.resize(430, 860);
    view.show();
  }
  void reload() {
    view.reloadData();
    view.table()->layoutRows();
  }
};

void openOwnObjectsList(benchmark::State& state) {
  fillOwnObjects(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    OwnObjectsList list;
    list.reload();
    state.counters["rows"] = list.view.table()->numberOfRows(0);
    state.counters["widgets"] = list.view.table()->widgetCount();
  }
}
BENCHMARK(openOwnObjectsList)->Arg(10000)->Unit(benchmark::kMillisecond);

// One iteration is one frame of a steady flick: the list moves by 40 points and fills the rows that come.
void scrollOwnObjectsList(benchmark::State& state) {
  fillOwnObjects(static_cast<int>(state.range(0)));
  OwnObjectsList list;
  list.reload();
  QScrollBar* bar = list.view.table()->verticalScrollBar();
  for (auto _ : state) {
    const int next = bar->value() + 40;
    bar->setValue(next > bar->maximum() ? 0 : next);
  }
  state.counters["widgets"] = list.view.table()->widgetCount();
}
BENCHMARK(scrollOwnObjectsList)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One keystroke: the search text grows by a letter (or starts again) and the list is built anew from it.
void searchKeystroke(benchmark::State& state) {
  fillOwnObjects(static_cast<int>(state.range(0)));
  OwnObjectsList list;
  list.reload();
  const QString typed = QStringLiteral("orchard 1");
  int length = 0;
  for (auto _ : state) {
    length = length % typed.size() + 1;
    list.view.filter->setSearchText(typed.left(length));
    list.reload();
  }
  state.counters["rows"] = list.view.table()->numberOfRows(0);
}
BENCHMARK(searchKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The objects' files would land in this home; nothing of the user's is touched.
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  return runOffscreenBenchmarks(argc, argv);
}
