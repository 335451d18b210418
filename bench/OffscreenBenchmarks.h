#pragma once

#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GuideStyle.h"
#include "playback/LowerLayerDelegates.h"
#include "support/ClosedLoopbackPort.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Runs the benchmarks that the arguments select, once the caller's application object exists.
inline int runBenchmarks(int argc, char** argv) {
  LowerLayerDelegates::registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The main of a benchmark that makes widgets: offscreen unless a platform was asked for, and in the application's
// style and icon theme, so that it measures what the application draws and lays out.
inline int runOffscreenBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  AssetCatalog::useIconTheme();
  GuideStyle::install();
  return runBenchmarks(argc, argv);
}

// The main of a benchmark of screens that need no server: their files land in a home of its own, so that nothing of
// the user's is touched, and the server link finds a port that refuses it.
inline int runOffscreenBenchmarksInOwnHome(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  pointServersAtClosedPort();
  return runOffscreenBenchmarks(argc, argv);
}

// Runs what the last act queued, and what that queued in turn.
inline void settleEvents() {
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
