#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TaggableData;

// One tag read from every item edited together: the value a row shows and whether the items disagree.
// Texts count as equal when they read the same (canonically equivalent).
struct MergedTagValue {
  std::optional<QString> value;
  bool differs = false;

  // The first value present is the reference: items before it without a value do not count, a later item
  // without one or with another value makes the values differ.
  static MergedTagValue firstPresent(const std::vector<std::shared_ptr<TaggableData>>& items, const QString& key);
  // Every value against the first item's; an absent value differs from a present one. No items: no value.
  static MergedTagValue sameAsFirst(const std::vector<std::shared_ptr<TaggableData>>& items, const QString& key);

  static bool textsEqual(const std::optional<QString>& a, const std::optional<QString>& b);
};
