/*
 * Sorts languages into rows by crossing off the object's languages as the visitor's lists offer
 * them; whatever is left over becomes the remaining rows.
 */
#include "playback/LanguageSelectionLists.h"

#include "core/AppUtilities.h"

LanguageSelectionLists LanguageSelectionLists::make(const std::set<std::optional<QString>>& objectLanguages,
                                                    const QStringList& languageIds,
                                                    const QStringList& alternativeLanguageIds,
                                                    const std::function<bool(const QString&)>& isLanguageEnabled) {
  LanguageSelectionLists lists;
  std::set<QString> remaining;
  // Entries that ignore the language add no row of their own.
  for (const auto& language : objectLanguages) {
    if (language) remaining.insert(*language);
  }
  const auto offer = [&](const QString& id) {
    // Tests the original set, not `remaining`: a set holding only an absent language is not empty,
    // so it offers nothing.
    if (!objectLanguages.empty() && !remaining.count(id)) return;
    (isLanguageEnabled(id) ? lists.enabledIds : lists.disabledIds).append(id);
    // Keeps an id found in both visitor lists from getting a second row when the object has
    // languages.
    remaining.erase(id);
  };
  for (const auto& id : languageIds) {
    if (id != independentLanguageId()) offer(id);
  }
  for (const auto& id : alternativeLanguageIds) offer(id);
  for (const auto& id : remaining) lists.remainingIds.append(id);
  return lists;
}
