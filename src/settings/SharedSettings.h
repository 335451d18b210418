#pragma once

#include "model/UserSettingsDelegate.h"

// The settings manager behind what the model reads of the settings. Looked up at each call, so that it is
// always the settings of the moment, made on first use as a direct call would.
class SharedSettings : public UserSettingsDelegate {
 public:
  std::shared_ptr<UserServerData> userData() const override;
  bool isVisuallyImpairedMode() const override;
  QSet<QString> allPreferredLanguageIds() const override;
  QString currentLanguageId() const override;
  QStringList languageIds() const override;
  QStringList alphabetCompatibleLanguageCodes() const override;
  std::optional<QString> recordingPresetLanguage() const override;
  bool isDeveloperModeInForce() const override;
  bool isEditingEnabled() const override;
  std::map<QString, bool>& pendingFavObjectIds() override;
  void noteChange() override;
};
