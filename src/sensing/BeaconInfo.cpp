/*
 * Turns single beacon readings into distance estimates with bounds, and folds repeated sightings
 * of one beacon into one record.
 */
#include "sensing/BeaconInfo.h"

#include <algorithm>

BeaconInfo BeaconInfo::fromReading(const BeaconReading& reading) {
  const double a = reading.accuracy;
  // An estimate of 2 m gives the range 0.5 to 8 m.
  return BeaconInfo{reading.rssi, reading.proximity, ApproxNumber(a, 0.25 * a, 4.0 * a)};
}

BeaconInfo BeaconInfo::merged(const BeaconInfo& other) const {
  // Unknown (0) gives way to any known class; of two known classes the farther one is kept.
  const Proximity kept = proximity == Proximity::unknown         ? other.proximity
                         : other.proximity == Proximity::unknown ? proximity
                                                                 : std::max(proximity, other.proximity);
  // Distances 2 (0.5 to 8) and 3 (0.75 to 12) merge to 2 (0.5 to 8).
  const ApproxNumber& d = other.approxDistance;
  return BeaconInfo{std::max(rssi, other.rssi), kept,
                    ApproxNumber(std::min(approxDistance.value, d.value), std::min(approxDistance.min, d.min),
                                 std::min(approxDistance.max, d.max))};
}
