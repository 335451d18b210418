/*
 * Condenses what rates objects for one list into a value that can be compared. The entry's
 * priority, needAll, filter chain and settings are written into one JSON text, and the groups are
 * told by their store and its change counter. Equal inputs must give equal bytes, so sets are
 * sorted first, while QJsonObject orders its keys by itself. DownloadsManager offers every object
 * anew where the stamp differs; a rating input left out of the stamp would leave old values in the
 * queue.
 */
#include "server/DownloadSourceStamp.h"

#include "core/CodingContext.h"
#include "model/FilterData.h"
#include "model/UserServerData.h"
#include "model/WorldServerData.h"
#include "server/DownloadFilterInfo.h"
#include "settings/SettingsManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A QSet has no fixed order: without the sort, the same texts could give another stamp and a
// needless rebuild.
QJsonArray sortedTexts(const QSet<QString>& texts) {
  QStringList list(texts.begin(), texts.end());
  list.sort();
  return QJsonArray::fromStringList(list);
}

QJsonArray filterChain(const FilterData* filter) {
  QJsonArray chain;
  // Holds the master while filter points to it; it is replaced only once that filter has been
  // written.
  std::shared_ptr<FilterData> master;
  for (; filter; filter = master.get()) {
    QJsonObject json;
    filter->encode(json, CodingContext::file());
    // Set by the list run alone, and not kept with the filter.
    if (const auto& ids = filter->parentObjectIds()) json.insert(QStringLiteral("parentObjectIds"), sortedTexts(*ids));
    // An absent set leaves its key out while an empty one writes an empty array, so the two give
    // different stamps.
    if (const auto& ids = filter->activationObjectIds())
      json.insert(QStringLiteral("activationObjectIds"), sortedTexts(*ids));
    chain.append(json);
    master = filter->masterData();
  }
  return chain;
}

QJsonObject userInputs(const UserServerData& user) {
  QJsonObject groupRights;
  for (const auto& [groupId, rights] : user.groupRights()) groupRights.insert(groupId, sortedTexts(rights.ids()));
  return {{QStringLiteral("id"), user.userId().value_or(QString())},
          {QStringLiteral("rights"), sortedTexts(user.generalRights().ids())},
          {QStringLiteral("groups"), groupRights},
          {QStringLiteral("favourites"), sortedTexts(user.favouriteObjectIds())},
          {QStringLiteral("revision"), user.serverRevision()}};
}

QJsonObject settingsInputs(SettingsManager& settings) {
  // Kept in the settings' order, since languageRanks ranks by it: swapping two languages can
  // change the values of media files.
  QJsonArray languages;
  for (const auto& language : settings.languages()) languages.append(language.id);
  QJsonObject pendingFavourites;
  for (const auto& [objectId, favourite] : settings.pendingFavObjectIds()) pendingFavourites.insert(objectId, favourite);
  return {{QStringLiteral("languages"), languages},
          {QStringLiteral("preferred"), sortedTexts(settings.allPreferredLanguageIds())},
          {QStringLiteral("current"), settings.currentLanguageId()},
          {QStringLiteral("alphabets"), QJsonArray::fromStringList(settings.alphabetCompatibleLanguageCodes())},
          {QStringLiteral("visuallyImpaired"), settings.isVisuallyImpairedMode()},
          {QStringLiteral("developer"), settings.isDeveloperModeInForce()},
          {QStringLiteral("editing"), settings.isEditingEnabled()},
          {QStringLiteral("pendingFavourites"), pendingFavourites},
          {QStringLiteral("user"), userInputs(*settings.userData())}};
}

}  // namespace

DownloadSourceStamp DownloadSourceStamp::of(const DownloadFilterInfo& entry) {
  const auto groups = WorldServerData::shared()->groups();
  const auto settings = SettingsManager::shared();
  DownloadSourceStamp stamp;
  // The address is only compared, never followed, and does not keep the store alive.
  stamp._groupStore = groups.get();
  stamp._groups = groups->changeCounter();
  stamp._ratingInputs = QJsonDocument(QJsonObject{{QStringLiteral("priority"), entry.priority},
                                                  {QStringLiteral("needAll"), entry.needAll},
                                                  {QStringLiteral("filter"), filterChain(entry.filter.get())},
                                                  {QStringLiteral("settings"), settingsInputs(*settings)}})
                            .toJson(QJsonDocument::Compact);
  return stamp;
}
