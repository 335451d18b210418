// What the own-objects screen behind the home's history button and the settings cost on a device with ten thousand
// objects (one in a hundred a hall the others lie in) and 300 groups, at phone size: opening each screen, a keystroke in
// the history's search (before and after its filter tab was shown once), pressing the filter and presets tabs, and
// opening the parent pickers there. Each reports the main thread's share of the act until its events settled.
#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "model/FilterData.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ListPicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "ui/components/ListPickerCell.h"
#include "ui/objecteditor/PresetsSettingsViewController.h"
#include "ui/ownobjects/FilterView.h"
#include "ui/ownobjects/OwnObjectsWorld.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/settings/SettingsTabBarController.h"
#include "ui/settings/SettingsTestGroups.h"
#include "ui/tageditor/ListPickerTagCell.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

const QStringList placeWords{"Harbour", "Orchard", "Mosaic", "Lantern", "Chapel",
                             "Fountain", "Bridge",  "Tower",  "Garden",  "Gate"};


// Half of the objects published and unchanged, half made here; every hundredth a hall, the others in a hall.
void fillDevice(int count) {
  static int filled = 0;
  if (filled == count) return;
  OwnObjectsWorld::signIn();
  for (int group = 0; group < 300; ++group)
    addSettingsTestGroup(QStringLiteral("GROUP-%1").arg(group), QStringLiteral("Walk %1").arg(group));
  QString hallId;
  for (int index = filled; index < count; ++index) {
    const QString description = QStringLiteral("%1 %2").arg(placeWords[index % placeWords.size()]).arg(index);
    const auto object = index % 2 == 0
                            ? OwnObjectsWorld::publishedCopy(QStringLiteral("BENCH-%1").arg(index), description, index % 997)
                            : OwnObjectsWorld::newObject(description, index % 997);
    if (index % 100 == 0) {
      hallId = object->objectId();
    } else {
      object->setTagValue(ObjectData::parentObjectIdTag, hallId);
    }
  }
  filled = count;
}

// A screen pushed on the home's navigation in a phone-sized window.
struct Pushed {
  const Animations::Disabled noAnimations;
  Window window;
  std::shared_ptr<NavigationController> navigation = NavigationController::create(std::make_shared<ViewController>());

  Pushed() {
    window.setRootViewController(navigation);
    window.resize(430, 860);
    window.show();
    settleEvents();
  }
  ~Pushed() {
    navigation->popToRootViewController(false);
    settleEvents();
  }
};

// Runs the act and the events it set off; its time is the iteration's, and the main thread's longest block is
// reported beside it.
void measure(benchmark::State& state, const std::function<void()>& act) {
  MainThreadWatch watch;
  watch.start();
  QElapsedTimer timer;
  timer.start();
  act();
  settleEvents();
  state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  watch.stop();
  state.counters["longest_block_ms"] = double(watch.longestBlockMs());
}

// The row's picker opened with a tap as the finger gives it (pressed and let go at the row's centre), then closed.
void openPicker(benchmark::State& state, QWidget& row, ListPicker& picker) {
  const QPointF centre = QRectF(row.rect()).center();
  QElapsedTimer opening;
  opening.start();
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, centre, row.mapToGlobal(centre), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    QApplication::sendEvent(&row, &event);
  }
  settleEvents();
  state.counters["picker_open_ms"] = double(opening.nsecsElapsed()) / 1e6;
  state.counters["picker_rows"] = picker.rowCount();
  picker.cancelButton()->click();
}

template <class Cell>
Cell* rowCell(TableView& table, const IndexPath& row) {
  table.scrollToRow(row);
  table.layoutRows();
  return dynamic_cast<Cell*>(table.cellForRow(row));
}

void openHistory(benchmark::State& state) {
  fillDevice(int(state.range(0)));
  for (auto _ : state) {
    Pushed home;
    measure(state, [&] { home.navigation->pushViewController(WorldDataViewController::create(), false); });
  }
}
BENCHMARK(openHistory)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// One keystroke in the search field: the filter narrows and the list is built anew. With the argument 1 the filter tab
// was shown once before, and follows the filter from then on.
void historySearchKeystroke(benchmark::State& state) {
  fillDevice(10000);
  Pushed home;
  const auto screen = WorldDataViewController::create();
  home.navigation->pushViewController(screen, false);
  settleEvents();
  if (state.range(0) == 1) {
    screen->tabSelected(2);
    settleEvents();
    screen->tabSelected(0);
    settleEvents();
  }
  screen->onSearchButton();
  const QString typed = QStringLiteral("orchard 1");
  int length = 0;
  for (auto _ : state) {
    length = length % typed.size() + 1;
    measure(state, [&] { screen->searchBarTextDidChange(typed.left(length)); });
  }
}
BENCHMARK(historySearchKeystroke)->Arg(0)->Arg(1)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The filter tab pressed for the first time, then its parent picker opened.
void historyFilterTab(benchmark::State& state) {
  fillDevice(10000);
  for (auto _ : state) {
    Pushed home;
    const auto screen = WorldDataViewController::create();
    home.navigation->pushViewController(screen, false);
    settleEvents();
    measure(state, [&] { screen->tabSelected(2); });
    auto* filter = static_cast<FilterView*>(screen->tabView(WorldDataViewModel::TabIndex::filter));
    const auto& sections = filter->tableDataSource()->displayedSections();
    const int parents = int(std::find(sections.begin(), sections.end(), FilterData::FilterType::parentObject) -
                            sections.begin());
    auto* parentRow = rowCell<ListPickerCell>(*filter->table(), {parents, 0});
    openPicker(state, *parentRow, *parentRow->picker());
  }
}
BENCHMARK(historyFilterTab)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void openSettings(benchmark::State& state) {
  fillDevice(10000);
  for (auto _ : state) {
    Pushed home;
    measure(state, [&] { home.navigation->pushViewController(SettingsTabBarController::create(), false); });
  }
}
BENCHMARK(openSettings)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The presets tab pressed for the first time, then its parent picker opened.
void settingsPresetsTab(benchmark::State& state) {
  fillDevice(10000);
  for (auto _ : state) {
    Pushed home;
    const auto settings = SettingsTabBarController::create();
    home.navigation->pushViewController(settings, false);
    settleEvents();
    measure(state, [&] { settings->tabButtons()[3]->click(); });
    const auto presets = std::static_pointer_cast<PresetsSettingsViewController>(settings->viewControllers()[3]);
    const auto& sections = presets->taggableDataSource()->displayedSections();
    const int parents = int(std::find(sections.begin(), sections.end(),
                                      TaggableDataTableDataSource::TableSection::parentObjectSection) -
                            sections.begin());
    auto* parentRow = rowCell<ListPickerTagCell>(*presets->tableView(), {parents, 0});
    openPicker(state, *parentRow, *parentRow->picker());
  }
}
BENCHMARK(settingsPresetsTab)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarksInOwnHome(argc, argv); }
