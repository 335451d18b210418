#pragma once

#include <QStringList>

// The languages the user prefers, as the phone lists them in its settings.
class DeviceLanguages {
 public:
  static QStringList preferredTags();
  // Qt answers "C" for the C and POSIX locales, whose messages and formats are English: such a desktop
  // prefers English, so that it is still offered texts instead of only language-independent ones.
  static QStringList fromUiLanguages(const QStringList& uiLanguages);
};
