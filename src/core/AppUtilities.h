#pragma once

#include <QString>

#include <optional>

// "<short version>.<build>", or "unknown" when either is missing.
QString appVersionString(const std::optional<QString>& shortVersion, const std::optional<QString>& build);
// From the application's version and its "buildNumber" property.
QString appVersionString();
// Gives the running application the guide's version and build number, for appVersionString to read: the
// application and every program that shows its screens.
void identifyApplication();

// A flag for a language code: a few languages have a symbol of their own, the others show the flag of
// their country (the code itself names the country unless the table says otherwise).
QString languageFlagEmoji(const QString& code);

// A new id: an upper-case UUID without braces.
QString newIdentifier();

// The pseudo-language of content that is the same in every language.
QString independentLanguageId();
