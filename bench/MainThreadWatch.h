#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// While it watches, a timer that should fire every millisecond shows how long the main thread was held between
// two turns of its event loop: what the user feels as a frozen screen.
class MainThreadWatch {
 public:
  MainThreadWatch() {
    QObject::connect(&_ticks, &QTimer::timeout,
                     [this] { _longestBlockMs = std::max(_longestBlockMs, _sinceTick.restart()); });
  }
  void start() {
    _sinceTick.start();
    _ticks.start(1);
  }
  // The gap since the last tick counts too: the watched work may end before the timer had its turn.
  void stop() {
    _longestBlockMs = std::max(_longestBlockMs, _sinceTick.elapsed());
    _ticks.stop();
  }
  qint64 longestBlockMs() const { return _longestBlockMs; }

 private:
  QTimer _ticks;
  QElapsedTimer _sinceTick;
  qint64 _longestBlockMs = 0;
};
