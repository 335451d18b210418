#pragma once

class QGeoPositionInfo;

// One position reading of the location source. Accuracies are negative when the source does not know them.
struct LocationFix {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;
  double horizontalAccuracy = -1.0;
  double verticalAccuracy = -1.0;

  static LocationFix fromPositionInfo(const QGeoPositionInfo& info);
};
