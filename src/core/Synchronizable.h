#pragma once

#include <optional>

// A value that is compared for being in sync with the server's copy, within a tolerance of its own type.
// Local items drop values that the server copy already holds this way.
class Synchronizable {
 public:
  virtual ~Synchronizable() = default;
  // True only for a value of the same type that is equal within that type's tolerance.
  virtual bool isNearlyEqual(const Synchronizable& other) const = 0;

 protected:
  Synchronizable() = default;
  Synchronizable(const Synchronizable&) = default;
  Synchronizable& operator=(const Synchronizable&) = default;
};

template <class T>
bool synchronizableEqual(const std::optional<T>& a, const std::optional<T>& b) {
  if (a && b) return a->isNearlyEqual(*b);
  return !a && !b;
}
