#pragma once

#include <QtGlobal>

// One beacon of a ranging result, as the radio reports it.
struct BeaconReading {
  // The coarse distance class; the values are those of the beacon platform.
  enum class Proximity { unknown = 0, immediate = 1, near = 2, far = 3 };

  quint16 major = 0;
  quint16 minor = 0;
  // dBm.
  int rssi = 0;
  Proximity proximity = Proximity::unknown;
  // Estimated distance in metres; negative when unknown.
  double accuracy = -1.0;
};
