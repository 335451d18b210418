/*
 * Checks a language code against a fixed list and turns it into a flag icon from the asset
 * catalogue. Holding a FlagLanguageCode means that its text is in the list, because fromRawValue
 * is the way to make one from text.
 */
#include "platform/ui/FlagLanguageCode.h"

#include "platform/ui/AssetCatalog.h"

const QStringList& FlagLanguageCode::rawValues() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const QStringList values{
      "ab", "af", "an", "ar", "as", "az", "be", "bg", "bh", "bn", "bo", "bs", "ca", "cs", "da", "de", "el",
      "en", "es", "et", "fi", "fj", "fo", "fr", "ga", "gd", "gn", "gu", "hi", "hr", "ht", "hu", "hy", "id",
      "is", "it", "ja", "ka", "kg", "ki", "kl", "km", "kn", "ko", "ky", "lb", "lt", "lv", "mg", "mh", "mk",
      "ml", "mn", "mr", "ms", "mt", "my", "na", "nb", "ne", "ng", "nl", "om", "pa", "pl", "ps", "pt", "ro",
      "ru", "rw", "sa", "sc", "si", "sk", "sl", "sm", "sn", "so", "sq", "sr", "st", "su", "sv", "tg", "th",
      "tk", "tl", "tr", "ug", "uk", "us", "uz", "ve", "vi", "za", "zh", "globe", "independent"};
  return values;
}

std::optional<FlagLanguageCode> FlagLanguageCode::fromRawValue(const QString& rawValue) {
  if (!rawValues().contains(rawValue, Qt::CaseSensitive)) return std::nullopt;
  return FlagLanguageCode(rawValue);
}

QIcon languageFlagImage(const QString& languageCode) {
  const auto code = FlagLanguageCode::fromRawValue(languageCode);
  // An unlisted code stops here with a null icon: "EN" gets nothing, while "en" goes on to ask for
  // "Flag_en" and then the globe.
  if (!code) return {};
  const auto catalog = AssetCatalog::shared();
  const QIcon own = catalog->image(QStringLiteral("Flag_") + code->rawValue());
  if (!own.isNull()) return own;
  return catalog->image(QStringLiteral("Flag_globe"));
}
