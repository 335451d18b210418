#pragma once

#include "core/Localization.h"

#include <QString>

#include <concepts>
#include <type_traits>

// Something whose name the user sees in the user's language.
class Localizable {
 public:
  virtual ~Localizable() = default;
  virtual QString localizedText() const = 0;
};

// Enumerations are enum classes, so they cannot derive from Localizable. Instead an enumeration declares
// next to itself (as free functions, or as friends when it is nested in a class)
//   QString rawValue(E value);          the value's text, which is also its key
//   QString localizationTable(E value); the table of its texts
// and its values then have localizedText(value).
template <class E>
  requires std::is_enum_v<E> && requires(E value) {
    { rawValue(value) } -> std::convertible_to<QString>;
    { localizationTable(value) } -> std::convertible_to<QString>;
  }
QString localizedText(E value) {
  return localizedString(rawValue(value), localizationTable(value));
}
