// What the tiles of a map cost as they arrive from a server on loopback: a server that sends PNGs of 5500 x 5500
// pixels (about 100 KB each), one that sends tiles of 1024 pixels, and honest tiles of 256 pixels, more of them than
// the memory holds. The arguments are the side the server sends and the number of tiles asked for at once. Per case:
// the seconds until every tile was answered, the main thread's longest block meanwhile, what the tile source holds in
// memory at the end, and what the process grew by, at the end and at its highest (sampled on every turn of the event
// loop while the tiles came).
#include "MainThreadWatch.h"
#include "OffscreenBenchmarks.h"
#include "PictureFiles.h"
#include "platform/LoopbackHttpServer.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/map/MapTileSource.h"

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

void arrivingTiles(benchmark::State& state) {
  const int side = int(state.range(0));
  const int count = int(state.range(1));
  const QByteArray png = GeneratedTiles::plainPng({side, side}, GeneratedTiles::tileColour);
  LoopbackHttpServer server([&](const QString&) { return LoopbackHttpServer::Response{200, "image/png", png}; });
  std::vector<MapTileSource::TileKey> keys;
  for (int i = 0; i < count; ++i) keys.push_back({15, 17000 + i % 20, 11000 + i / 20});

  for (auto _ : state) {
    QTemporaryDir cache;
    MapTileSource tiles(GeneratedTiles::urlTemplate(server), QString(), cache.path());
    QSet<MapTileSource::TileKey> shown;
    QObject::connect(&tiles, &MapTileSource::tileReady, [&](const MapTileSource::TileKey& key) { shown.insert(key); });
    const auto refused = [&] {
      return int(std::count_if(keys.begin(), keys.end(), [&](const auto& key) { return tiles.hasFailed(key); }));
    };
    const double residentBefore = PictureFiles::residentMiB();
    double highest = residentBefore;
    MainThreadWatch watch;
    watch.start();
    for (const auto& key : keys) tiles.tile(key);
    const double seconds = PictureFiles::secondsUntil(
        [&] {
          highest = std::max(highest, PictureFiles::residentMiB());
          return int(shown.size()) + refused() == count;
        },
        300);
    watch.stop();
    if (seconds < 0) state.SkipWithError("Not every tile was answered within 300 s");
    state.SetIterationTime(std::max(seconds, 0.0));
    state.counters["tiles_shown"] = double(shown.size());
    state.counters["tiles_refused"] = refused();
    state.counters["held_MiB"] = double(tiles.memoryBytes()) / (1024 * 1024);
    state.counters["resident_added_MiB"] = PictureFiles::residentMiB() - residentBefore;
    state.counters["highest_resident_added_MiB"] = highest - residentBefore;
    state.counters["longest_main_thread_block_ms"] = double(watch.longestBlockMs());
  }
  state.counters["sent_KiB"] = double(png.size()) / 1024;
}
BENCHMARK(arrivingTiles)
    ->Args({5500, 8})
    ->Args({1024, 8})
    ->Args({256, 400})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
