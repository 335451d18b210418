/*
 * Reduces one tag of several items to a value and a flag, and stops at the first disagreement. The
 * merges part ways over leading items without a value: for absent, "a", "a", firstPresent yields
 * "a" with no difference, while sameAsFirst yields no value and a difference.
 */
#include "ui/tageditor/MergedTagValue.h"

#include "model/TaggableData.h"

MergedTagValue MergedTagValue::firstPresent(const std::vector<std::shared_ptr<TaggableData>>& items,
                                            const QString& key) {
  MergedTagValue merged;
  bool found = false;
  for (const auto& item : items) {
    const auto value = item->tagValue(key);
    if (!found) {
      found = value.has_value();
      // Stays absent until a value turns up, so items that all lack one do not differ.
      merged.value = value;
    } else if (!textsEqual(value, merged.value)) {
      merged.differs = true;
      break;
    }
  }
  return merged;
}

MergedTagValue MergedTagValue::sameAsFirst(const std::vector<std::shared_ptr<TaggableData>>& items,
                                           const QString& key) {
  MergedTagValue merged;
  for (size_t index = 0; index < items.size(); ++index) {
    const auto value = items[index]->tagValue(key);
    if (index == 0) {
      merged.value = value;
    } else if (!textsEqual(value, merged.value)) {
      merged.differs = true;
      break;
    }
  }
  return merged;
}

bool MergedTagValue::textsEqual(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  // Normalizing makes a letter with a combining accent equal to its single-character form.
  return *a == *b || a->normalized(QString::NormalizationForm_C) == b->normalized(QString::NormalizationForm_C);
}
