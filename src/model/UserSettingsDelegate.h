#pragma once

#include "platform/app/RegisteredDelegate.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class UserServerData;

// The visitor's settings as the model reads them: the current user, the languages and the switches. The
// settings register it; every program does so before it loads a world, as the model cannot do without it.
class UserSettingsDelegate {
 public:
  virtual ~UserSettingsDelegate() = default;
  static std::shared_ptr<UserSettingsDelegate> registered() { return RegisteredDelegate<UserSettingsDelegate>::get(); }

  virtual std::shared_ptr<UserServerData> userData() const = 0;
  virtual bool isVisuallyImpairedMode() const = 0;
  // "independent" is always among them.
  virtual QSet<QString> allPreferredLanguageIds() const = 0;
  virtual QString currentLanguageId() const = 0;
  // The ids of the visitor's languages, first the one read most.
  virtual QStringList languageIds() const = 0;
  // The codes of the languages written in the alphabet of the visitor's; names of persons are read in them.
  virtual QStringList alphabetCompatibleLanguageCodes() const = 0;
  // The language that new recordings get unless one is chosen.
  virtual std::optional<QString> recordingPresetLanguage() const = 0;
  virtual bool isDeveloperModeInForce() const = 0;
  virtual bool isEditingEnabled() const = 0;
  // Favourites changed since the server last confirmed them, by object id.
  virtual std::map<QString, bool>& pendingFavObjectIds() = 0;
  // Whoever changed the favourites in place tells the settings, which save them soon.
  virtual void noteChange() = 0;
};
