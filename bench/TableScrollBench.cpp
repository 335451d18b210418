// What opening and scrolling a list of ten thousand objects costs: the rows in sight are dequeued, filled
// and measured, and each frame of a scroll places them anew. The counters say how many widgets the table
// holds, which must stay at a screenful however long the list is.
#include "OffscreenBenchmarks.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

const QString cellId = QStringLiteral("ObjectCell");

class ObjectCell : public TableViewCell {
 public:
  ObjectCell() : name(new QLabel), detail(new QLabel) {
    detail->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(name);
    layout->addWidget(detail);
  }
  QLabel* name;
  QLabel* detail;
};

class Objects : public TableViewDataSource {
 public:
  explicit Objects(int count) : _count(count) {}
  int numberOfRows(TableView&, int) const override { return _count; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    auto* cell = static_cast<ObjectCell*>(table.dequeueReusableCell(cellId, indexPath));
    cell->name->setText(QStringLiteral("Object %1").arg(indexPath.row));
    // Every third row wraps onto a second line, so rows differ in height as real ones do.
    cell->detail->setText(indexPath.row % 3 == 0 ? QStringLiteral("A longer description of this object that needs "
                                                                  "more than one line at the width of a phone")
                                                 : QStringLiteral("Near the entrance"));
    return cell;
  }

 private:
  int _count;
};

void makeTable(TableView& table, Objects& objects) {
  table.registerCell(cellId, [] { return new ObjectCell; });
  table.resize(430, 860);
  table.setDataSource(&objects);
  table.show();
  table.layoutRows();
}

void openTable(benchmark::State& state) {
  Objects objects(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TableView table;
    makeTable(table, objects);
    benchmark::DoNotOptimize(table.visibleRows());
    state.counters["widgets"] = table.widgetCount();
  }
}
BENCHMARK(openTable)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// One iteration is one frame of a steady flick: the list moves by 40 points and places its rows.
void scrollFrame(benchmark::State& state) {
  Objects objects(static_cast<int>(state.range(0)));
  TableView table;
  makeTable(table, objects);
  QScrollBar* bar = table.verticalScrollBar();
  for (auto _ : state) {
    const int next = bar->value() + 40;
    bar->setValue(next > bar->maximum() ? 0 : next);
  }
  state.counters["widgets"] = table.widgetCount();
  state.counters["rowsInSight"] = static_cast<double>(table.visibleRows().size());
}
BENCHMARK(scrollFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A jump far down the list (a scroll bar dragged): every row in sight is new.
void jumpFrame(benchmark::State& state) {
  Objects objects(static_cast<int>(state.range(0)));
  TableView table;
  makeTable(table, objects);
  QScrollBar* bar = table.verticalScrollBar();
  int frame = 0;
  for (auto _ : state) bar->setValue((++frame * 7919 * 40) % std::max(1, bar->maximum()));
  state.counters["widgets"] = table.widgetCount();
}
BENCHMARK(jumpFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return runOffscreenBenchmarks(argc, argv); }
