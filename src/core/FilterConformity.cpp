/*
 * Merges two ratings of one item, taking score and criteria count separately, so they may come
 * from different sides.
 */
#include "core/FilterConformity.h"

#include <algorithm>

FilterConformity FilterConformity::maximum(const FilterConformity& a, const FilterConformity& b) {
  if (!a.score && !b.score) return unrated;
  const qint64 filled = std::max(a.filledCriterias, b.filledCriterias);
  // A lone negative score is raised to 0: -0.5 against an unrated side gives 0.
  if (!a.score || !b.score) return {std::max(a.score ? *a.score : *b.score, 0.0), filled};
  return {*a.score > *b.score ? a.score : b.score, filled};
}
