#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>

// The rows of the language choice: the object's languages that the visitor's languages know, split into
// those the playing filter lets through and those it does not, and the object's languages beyond them.
// An object without languages offers every language the visitor has.
struct LanguageSelectionLists {
  QStringList enabledIds;
  QStringList disabledIds;
  // Sorted, so that the rows keep their order from one opening to the next.
  QStringList remainingIds;

  static LanguageSelectionLists make(const std::set<std::optional<QString>>& objectLanguages,
                                     const QStringList& languageIds, const QStringList& alternativeLanguageIds,
                                     const std::function<bool(const QString&)>& isLanguageEnabled);
};
