/*
 * Chooses one sensor source from the environment, a script winning over an NMEA log; a variable
 * set to an empty string counts as unset.
 */
#include "platform/location/DeviceSensors.h"

#include "platform/location/PositioningDeviceSensors.h"
#include "platform/location/ReplayDeviceSensors.h"

std::shared_ptr<DeviceSensors> DeviceSensors::makeDefault() {
  const QString script = qEnvironmentVariable("GUIDE_SENSOR_SCRIPT");
  if (!script.isEmpty()) {
    // Playing begins before the caller can set a delegate, so early readings may pass unheard.
    auto replay = ReplayDeviceSensors::create(script);
    replay->play();
    return replay;
  }
  const QString nmeaFile = qEnvironmentVariable("GUIDE_NMEA_FILE");
  if (!nmeaFile.isEmpty()) return PositioningDeviceSensors::createFromNmeaFile(nmeaFile);
  return PositioningDeviceSensors::createWithDefaultSource();
}
