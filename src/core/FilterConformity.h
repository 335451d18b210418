#pragma once

#include <QtGlobal>

#include <optional>

// How well an item matches a filter. Lists order by score alone, an unrated item counting as -1 (below no match);
// the number of criteria met does not count, so the order is not total: sort with < only.
struct FilterConformity {
  static const FilterConformity fullMatch;
  static const FilterConformity noMatch;
  static const FilterConformity unrated;

  // Combines two ratings of the same item; an unrated side counts as no match against a rated one.
  static FilterConformity maximum(const FilterConformity& a, const FilterConformity& b);

  bool operator==(const FilterConformity& other) const = default;
  bool operator<(const FilterConformity& other) const { return orderScore() < other.orderScore(); }
  bool operator<=(const FilterConformity& other) const { return !(other < *this); }
  bool operator>(const FilterConformity& other) const { return other < *this; }
  bool operator>=(const FilterConformity& other) const { return !(*this < other); }

  std::optional<double> score;
  qint64 filledCriterias = 0;

 private:
  double orderScore() const { return score.value_or(-1.0); }
};

inline constexpr FilterConformity FilterConformity::fullMatch{1.0, 0};
inline constexpr FilterConformity FilterConformity::noMatch{0.0, 0};
inline constexpr FilterConformity FilterConformity::unrated{std::nullopt, 0};
