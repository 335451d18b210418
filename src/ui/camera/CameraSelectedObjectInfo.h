#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The camera screen's own record of an object in focus, kept apart from the home preview's: a pending
// focus and the selection are each one of these.
struct CameraSelectedObjectInfo {
  QString objectId;
  std::optional<QString> activatorId;
  bool isManualMode = false;
  QDateTime focusTime;
};
