#pragma once

#include "core/ApproxNumber.h"
#include "platform/location/BeaconReading.h"

// What is known of one spot beacon: its signal, its distance class and its distance in metres.
struct BeaconInfo {
  using Proximity = BeaconReading::Proximity;

  // The distance ranges from a quarter to four times the radio's estimate.
  static BeaconInfo fromReading(const BeaconReading& reading);

  // The same beacon seen again: the stronger signal, the farthest known distance class and, each on its own,
  // the smaller distance value, minimum and maximum.
  BeaconInfo merged(const BeaconInfo& other) const;

  bool operator==(const BeaconInfo& other) const = default;

  int rssi = 0;
  Proximity proximity = Proximity::unknown;
  ApproxNumber approxDistance{0.0, 0.0, 0.0};
};
