#pragma once

#include <QPointF>

#include <deque>

// Estimates the velocity of a drag from its last moves, as a pan gesture reports it on release: the
// distance covered over the most recent stretch of time, in points per second.
class VelocityTracker {
 public:
  // Moves older than this against the newest do not count.
  static constexpr qint64 windowMilliseconds = 100;

  void reset() { _samples.clear(); }
  void addSample(qint64 milliseconds, const QPointF& position);
  // Zero without two samples. Moves within one millisecond count as made in one.
  QPointF velocity() const;

 private:
  struct Sample {
    qint64 time;
    QPointF position;
  };
  std::deque<Sample> _samples;
};
