#include "platform/app/SharedInstance.h"

#include <vector>

namespace SharedInstances {
namespace {
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<void (*)()>& resets() {
  static std::vector<void (*)()> functions;
  return functions;
}
}  // namespace

void registerReset(void (*reset)()) {
  std::lock_guard lock(registryMutex());
  resets().push_back(reset);
}

void resetAll() {
  // Later instances tend to depend on earlier ones, so they go first; an instance whose destructor
  // made another anew is caught by the second round.
  for (int round = 0; round < 2; ++round) {
    std::vector<void (*)()> functions;
    {
      std::lock_guard lock(registryMutex());
      functions = resets();
    }
    for (auto it = functions.rbegin(); it != functions.rend(); ++it) (*it)();
  }
}

}  // namespace SharedInstances
