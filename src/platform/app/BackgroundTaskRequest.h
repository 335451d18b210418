#pragma once

#include <QDateTime>
#include <QString>

// A request to run the task registered under the identifier, not before the earliest begin date.
struct BackgroundTaskRequest {
  QString identifier;
  QDateTime earliestBeginDate;
};
