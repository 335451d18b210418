/*
 * Formats coordinates as a stand-by for an address and checks whether an item is still at a given
 * place.
 */
#include "model/AddressableProtocol.h"

QString AddressableProtocol::coordinatesText(const LocationArea& area) {
  return QString::asprintf("(%.3f, %.3f)", area.latitude, area.longitude);
}

bool AddressableProtocol::standsAt(double latitude, double longitude) const {
  // Exact equality suits values taken unchanged from an earlier location() call.
  const auto area = location();
  return area && area->latitude == latitude && area->longitude == longitude;
}
