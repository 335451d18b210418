#pragma once

// Hands the folders below the managers they may not name: the settings, the server link, sensing and
// playback. Called once by each program before it starts them (the application, the test and benchmark
// mains).
class LowerLayerDelegates {
 public:
  static void registerAll();
};
