#pragma once

#include "playback/LowerLayerDelegates.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Runs the benchmarks that the arguments select, once the caller's application object exists.
inline int runBenchmarks(int argc, char** argv) {
  LowerLayerDelegates::registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The main of a benchmark that draws widgets: offscreen unless a platform was asked for.
inline int runOffscreenBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  return runBenchmarks(argc, argv);
}
