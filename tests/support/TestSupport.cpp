#include "support/TestSupport.h"

#include "platform/app/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <mutex>

void drainMainQueue() {
  // Tasks may post further tasks; a few rounds settle every chain the tests build.
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  QStringList lines;
};

LogCapture::LogCapture() : _state(std::make_shared<State>()) {
  Log::setSink([state = _state](const QString& line) {
    std::lock_guard lock(state->mutex);
    state->lines.append(line);
  });
}

LogCapture::~LogCapture() { Log::setSink({}); }

QStringList LogCapture::lines() const {
  std::lock_guard lock(_state->mutex);
  return _state->lines;
}

bool LogCapture::contains(const QString& line) const { return lines().contains(line); }

TemporaryHome::TemporaryHome() : _previous(qgetenv("GUIDE_HOME")) { qputenv("GUIDE_HOME", _dir.path().toUtf8()); }

TemporaryHome::~TemporaryHome() { qputenv("GUIDE_HOME", _previous); }
