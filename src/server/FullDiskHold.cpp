/*
 * One optional record carries the hold: a file that finds no room creates it, a file started
 * meanwhile marks it busy, and a stored file erases it.
 */
#include "server/FullDiskHold.h"

#include "core/FileSystemManager.h"

#include <QStorageInfo>

FullDiskHold::FullDiskHold(Clock clock, FreeBytes freeBytes)
    : _clock(std::move(clock)), _freeBytes(std::move(freeBytes)) {}

std::optional<qint64> FullDiskHold::freeBytesOfTheData() {
  const QStorageInfo storage(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::data));
  if (!storage.isValid()) return std::nullopt;
  return storage.bytesAvailable();
}

bool FullDiskHold::admitsFile() const {
  if (!_full) return true;
  return !_full->tryRunning && (_clock() >= _full->notBefore || hasRoomCome());
}

void FullDiskHold::noteFileStarted() {
  if (_full) _full->tryRunning = true;
}

bool FullDiskHold::hasRoomCome() const {
  if (!_full->freeBytes) return false;
  const auto now = _freeBytes();
  // With 1000 bytes free at the last failure, 66536 must be free now.
  return now && *now >= *_full->freeBytes + roomWorthATry;
}

void FullDiskHold::noteNoRoom(bool wasTry) {
  // Of four files failing together, only the first, which creates the hold, sets a wait.
  if (_full && !wasTry) return;
  if (!_full) _full.emplace();
  _full->tryRunning = false;
  _full->notBefore = _clock() + _waits.nextDelay(0.0);
  _full->freeBytes = _freeBytes();
}

void FullDiskHold::noteRoom() {
  _full.reset();
  _waits.reset();
}

void FullDiskHold::noteTryEnded() {
  // The due time stays as it was, so no new wait begins.
  if (_full) _full->tryRunning = false;
}
