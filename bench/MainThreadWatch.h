#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <vector>

// While it watches, a timer that should fire every millisecond shows how long the main thread was held between
// two turns of its event loop: what the user feels as a frozen screen.
class MainThreadWatch {
 public:
  MainThreadWatch() {
    QObject::connect(&_ticks, &QTimer::timeout, [this] { noteBlock(_sinceTick.restart()); });
  }
  void start() {
    _sinceTick.start();
    _ticks.start(1);
  }
  // The gap since the last tick counts too: the watched work may end before the timer had its turn.
  void stop() {
    noteBlock(_sinceTick.elapsed());
    _ticks.stop();
  }
  qint64 longestBlockMs() const { return _longestBlockMs; }
  // How often the main thread was held longer than that, for a watch over a long run of work.
  int blocksLongerThan(qint64 milliseconds) const {
    return int(std::count_if(_longBlocksMs.begin(), _longBlocksMs.end(),
                             [milliseconds](qint64 block) { return block > milliseconds; }));
  }

 private:
  // Shorter blocks are a timer's ordinary lateness, and a long run would gather millions of them.
  static constexpr qint64 keptBlockMs = 20;

  void noteBlock(qint64 milliseconds) {
    _longestBlockMs = std::max(_longestBlockMs, milliseconds);
    if (milliseconds > keptBlockMs) _longBlocksMs.push_back(milliseconds);
  }

  QTimer _ticks;
  QElapsedTimer _sinceTick;
  qint64 _longestBlockMs = 0;
  std::vector<qint64> _longBlocksMs;
};
