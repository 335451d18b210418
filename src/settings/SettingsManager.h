#pragma once

#include "core/FileStore.h"
#include "core/ObservableObject.h"
#include "model/FilterData.h"
#include "model/TaggableData.h"
#include "model/UserServerData.h"

#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class PlannedPlaceData;

// The application's preferences and the current user.
class SettingsManager : public ObservableObject {
 public:
  // One language the visitor reads.
  struct LanguageInfo {
    QString id;
    QString languageCode;

    QString displayName() const;
    QString flagAndName() const;
  };
  // The name of the language of a language id, as the visitor reads it: never the bare code.
  static QString languageName(const QString& languageId) { return LanguageInfo{languageId, languageId}.displayName(); }

  // The filter that decides what is played: language, content flags and groups only. The groups in which the
  // signed-in user is a member count as on unless the user switched them off, so the filter follows the user and
  // tells its observers (the home, sensing, its editor) when the memberships change: signing in or out, say.
  class PlayingFilter : public FilterData, public Observer {
   public:
    static std::shared_ptr<PlayingFilter> create(const std::shared_ptr<FilterData>& masterData) {
      return std::shared_ptr<PlayingFilter>(new PlayingFilter(masterData));
    }
    bool supportsFilterType(FilterType kind) const override;
    // From now on the memberships are this user's.
    void followUser(const std::shared_ptr<UserData>& user);
    void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                       bool fromChild) override;

   protected:
    using FilterData::FilterData;

   private:
    QSet<QString> _memberGroupIds;
  };

  // The default tags of new recordings and new own objects.
  class RecordingPresets : public TaggableData {
   public:
    static std::shared_ptr<RecordingPresets> create() {
      return std::shared_ptr<RecordingPresets>(new RecordingPresets());
    }
    bool supportsTag(const QString& key) const override;
    void replaceTags(const QMap<QString, QString>& tags);

   protected:
    RecordingPresets() = default;
  };

  // The automatic save's key of the settings.
  static inline const QString autoSaveKey = QStringLiteral("settings");

  static std::shared_ptr<SettingsManager> shared();
  static std::shared_ptr<SettingsManager> create();

  // The current user: always present; its user id is absent while nobody is signed in.
  std::shared_ptr<UserServerData> userData() const { return _userData; }

  bool isVisuallyImpairedMode() const { return _isVisuallyImpairedMode; }
  // The mode decides the playing filter's accessibility flags, so a switch is a change of the playing filter.
  void setVisuallyImpairedMode(bool on);

  // Talking to the test server instead of the production one; the server's data are kept apart for it.
  bool isSandboxModeEnabled() const { return _isSandboxModeEnabled; }
  void setSandboxModeEnabled(bool on) { _isSandboxModeEnabled = on; noteChange(); }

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
  // Rebuilds the languages from the platform's preferred-language tags; the first becomes the current one.
  void setPreferredLanguageTags(const QStringList& tags);
  void setCurrentLanguageId(QString languageId) { _currentLanguageId = std::move(languageId); noteChange(); }
  // The languages a filter is edited and asked for in: the visitor's, and before the pseudo-language
  // "independent" those the filter enables beyond them (a language chosen for one object) and those asked for.
  std::vector<LanguageInfo> filterLanguages(const FilterData& filter, const QSet<QString>& alsoListed = {}) const;
  // Languages the visitor added beyond the preferred ones by choosing them for an object; not stored.
  const QStringList& alternativeLanguageIds() const { return _alternativeLanguageIds; }
  void setAlternativeLanguageIds(QStringList languageIds) { _alternativeLanguageIds = std::move(languageIds); }
  // The default tags of new recordings; its "Language" is the default language of new spoken entries.
  std::shared_ptr<RecordingPresets> recordingPresets() const { return _recordingPresets; }
  // The stored switch; developer functions check isDeveloperModeInForce().
  bool isDeveloperMode() const { return _isDeveloperMode; }
  void setDeveloperMode(bool on) { _isDeveloperMode = on; noteChange(); }
  // A switch in a local file grants nothing by itself: the current user must also hold the developer right.
  bool isDeveloperModeInForce() const;
  // Off, the user's own objects are shown but cannot be changed or merged.
  bool isEditingEnabled() const { return _isEditingEnabled; }
  void setEditingEnabled(bool on) { _isEditingEnabled = on; noteChange(); }
  bool isShowMyObjectsEnabled() const { return _isShowMyObjectsEnabled; }
  void setShowMyObjectsEnabled(bool on) { _isShowMyObjectsEnabled = on; noteChange(); }
  bool isAutoplayEnabled() const { return _isAutoplayEnabled; }
  void setAutoplayEnabled(bool on) { _isAutoplayEnabled = on; noteChange(); }
  bool isObjectCreationEnabled() const { return _isObjectCreationEnabled; }
  void setObjectCreationEnabled(bool on) { _isObjectCreationEnabled = on; noteChange(); }
  bool isSilentModeEnabled() const { return _isSilentModeEnabled; }
  void setSilentModeEnabled(bool on) { _isSilentModeEnabled = on; noteChange(); }
  bool isHearingImpairedMode() const { return _isHearingImpairedMode; }
  void setHearingImpairedMode(bool on) { _isHearingImpairedMode = on; noteChange(); }
  // The version of the content terms the user accepted.
  const std::optional<QString>& confirmedLicenseVersion() const { return _confirmedLicenseVersion; }
  void setConfirmedLicenseVersion(std::optional<QString> version) {
    _confirmedLicenseVersion = std::move(version);
    noteChange();
  }
  const std::optional<QString>& lastShownObjectId() const { return _lastShownObjectId; }
  void setLastShownObjectId(std::optional<QString> objectId) { _lastShownObjectId = std::move(objectId); noteChange(); }
  const QString& appVersion() const { return _appVersion; }
  const QString& appPlatform() const { return _appPlatform; }
  const QString& deviceId() const { return _deviceId; }
  // Favourite changes not yet sent to the server, by object id: those of the user signed in now, or of the visitor
  // while nobody is. They belong to whoever made them and wait for that user to be signed in again.
  std::map<QString, bool>& pendingFavObjectIds() { return pendingFavObjectIds(_userData->userId()); }
  std::map<QString, bool>& pendingFavObjectIds(const std::optional<QString>& userId) {
    return _pendingFavObjectIds[userId.value_or(QString())];
  }

  std::shared_ptr<PlayingFilter> playingFilter() const { return _playingFilter; }
  std::shared_ptr<FilterData> defaultPlayingFilter() const { return _defaultPlayingFilter; }
  std::vector<std::shared_ptr<PlannedPlaceData>>& plannedPlaces() { return _plannedPlaces; }

  // Whether the current user may create objects now: the switch is on and some right allows it.
  virtual bool isObjectCreationAllowed() const;
  // The presets' group when the user may create there, else the first such group of the user.
  virtual std::optional<QString> defaultGroupIdForNewObjects() const;
  // Forgets the user, the server's global tags and groups and the object shown last (after a switch of server); the
  // preferences stay. The objects are cleared by the server link, which knows which of them are the user's work.
  virtual void resetServerData();
  // The code that lets a user switch to the sandbox server: GUIDE_SANDBOX_ACCESS_CODE, else the user default
  // "settings/sandboxAccessCode". Nothing is built in; without a configured code the sandbox stays closed.
  static std::optional<QString> sandboxAccessCode();
  static bool acceptsSandboxAccessCode(const QString& typedCode);

  // Main thread only: read at launch, written soon after a change, on entering the background and on quitting.
  virtual void load();
  // The user defaults are written at once; the files, with Writing::inBackground, by the background writer.
  virtual void save(FileStore::Writing writing = FileStore::Writing::now);
  // Tells the automatic save that a setting changed. The setters and the observable parts (playing filter, user,
  // recording presets) tell it themselves; whoever changes the lists in place (planned places,
  // favourites still to send) calls this.
  void noteChange() const;
  // Documents/settings/<name>.json
  static std::optional<QString> settingsFilePath(const QString& name);

 protected:
  SettingsManager();

 private:
  struct Switch {
    QString key;
    bool SettingsManager::*field;
    bool byDefault;
  };
  static const std::vector<Switch>& switches();

  bool mayCreateInGroup(const QString& groupId) const;
  // Each change of the parts that announce their changes is a change of the settings.
  void watchParts();
  void followUser();
  void loadDefaults();
  void loadPendingFavourites();
  void readPendingFavourites(const QString& key, bool isFavourite);
  void savePendingFavourites() const;
  void saveDefaults() const;
  // Answers nullptr, and reports, when the file is missing or cannot be used; a damaged one is set aside,
  // and the original of one read only in part is copied aside.
  template <class T>
  static std::shared_ptr<T> readSettingsFile(const QString& name, const QString& errorMessage,
                                             std::shared_ptr<T> fresh);
  static std::optional<std::vector<std::shared_ptr<PlannedPlaceData>>> readPlannedPlaces();
  static void writeSettingsFile(const QString& name, const QJsonDocument& content, FileStore::Writing writing);

  bool _isShowMyObjectsEnabled = false;
  bool _isEditingEnabled = true;
  bool _isAutoplayEnabled = true;
  bool _isObjectCreationEnabled = true;
  bool _isSilentModeEnabled = false;
  bool _isDeveloperMode = false;
  bool _isSandboxModeEnabled = false;
  bool _isVisuallyImpairedMode = false;
  bool _isHearingImpairedMode = false;
  std::optional<QString> _confirmedLicenseVersion;
  std::optional<QString> _lastShownObjectId;
  std::vector<std::shared_ptr<PlannedPlaceData>> _plannedPlaces;
  QString _appVersion;
  QString _appPlatform = QStringLiteral("iOS");
  QString _deviceId;
  std::shared_ptr<UserServerData> _userData;
  // By user id; the empty id stands for nobody signed in.
  std::map<QString, std::map<QString, bool>> _pendingFavObjectIds;
  std::vector<LanguageInfo> _languages;
  QSet<QString> _allPreferredLanguageIds;
  QStringList _alphabetCompatibleLanguageCodes;
  QString _currentLanguageId;
  QStringList _alternativeLanguageIds;
  std::shared_ptr<RecordingPresets> _recordingPresets = RecordingPresets::create();
  std::shared_ptr<FilterData> _defaultPlayingFilter;
  std::shared_ptr<PlayingFilter> _playingFilter;
};
