/*
 * Notes the locale settings when made and restores them when destroyed, telling an unset LOCPATH
 * from an empty one.
 */
#include "support/SavedLocale.h"

#include <clocale>

SavedLocale::SavedLocale() : _localePath(qgetenv("LOCPATH")), _numeric(std::setlocale(LC_NUMERIC, nullptr)) {}

SavedLocale::~SavedLocale() {
  QLocale::setDefault(_locale);
  std::setlocale(LC_NUMERIC, _numeric.c_str());
  if (_localePath.isNull())
    qunsetenv("LOCPATH");
  else
    qputenv("LOCPATH", _localePath);
}
