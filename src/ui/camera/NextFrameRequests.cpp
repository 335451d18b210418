/*
 * Two atomic flags hold what is wanted of the next camera frame, and taking one with an exchange
 * also resets it, so repeated requests before a frame arrives collapse into one. The settings are
 * asked anew at each check, and no right is remembered between request and frame.
 */
#include "ui/camera/NextFrameRequests.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "platform/app/Log.h"
#include "settings/SettingsManager.h"

#include <QApplication>
#include <QUuid>

// The button shows only to those who may create, but a hidden button is no check.
bool NextFrameRequests::requestObject() {
  if (!mayCreateObject()) return false;
  _createObjectOnNextFrame = true;
  return true;
}

bool NextFrameRequests::requestSnapshot() {
  // A pending object request refuses the snapshot; in the reverse order both flags stay set,
  // because requestObject does not look at the snapshot flag.
  if (!SettingsManager::shared()->isDeveloperModeInForce() || _createObjectOnNextFrame) return false;
  _doSaveNextFrame = true;
  return true;
}

void NextFrameRequests::clear() {
  _createObjectOnNextFrame = false;
  _doSaveNextFrame = false;
}

bool NextFrameRequests::mayCreateObject() {
  if (SettingsManager::shared()->isObjectCreationAllowed()) return true;
  Log::print(QStringLiteral("Object creation is not allowed"));
  return false;
}

void NextFrameRequests::saveSnapshot(const QImage& frame) {
  // Developer mode may have ended while the frame was on its way.
  if (!SettingsManager::shared()->isDeveloperModeInForce()) return;
  const QByteArray data = FileStore::jpegData(frame);
  // Leaving on empty data comes before the beep, so a frame that gave no JPEG stays silent and
  // writes no file.
  if (data.isEmpty()) return;
  const auto path = FileSystemManager::shared()->filePath(FileSystemManager::FileType::temp,
                                                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                                          QStringLiteral("test.jpg"));
  if (!path) return;
  QApplication::beep();
  FileStore::writeAtomically(*path, data);
}
