#pragma once

#include "server/socketio/ReconnectBackoff.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

// Holds the file downloads back while the disk is full: every answer would be fetched only to be thrown away. One file
// is let through now and then to try whether there is room again: after a wait that doubles from a second up to a
// minute, or at once when the disk has room it did not have when the file last found it full. The first file stored
// ends the hold. Main thread only.
class FullDiskHold {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The bytes free where the files are written; absent when that cannot be told.
  using FreeBytes = std::function<std::optional<qint64>()>;

  static constexpr std::chrono::milliseconds firstWait{1000};
  static constexpr std::chrono::milliseconds longestWait{60000};
  // Less room than this coming back is not worth a try.
  static constexpr qint64 roomWorthATry = 64 * 1024;

  FullDiskHold(Clock clock, FreeBytes freeBytes);

  // The free bytes of the data folder.
  static std::optional<qint64> freeBytesOfTheData();

  bool isHolding() const { return _full.has_value(); }
  // Whether a file may be asked for now: no hold, or its try is due and none runs.
  bool admitsFile() const;
  // A file was asked for; while the disk is full it is the hold's try, and no other goes while it runs.
  void noteFileStarted();
  // A file found the disk full. Only the hold's try lengthens the wait: the files that ran beside the first one to
  // find the disk full tell nothing new.
  void noteNoRoom(bool wasTry);
  // A file was stored, or found already there: the disk takes files again.
  void noteRoom();
  // The try ended without telling whether there is room: another may go.
  void noteTryEnded();

 private:
  struct Full {
    std::chrono::steady_clock::time_point notBefore;
    std::optional<qint64> freeBytes;
    bool tryRunning = false;
  };

  bool hasRoomCome() const;

  Clock _clock;
  FreeBytes _freeBytes;
  ReconnectBackoff _waits{firstWait, longestWait, 0.0};
  std::optional<Full> _full;
};
