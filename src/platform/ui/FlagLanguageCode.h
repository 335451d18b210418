#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

// The language codes that have a flag: two-letter language codes, "us" for American English, "globe" for
// the generic flag and "independent" for content without a language.
class FlagLanguageCode {
 public:
  static const QStringList& rawValues();
  // Only an exact (case-sensitive) raw value makes a code.
  static std::optional<FlagLanguageCode> fromRawValue(const QString& rawValue);
  const QString& rawValue() const { return _rawValue; }

 private:
  explicit FlagLanguageCode(QString rawValue) : _rawValue(std::move(rawValue)) {}
  QString _rawValue;
};

// The flag of a language: none for a code without flag, the generic flag ("Flag_globe") when the
// language's own image is missing.
QIcon languageFlagImage(const QString& languageCode);
