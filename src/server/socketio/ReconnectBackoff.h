#pragma once

#include <chrono>

// Growing delays between reconnection attempts: the base delay doubles with every attempt up to the
// maximum, each one spread by the randomisation factor so that many clients do not return at once.
class ReconnectBackoff {
 public:
  ReconnectBackoff(std::chrono::milliseconds base, std::chrono::milliseconds maximum, double randomizationFactor);

  // The delay before the next attempt; random is a number in [0, 1).
  std::chrono::milliseconds nextDelay(double random);
  int attempts() const { return _attempts; }
  void reset() { _attempts = 0; }

 private:
  std::chrono::milliseconds _base;
  std::chrono::milliseconds _maximum;
  double _randomizationFactor;
  int _attempts = 0;
};
