#pragma once

#include <QByteArray>
#include <QLocale>

#include <string>

// Puts the locale back as it was when it was made: Qt's default locale, the C library's numeric locale and
// the folder the C library looks for locales in. Tests that switch to a comma-decimal locale keep one.
class SavedLocale {
 public:
  SavedLocale();
  ~SavedLocale();
  SavedLocale(const SavedLocale&) = delete;
  SavedLocale& operator=(const SavedLocale&) = delete;

 private:
  QLocale _locale;
  QByteArray _localePath;
  std::string _numeric;
};
