#pragma once

// Told on the main thread when something comes close to the screen (the ear) or goes away again.
class DeviceProximityDelegate {
 public:
  virtual ~DeviceProximityDelegate() = default;

  virtual void onProximityOn() = 0;
  virtual void onProximityOff() = 0;
};
