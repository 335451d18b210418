/*
 * Picks the storage directory; an empty GUIDE_HOME counts as unset.
 */
#include "platform/app/AppHome.h"

#include <QStandardPaths>

QString appHomePath() {
  const QString home = qEnvironmentVariable("GUIDE_HOME");
  return home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : home;
}
