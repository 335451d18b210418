#include "model/WorldLocalData.h"

#include "platform/app/SharedInstance.h"

std::shared_ptr<WorldLocalData> WorldLocalData::shared() {
  return SharedInstance<WorldLocalData>::get([] { return std::shared_ptr<WorldLocalData>(new WorldLocalData()); });
}
