#pragma once

#include <QIcon>

// The icons of the screens by their asset names; each is loaded once. A missing one is a null icon.
class GlobalIcon {
 public:
  static QIcon locationSignalGood();
  static QIcon locationSignalWeek();
  static QIcon locationSignalNone();
  static QIcon compassSignalGood();
  static QIcon compassSignalWeek();
  static QIcon compassSignalNone();
  static QIcon sandboxWarning();
  static QIcon alertIcon();
  static QIcon errorIcon();
  static QIcon filterIcon();
  static QIcon playIcon();
  static QIcon playPauseIcon();
  static QIcon playPrevIcon();
  static QIcon playNextIcon();
  static QIcon showTextOnIcon();
  static QIcon showTextOffIcon();
  static QIcon lectorIcon();
  static QIcon favouriteOn();
  static QIcon favouriteOff();
  static QIcon playThumb();
  static QIcon objectLocked();
  static QIcon objectUnlockable();
  static QIcon objectUnlocked();
};
