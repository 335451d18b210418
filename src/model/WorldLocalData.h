#pragma once

#include "model/WorldData.h"

// The user's own objects: those made on the device and the local copies of server objects.
class WorldLocalData : public WorldData {
 public:
  static std::shared_ptr<WorldLocalData> shared();

 private:
  WorldLocalData() = default;
};
