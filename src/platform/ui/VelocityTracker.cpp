/*
 * Keeps a short queue of timed positions and derives the speed from its oldest and newest entry.
 */
#include "platform/ui/VelocityTracker.h"

#include <algorithm>

void VelocityTracker::addSample(qint64 milliseconds, const QPointF& position) {
  _samples.push_back({milliseconds, position});
  while (_samples.size() > 2 && milliseconds - _samples.front().time > windowMilliseconds) _samples.pop_front();
}

QPointF VelocityTracker::velocity() const {
  if (_samples.size() < 2) return {};
  const Sample& first = _samples.front();
  const Sample& last = _samples.back();
  // 20 points in 50 ms give 400 per second; the minimum of 1 ms prevents a division by zero.
  const double seconds = std::max<qint64>(1, last.time - first.time) / 1000.0;
  return (last.position - first.position) / seconds;
}
