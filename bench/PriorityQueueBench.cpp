#include "core/PriorityQueue.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

// Draining n entries: each pop takes the first of the entries kept in their order.
static void pushThenPopAll(benchmark::State& state) {
  const auto size = static_cast<int>(state.range(0));
  QStringList keys;
  for (int i = 0; i < size; ++i) keys.append(QStringLiteral("object-%1").arg(i));
  for (auto _ : state) {
    PriorityQueue<QString, QStringList> queue;
    for (int i = 0; i < size; ++i) queue.push(keys[i], {keys[i]}, double((i * 7919) % size));
    while (auto popped = queue.pop()) benchmark::DoNotOptimize(popped);
  }
  state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(pushThenPopAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
