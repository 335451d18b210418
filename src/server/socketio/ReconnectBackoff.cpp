/*
 * Computes the wait before each reconnection attempt from a count of the attempts so far, which
 * only reset takes back to 0.
 */
#include "server/socketio/ReconnectBackoff.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this the doubling has long passed any sensible maximum.
constexpr int maxDoublings = 30;

}  // namespace

ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds base, std::chrono::milliseconds maximum,
                                   double randomizationFactor)
    : _base(base), _maximum(maximum), _randomizationFactor(std::clamp(randomizationFactor, 0.0, 1.0)) {}

std::chrono::milliseconds ReconnectBackoff::nextDelay(double random) {
  const double grown = static_cast<double>(_base.count()) * std::ldexp(1.0, std::min(_attempts, maxDoublings));
  ++_attempts;
  const double spread = 1.0 + _randomizationFactor * (2.0 * std::clamp(random, 0.0, 1.0) - 1.0);
  // Capped after the spread: base 1000, factor 0.5 and two earlier attempts give 4000, spread to
  // between 2000 and 6000, and a maximum of 5000 cuts the top.
  const double delay = std::min(grown * spread, static_cast<double>(_maximum.count()));
  return std::chrono::milliseconds(std::llround(std::max(delay, 0.0)));
}
