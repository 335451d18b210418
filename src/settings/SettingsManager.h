#pragma once

#include "core/ObservableObject.h"
#include "core/TaggableData.h"
#include "model/UserServerData.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// The application's preferences and the current user.
class SettingsManager : public ObservableObject {
 public:
  // One language the visitor reads.
  struct LanguageInfo {
    QString id;
    QString languageCode;
  };

  static std::shared_ptr<SettingsManager> shared();
  static std::shared_ptr<SettingsManager> create() { return std::shared_ptr<SettingsManager>(new SettingsManager()); }

  // The current user: always present; its user id is absent while nobody is signed in.
  std::shared_ptr<UserServerData> userData() const { return _userData; }

  bool isVisuallyImpairedMode() const { return _isVisuallyImpairedMode; }
  void setVisuallyImpairedMode(bool on) { _isVisuallyImpairedMode = on; }

  // Talking to the test server instead of the production one; the server's data are kept apart for it.
  bool isSandboxModeEnabled() const { return _isSandboxModeEnabled; }
  void setSandboxModeEnabled(bool on) { _isSandboxModeEnabled = on; }

  // The visitor's languages in order, the pseudo-language "independent" among them.
  const std::vector<LanguageInfo>& languages() const { return _languages; }
  void setLanguages(std::vector<LanguageInfo> languages);
  // The ids of languages(); "independent" is always among them.
  const QSet<QString>& allPreferredLanguageIds() const { return _allPreferredLanguageIds; }
  // The preferred codes followed by those sharing an alphabet with them; names of persons are looked up along it.
  const QStringList& alphabetCompatibleLanguageCodes() const { return _alphabetCompatibleLanguageCodes; }
  void setAlphabetCompatibleLanguageCodes(QStringList codes) { _alphabetCompatibleLanguageCodes = std::move(codes); }
  // The language texts are shown and spoken in.
  const QString& currentLanguageId() const { return _currentLanguageId; }
  void setCurrentLanguageId(QString languageId) { _currentLanguageId = std::move(languageId); }
  // The default tags of new recordings; its "Language" is the default language of new spoken entries.
  std::shared_ptr<TaggableData> recordingPresets() const { return _recordingPresets; }
  bool isDeveloperMode() const { return _isDeveloperMode; }
  void setDeveloperMode(bool on) { _isDeveloperMode = on; }
  // Off, the user's own objects are shown but cannot be changed or merged.
  bool isEditingEnabled() const { return _isEditingEnabled; }
  void setEditingEnabled(bool on) { _isEditingEnabled = on; }
  // Favourite changes not yet sent to the server, by object id.
  std::map<QString, bool>& pendingFavObjectIds() { return _pendingFavObjectIds; }

 protected:
  SettingsManager();

 private:
  std::shared_ptr<UserServerData> _userData;
  bool _isVisuallyImpairedMode = false;
  bool _isSandboxModeEnabled = false;
  std::vector<LanguageInfo> _languages;
  QSet<QString> _allPreferredLanguageIds;
  QStringList _alphabetCompatibleLanguageCodes;
  QString _currentLanguageId;
  std::shared_ptr<TaggableData> _recordingPresets = TaggableData::create();
  bool _isDeveloperMode = false;
  bool _isEditingEnabled = true;
  std::map<QString, bool> _pendingFavObjectIds;
};
