/*
 * Holds the visitor's preferences, the current user, the playing filter, planned places and unsent
 * favourites, and moves them to and from storage. Small values live in the user defaults, while
 * the filter, the user and the places each have a JSON file; load() reads both kinds and save()
 * writes both. The playing filter observes the user's group memberships, so the two must be linked
 * again whenever either object is replaced, as load() does. The user's rights, together with
 * stored switches, decide whether objects may be created and whether developer mode is in force.
 */
#include "settings/SettingsManager.h"

#include "core/AppUtilities.h"
#include "core/AutoSave.h"
#include "core/DecodingError.h"
#include "core/DecodingReport.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "model/WorldServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/DeviceIdentity.h"
#include "platform/app/DeviceLanguages.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "settings/PlannedPlaceData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// These spellings are the storage format: after changing one, load() no longer finds what was
// saved under the old one.
const QString currentLangIdKey = QStringLiteral("CurrentLangId");
const QString confirmedLicenseVersionKey = QStringLiteral("ConfirmedLicenseVersion");
const QString lastShownObjectIdKey = QStringLiteral("LastShownObjectId");
const QString isDeveloperModeKey = QStringLiteral("IsDeveloperMode");
const QString globalTagsKey = QStringLiteral("GlobalTags");
const QString favouriteOnIdsKey = QStringLiteral("FavouriteOnIds");
const QString favouriteOffIdsKey = QStringLiteral("FavouriteOffIds");
const QString recordingPresetsKey = QStringLiteral("RecordingPresets");
const QString deviceIdKey = QStringLiteral("DeviceId");
// The three file names become <name>.json in the settings folder through settingsFilePath().
const QString playingFilterFile = QStringLiteral("PlayingFilter");
const QString userDataFile = QStringLiteral("UserData");
const QString plannedPlacesFile = QStringLiteral("PlannedPlaces");
const QString playingFilterObserverId = QStringLiteral("PlayingFilter");

// Codes listed together count as sharing an alphabet. The order inside a group matters, because
// setPreferredLanguageTags() appends the codes in that order.
const std::vector<QStringList>& alphabetGroups() {
  static const std::vector<QStringList> groups{
      {"en", "de", "fr", "pl", "pt", "it", "ga", "hu", "la", "lb", "lt", "lv", "fi", "eo", "et", "da",
       "nl", "es", "sv", "cs", "sk", "sl", "hr", "tr", "ca", "bs", "eu", "sq", "af", "aa", "no"},
      {"ru", "bg", "be", "uk", "sr", "cv", "ba", "ky", "kv", "av", "ab", "ce", "mk", "cu"},
      {"ar", "fa", "ku", "ur", "sd", "ps"},
      {"hi", "mr", "sa", "ne", "pa", "pi", "ta"},
      {"zh", "ja"}};
  return groups;
}

QString capitalizedWords(const QString& text) {
  QStringList words = text.split(QLatin1Char(' '));
  for (auto& word : words) {
    // Two spaces in a row give an empty part, which has no first character to change; join() puts
    // the spaces back. "norsk bokmål" becomes "Norsk Bokmål".
    if (!word.isEmpty()) word[0] = word[0].toUpper();
  }
  return words.join(QLatin1Char(' '));
}

// Serves as the playing filter's master. PlayingFilter itself supports only language, content
// flags and groups, so the enabled-only rule and the target type are set here.
std::shared_ptr<FilterData> makeDefaultPlayingFilter() {
  auto filter = FilterData::create(FilterData::GroupDefaultMode::anyPublic, FilterData::LanguageDefaultMode::known);
  filter->setEnabledOnly(true);
  filter->setTargetTypes({QStringLiteral("ios")});
  return filter;
}

// The defaults store answers a QMap, while the server world takes its global tags as a std::map.
std::map<QString, QString> toStdMap(const QMap<QString, QString>& map) {
  std::map<QString, QString> result;
  for (auto it = map.begin(); it != map.end(); ++it) result.emplace(it.key(), it.value());
  return result;
}

// encode() is virtual, so a planned place passed as a plain filter still writes its description.
QJsonObject encoded(const FilterData& filter) {
  QJsonObject json;
  filter.encode(json, CodingContext::file());
  return json;
}

// What the place loses is noted under its index; a place that cannot be read at all is none.
std::shared_ptr<PlannedPlaceData> readPlannedPlace(const QJsonValue& element, const QStringList& placePath,
                                                   DecodingReport& report) {
  auto place = PlannedPlaceData::create();
  // A report of its own lets all partial losses of this place be folded into one note under its
  // index. When decoding throws, this report is dropped and only the error is noted.
  DecodingReport placeReport;
  try {
    if (!element.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {});
    place->decode(element.toObject(), CodingContext::file(&placeReport));
  } catch (const DecodingError& error) {
    report.noteLeftOut(placePath, error.description());
    return nullptr;
  }
  if (!placeReport.isEmpty()) report.noteLeftOut(placePath, placeReport.summary());
  return place;
}

}  // namespace

QString SettingsManager::LanguageInfo::displayName() const {
  if (id == independentLanguageId()) return localizedString(QStringLiteral("independentLanguage"), "Filter");
  const QLocale locale(languageCode);
  // QLocale falls back to the C locale for a code it does not know, so the visitor reads "--
  // unknown --" in translation rather than a bare code.
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
    return QStringLiteral("-- ") + localizedString(QStringLiteral("unknown"), "Localizable") + QStringLiteral(" --");
  }
  // Qt names a language either in itself or in English; the name in the visitor's own language is the closest.
  const QString name = QLocale::system().language() == locale.language() ? locale.nativeLanguageName()
                                                                         : QLocale::languageToString(locale.language());
  return capitalizedWords(name);
}

QString SettingsManager::LanguageInfo::flagAndName() const {
  return languageFlagEmoji(id) + QLatin1Char(' ') + displayName();
}

bool SettingsManager::PlayingFilter::supportsFilterType(FilterType kind) const {
  return kind == FilterType::language || kind == FilterType::contentFlags || kind == FilterType::groups;
}

// Takes the memberships before observing, so objectChanged() has a set to compare with.
// shared_from_this() needs the filter to be owned by a shared_ptr already, which create() ensures.
void SettingsManager::PlayingFilter::followUser(const std::shared_ptr<UserData>& user) {
  _memberGroupIds = user->memberGroupIds();
  user->addObserver(playingFilterObserverId, std::static_pointer_cast<PlayingFilter>(shared_from_this()));
}

// Other changes of the user (a nickname, the favourites) leave the filter's answers as they were.
void SettingsManager::PlayingFilter::objectChanged(const std::shared_ptr<Observable>& observable,
                                                   const QString& /*observerId*/, bool /*fromChild*/) {
  const auto user = std::dynamic_pointer_cast<UserData>(observable);
  if (!user) return;
  auto memberGroupIds = user->memberGroupIds();
  if (memberGroupIds == _memberGroupIds) return;
  // Stored before the observers are told, so a further notice arriving meanwhile is compared with
  // the new set.
  _memberGroupIds = std::move(memberGroupIds);
  markChanged(false, false);
}

// A new preset tag has to be added here; these four are the only keys answered with true.
bool SettingsManager::RecordingPresets::supportsTag(const QString& key) const {
  static const QSet<QString> supported{languageKey, QStringLiteral("UserGroupId"), QStringLiteral("ObjectClass"),
                                       QStringLiteral("ParentObjectId")};
  return supported.contains(key);
}

// Replaces instead of merging: a tag missing from the given map is gone afterwards.
void SettingsManager::RecordingPresets::replaceTags(const QMap<QString, QString>& tags) {
  auto& own = mutableTags();
  own.clear();
  for (auto it = tags.begin(); it != tags.end(); ++it) own[it.key()] = it.value();
}

std::shared_ptr<SettingsManager> SettingsManager::shared() {
  return SharedInstance<SettingsManager>::get([] { return SettingsManager::create(); });
}

// The parts are watched from the start, so changes are noticed even if load() is never called.
std::shared_ptr<SettingsManager> SettingsManager::create() {
  auto settings = std::shared_ptr<SettingsManager>(new SettingsManager());
  settings->watchParts();
  return settings;
}

// Watches the objects held at this moment. load() may put others in their place and therefore
// calls this again at its end.
void SettingsManager::watchParts() {
  const auto autoSave = AutoSave::shared();
  autoSave->watch(_playingFilter, autoSaveKey);
  autoSave->watch(_userData, autoSaveKey);
  autoSave->watch(_recordingPresets, autoSaveKey);
}

void SettingsManager::noteChange() const { AutoSave::noteChange(autoSaveKey); }

// Members are initialised in the order the header declares them: _defaultPlayingFilter has to stay
// declared before _playingFilter, which takes it as master. The language tags set here give a
// usable current language before load() looks for a stored one.
SettingsManager::SettingsManager()
    : _appVersion(appVersionString()),
      _deviceId(DeviceIdentity::identifierForVendor()),
      _userData(UserServerData::create()),
      _defaultPlayingFilter(makeDefaultPlayingFilter()),
      _playingFilter(PlayingFilter::create(_defaultPlayingFilter)) {
  setPreferredLanguageTags(DeviceLanguages::preferredTags());
  followUser();
}

void SettingsManager::followUser() { _playingFilter->followUser(_userData); }

void SettingsManager::setVisuallyImpairedMode(bool on) {
  // Setting the same value again must not count as a change, neither for the automatic save nor
  // for the filter's observers.
  if (on == _isVisuallyImpairedMode) return;
  _isVisuallyImpairedMode = on;
  noteChange();
  // Comes after the field is set, so observers that ask for the mode already get the new one.
  _playingFilter->markChanged(false, true);
}

void SettingsManager::setLanguages(std::vector<LanguageInfo> languages) {
  _languages = std::move(languages);
  // "independent" goes in first and so stays preferred even when the given list lacks it.
  _allPreferredLanguageIds = {independentLanguageId()};
  for (const auto& language : _languages) _allPreferredLanguageIds.insert(language.id);
}

// Example: "de-DE", "ru-RU", "de-AT" give the languages de, ru and independent, since the second
// German tag is dropped. The current language becomes de. The alphabet codes start with de, ru,
// followed by the rest of the Latin group (en, fr, pl and so on) and then the rest of the Cyrillic
// one.
void SettingsManager::setPreferredLanguageTags(const QStringList& tags) {
  std::vector<LanguageInfo> languages;
  // Starting with "independent" keeps a tag of that name from adding a second entry; the
  // pseudo-language is appended once, after the loop.
  QSet<QString> known{independentLanguageId()};
  QStringList codes;
  for (const auto& tag : tags) {
    const QStringList parts = tag.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // The C locale names no language at all.
    if (parts.isEmpty() || parts.first() == QLatin1String("C") || known.contains(parts.first())) continue;
    known.insert(parts.first());
    // The id is the bare language code, which filters and alphabet groups use; the whole tag is
    // kept as the languageCode for QLocale.
    languages.push_back({parts.first(), tag});
    codes.append(parts.first());
  }
  languages.push_back({independentLanguageId(), QString()});
  for (const auto& language : languages) {
    for (const auto& group : alphabetGroups()) {
      if (!group.contains(language.id)) continue;
      for (const auto& code : group) {
        // The visitor's own codes are already in the list, at its front, and must not be repeated
        // among the alphabet's others.
        if (!known.contains(code) && !codes.contains(code)) codes.append(code);
      }
    }
  }
  // If no tag names a language, the list holds only "independent", which is no language to show
  // texts in, so English is used.
  _currentLanguageId = languages.front().id == independentLanguageId() ? QStringLiteral("en") : languages.front().id;
  _alphabetCompatibleLanguageCodes = std::move(codes);
  setLanguages(std::move(languages));
}

// Example: with de, en, independent preferred, a filter enabling de and pl, and fr also asked for,
// the answer is de, en, fr, pl, independent.
std::vector<SettingsManager::LanguageInfo> SettingsManager::filterLanguages(const FilterData& filter,
                                                                          const QSet<QString>& alsoListed) const {
  const QSet<QString> beyondIds = (filter.languageIds() + alsoListed) - _allPreferredLanguageIds;
  QStringList beyond(beyondIds.begin(), beyondIds.end());
  // A QSet has no dependable order; sorting keeps the added languages in the same places from call
  // to call.
  beyond.sort();
  std::vector<LanguageInfo> beyondLanguages;
  for (const auto& languageId : beyond) beyondLanguages.push_back({languageId, languageId});
  auto languages = _languages;
  const auto independent = std::find_if(languages.begin(), languages.end(), [](const LanguageInfo& language) {
    return language.id == independentLanguageId();
  });
  // When setLanguages() was given a list without "independent", find_if answers the end and the
  // additions go last.
  languages.insert(independent, beyondLanguages.begin(), beyondLanguages.end());
  return languages;
}

// Only general rights count here, not those in a single group. The stored switch itself is left
// alone, so it takes effect again once a user with the right is signed in.
bool SettingsManager::isDeveloperModeInForce() const {
  const auto& general = _userData->generalRights();
  return _isDeveloperMode && (general.hasRight(AccessRight::developer) || general.hasRight(AccessRight::superAdmin));
}

// A general right to create or administer covers every group id, even one the user has no entry
// for. Without it the user needs the create or admin right in that very group; superAdmin is
// looked for among the general rights only.
bool SettingsManager::mayCreateInGroup(const QString& groupId) const {
  const auto& general = _userData->generalRights();
  if (general.hasRight(AccessRight::create) || general.hasRight(AccessRight::admin) ||
      general.hasRight(AccessRight::superAdmin)) {
    return true;
  }
  const auto& groups = _userData->groupRights();
  const auto rights = groups.find(groupId);
  return rights != groups.end() &&
         (rights->second.hasRight(AccessRight::create) || rights->second.hasRight(AccessRight::admin));
}

bool SettingsManager::isObjectCreationAllowed() const {
  if (!_isObjectCreationEnabled) return false;
  // An empty group id stands for the general rights alone.
  if (mayCreateInGroup(QString())) return true;
  const auto& groups = _userData->groupRights();
  // One group that allows creation is enough.
  return std::any_of(groups.begin(), groups.end(), [this](const auto& entry) { return mayCreateInGroup(entry.first); });
}

std::optional<QString> SettingsManager::defaultGroupIdForNewObjects() const {
  const auto& groups = _userData->groupRights();
  const auto preset = _recordingPresets->tagValue(QStringLiteral("UserGroupId"));
  // The preset may name a group from which the user has since been removed, so it must still be
  // among the user's groups as well as allow creation.
  if (preset && groups.count(*preset) && mayCreateInGroup(*preset)) return preset;
  for (const auto& [groupId, rights] : groups) {
    if (mayCreateInGroup(groupId)) return groupId;
  }
  // Reached also by a user with general rights but no group entries, so callers must cope with
  // having no group even where creation is allowed.
  return std::nullopt;
}

// Favourites not yet sent stay in _pendingFavObjectIds, sorted by user, and the preset tags stay
// too.
void SettingsManager::resetServerData() {
  _userData->performChanges(false, false, [this] {
    _userData->clear();
    _userData->setServerRevision(0);
  });
  const auto serverWorld = WorldServerData::shared();
  serverWorld->setGlobalTags({});
  serverWorld->groups()->removeAll();
  serverWorld->markChanged(false, true);
  // The next start would wait for it on a server that may not hold it, and never show that server's root object.
  _lastShownObjectId.reset();
  noteChange();
}

std::optional<QString> SettingsManager::sandboxAccessCode() {
  // An empty environment variable counts as unset, so the stored value is asked next. An empty
  // stored value gives no code at all.
  QString code = qEnvironmentVariable("GUIDE_SANDBOX_ACCESS_CODE");
  if (code.isEmpty())
    code = DefaultsStore::shared()->stringValue(QStringLiteral("settings/sandboxAccessCode")).value_or(QString());
  if (code.isEmpty()) return std::nullopt;
  return code;
}

bool SettingsManager::acceptsSandboxAccessCode(const QString& typedCode) {
  const auto code = sandboxAccessCode();
  // With no code configured nothing matches, not even empty input.
  return code && typedCode == *code;
}

std::optional<QString> SettingsManager::settingsFilePath(const QString& name) {
  return FileSystemManager::shared()->filePath(FileSystemManager::FileType::settings, name, QStringLiteral("json"));
}

// load and save both walk this table, so a further switch needs a field and one row here. The last
// column applies when nothing is stored and should agree with the field's initial value in the
// header.
const std::vector<SettingsManager::Switch>& SettingsManager::switches() {
  static const std::vector<Switch> table{
      {QStringLiteral("IsShowMyObjectsEnabled"), &SettingsManager::_isShowMyObjectsEnabled, false},
      {QStringLiteral("IsEditingEnabled"), &SettingsManager::_isEditingEnabled, true},
      {QStringLiteral("IsAutoplayEnabled"), &SettingsManager::_isAutoplayEnabled, true},
      {QStringLiteral("IsObjectCreationEnabled"), &SettingsManager::_isObjectCreationEnabled, true},
      {QStringLiteral("IsSilentModeEnabled"), &SettingsManager::_isSilentModeEnabled, false},
      {QStringLiteral("IsSandboxModeEnabled"), &SettingsManager::_isSandboxModeEnabled, false},
      {QStringLiteral("IsVisuallyImpairedModeEnabled"), &SettingsManager::_isVisuallyImpairedMode, false},
      {QStringLiteral("IsHearingImpairedModeEnabled"), &SettingsManager::_isHearingImpairedMode, false}};
  return table;
}

// Each reader fills a fresh object or list and answers nothing on failure, so the present one
// stays in use. The order matters: followUser() must see the final filter and user, the pending
// favourites need the user's id, and watchParts() has to register the objects that are kept.
void SettingsManager::load() {
  loadDefaults();
  if (auto filter = readSettingsFile(playingFilterFile, QStringLiteral("Error: Could not restore plaing filter"),
                                     PlayingFilter::create(_defaultPlayingFilter))) {
    _playingFilter = std::move(filter);
  }
  if (auto user = readSettingsFile(userDataFile, QStringLiteral("Error: Could not restore user data"),
                                   UserServerData::create())) {
    _userData = std::move(user);
  }
  followUser();
  loadPendingFavourites();
  if (auto places = readPlannedPlaces()) _plannedPlaces = std::move(*places);
  watchParts();
}

void SettingsManager::loadDefaults() {
  const auto store = DefaultsStore::shared();
  // Without a stored choice, the language picked from the platform's tags stays.
  if (auto languageId = store->stringValue(currentLangIdKey)) _currentLanguageId = *languageId;
  for (const auto& entry : switches()) this->*entry.field = store->boolValue(entry.key).value_or(entry.byDefault);
  _confirmedLicenseVersion = store->stringValue(confirmedLicenseVersionKey);
  _lastShownObjectId = store->stringValue(lastShownObjectIdKey);
  _isDeveloperMode = store->boolValue(isDeveloperModeKey).value_or(false);
  const auto globalTags = store->stringMapValue(globalTagsKey);
  // Missing tags are set as an empty map, so tags already in the server world do not survive a
  // load.
  WorldServerData::shared()->setGlobalTags(globalTags ? toStdMap(*globalTags) : std::map<QString, QString>());

  if (auto presets = store->stringMapValue(recordingPresetsKey)) {
    _recordingPresets->replaceTags(*presets);
  } else {
    // First start: new recordings get the current language, which is why that was read further up.
    _recordingPresets->setTagValue(TaggableData::languageKey, _currentLanguageId);
  }
  // The identity keeps the id under "DeviceId" itself and makes a new one when none is stored.
  _deviceId = DeviceIdentity::identifierForVendor();
}

// Read once the user is: what an earlier version kept as one list for the device belongs to the user it was kept for.
void SettingsManager::loadPendingFavourites() {
  _pendingFavObjectIds.clear();
  readPendingFavourites(favouriteOnIdsKey, true);
  // Both lists end in one map of object id to on or off. Should an id appear in both, the off
  // list, being read second, wins.
  readPendingFavourites(favouriteOffIdsKey, false);
}

void SettingsManager::readPendingFavourites(const QString& key, bool isFavourite) {
  const auto store = DefaultsStore::shared();
  auto byUser = store->stringListMapValue(key);
  if (!byUser) {
    // Example: the plain list "a", "b" read while user "7" is signed in becomes "7" with "a" and
    // "b"; with nobody signed in it goes under the empty id. The next save writes it back in the
    // form by user.
    if (const auto deviceWide = store->stringListValue(key))
      byUser = QMap<QString, QStringList>{{_userData->userId().value_or(QString()), *deviceWide}};
  }
  if (!byUser) return;
  for (auto entry = byUser->cbegin(); entry != byUser->cend(); ++entry) {
    for (const auto& objectId : entry.value()) _pendingFavObjectIds[entry.key()][objectId] = isFavourite;
  }
}

// The caller supplies the empty object, since a playing filter needs its master while a user does
// not. If decode() throws halfway, that object is dropped and never reaches the settings.
template <class T>
std::shared_ptr<T> SettingsManager::readSettingsFile(const QString& name, const QString& errorMessage,
                                                     std::shared_ptr<T> fresh) {
  const auto path = settingsFilePath(name);
  const auto data = path ? FileStore::read(*path) : std::nullopt;
  // Having no path and having no readable file are treated alike. The message is also printed on a
  // first start, when no file exists yet.
  if (!data) {
    Log::print(errorMessage);
    return nullptr;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
  // Valid JSON with a list at the top leaves no parse error to quote, so that case needs a text of
  // its own.
  const QString notAnObject =
      parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not an object");
  DecodingReport report;
  try {
    if (!document.isObject()) throw DecodingError::dataCorrupted({}, notAnObject);
    fresh->decode(document.object(), CodingContext::file(&report));
  } catch (const DecodingError& error) {
    FileStore::setAsideDamaged(*path, error.description());
    Log::print(errorMessage);
    return nullptr;
  }
  // The next save overwrites the file with only what could be read, so the original is copied
  // aside first.
  if (!report.isEmpty()) FileStore::keepDamagedCopy(*path, *data, report.summary());
  return fresh;
}

// The places are read one by one, so that one damaged place does not cost the others.
std::optional<std::vector<std::shared_ptr<PlannedPlaceData>>> SettingsManager::readPlannedPlaces() {
  const QString errorMessage = QStringLiteral("Error: Could not restore planned places");
  const auto path = settingsFilePath(plannedPlacesFile);
  const auto data = path ? FileStore::read(*path) : std::nullopt;
  if (!data) {
    Log::print(errorMessage);
    return std::nullopt;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
  // Text that fails to parse gives a null document, which is no array either, so both kinds of
  // damage end here.
  if (!document.isArray()) {
    FileStore::setAsideDamaged(*path, parseError.error == QJsonParseError::NoError ? QStringLiteral("not a list")
                                                                                    : parseError.errorString());
    Log::print(errorMessage);
    return std::nullopt;
  }
  std::vector<std::shared_ptr<PlannedPlaceData>> places;
  DecodingReport report;
  bool isAnyPlaceLost = false;
  const QJsonArray elements = document.array();
  for (qsizetype index = 0; index < elements.size(); ++index) {
    // The index is the place's position in the stored list, not in the result. If the second of
    // three elements is not an object, the first and third are kept and "Index 1" is noted.
    if (auto place = readPlannedPlace(elements.at(index), {QStringLiteral("Index %1").arg(index)}, report))
      places.push_back(std::move(place));
    else
      isAnyPlaceLost = true;
  }
  if (!report.isEmpty()) FileStore::keepDamagedCopy(*path, *data, report.summary());
  // Printed only when a whole place is missing; one that lost some of its parts shows up in the
  // report alone.
  if (isAnyPlaceLost) Log::print(errorMessage);
  return places;
}

// The writing mode applies to the three files; saveDefaults() takes no mode.
void SettingsManager::save(FileStore::Writing writing) {
  saveDefaults();
  writeSettingsFile(playingFilterFile, QJsonDocument(encoded(*_playingFilter)), writing);
  QJsonObject user;
  _userData->encode(user, CodingContext::file());
  writeSettingsFile(userDataFile, QJsonDocument(user), writing);
  QJsonArray places;
  for (const auto& place : _plannedPlaces) places.append(encoded(*place));
  writeSettingsFile(plannedPlacesFile, QJsonDocument(places), writing);
}

void SettingsManager::saveDefaults() const {
  const auto store = DefaultsStore::shared();
  store->setValue(currentLangIdKey, _currentLanguageId);
  for (const auto& entry : switches()) store->setValue(entry.key, this->*entry.field);
  // An absent value has to remove its key. Otherwise load() would bring back the old one, such as
  // the last shown object that resetServerData() had just forgotten.
  const auto setOrRemove = [&store](const QString& key, const std::optional<QString>& value) {
    if (value) {
      store->setValue(key, *value);
    } else {
      store->removeValue(key);
    }
  };
  setOrRemove(confirmedLicenseVersionKey, _confirmedLicenseVersion);
  setOrRemove(lastShownObjectIdKey, _lastShownObjectId);
  store->setValue(isDeveloperModeKey, _isDeveloperMode);

  QVariantMap globalTags;
  for (const auto& [key, value] : WorldServerData::shared()->globalTags()) globalTags.insert(key, value);
  store->setValue(globalTagsKey, globalTags);

  savePendingFavourites();

  QVariantMap presets;
  for (const auto& [key, value] : _recordingPresets->tags()) {
    // A tag without a value is not stored, so after the next load it is absent altogether.
    if (value) presets.insert(key, *value);
  }
  store->setValue(recordingPresetsKey, presets);
  store->setValue(deviceIdKey, _deviceId);
  store->synchronize();
}

void SettingsManager::savePendingFavourites() const {
  QVariantMap favouriteOn;
  QVariantMap favouriteOff;
  // Example: user "7" with a on and b off, and nobody with c on, gives the on map "7": a and "":
  // c, and the off map "7": b.
  for (const auto& [userId, changes] : _pendingFavObjectIds) {
    QStringList on;
    QStringList off;
    for (const auto& [objectId, isFavourite] : changes) (isFavourite ? on : off).append(objectId);
    // Merely asking pendingFavObjectIds() creates an empty entry for a user; such entries are not
    // stored.
    if (!on.isEmpty()) favouriteOn.insert(userId, on);
    if (!off.isEmpty()) favouriteOff.insert(userId, off);
  }
  const auto store = DefaultsStore::shared();
  // Written even when empty, so that changes already sent and removed from the map do not return
  // with the next load.
  store->setValue(favouriteOnIdsKey, favouriteOn);
  store->setValue(favouriteOffIdsKey, favouriteOff);
}

// FileStore reports a failed write and leaves the old file in place; one in the background is saved again.
void SettingsManager::writeSettingsFile(const QString& name, const QJsonDocument& content, FileStore::Writing writing) {
  if (const auto path = settingsFilePath(name)) {
    // The callback captures nothing and uses only the static key, so it may run after the manager
    // is gone.
    FileStore::write(*path, content.toJson(QJsonDocument::Compact), writing, [] { AutoSave::noteChange(autoSaveKey); });
  }
}
