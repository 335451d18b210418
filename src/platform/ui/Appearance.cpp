#include "platform/ui/Appearance.h"

#include "platform/app/SharedInstance.h"

std::shared_ptr<Appearance> Appearance::shared() {
  return SharedInstance<Appearance>::get([] { return std::make_shared<Appearance>(); });
}
