#include "model/AddressableProtocol.h"

QString AddressableProtocol::coordinatesText(const LocationArea& area) {
  return QString::asprintf("(%.3f, %.3f)", area.latitude, area.longitude);
}
