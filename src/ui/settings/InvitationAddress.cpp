/*
 * Finds the first reason why a typed text cannot serve as an address and turns that reason into a
 * localized hint. The checks run in a fixed order on the trimmed text, so the later ones can count
 * on exactly one "@" and no inner blanks.
 */
#include "ui/settings/InvitationAddress.h"

#include "core/Localization.h"

#include <algorithm>

InvitationAddress::Problem InvitationAddress::problem(const QString& typed) {
  const QString text = address(typed);
  if (text.isEmpty()) return Problem::empty;
  if (std::any_of(text.begin(), text.end(), [](QChar character) { return character.isSpace(); })) return Problem::blank;
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  if (at < 0) return Problem::noAt;
  if (text.indexOf(QLatin1Char('@'), at + 1) >= 0) return Problem::severalAt;
  if (at == 0) return Problem::noMailbox;
  const QString domain = text.mid(at + 1);
  const qsizetype dot = domain.indexOf(QLatin1Char('.'));
  if (dot <= 0 || domain.endsWith(QLatin1Char('.'))) return Problem::noDomain;
  return Problem::none;
}

QString InvitationAddress::hint(Problem problem) {
  const auto text = [](const char* key) {
    return localizedString(QString::fromLatin1(key), QStringLiteral("Settings"));
  };
  switch (problem) {
    case Problem::none:
    case Problem::empty: return {};
    case Problem::blank: return text("inviteAddressBlank");
    case Problem::noAt: return text("inviteAddressNoAt");
    case Problem::severalAt: return text("inviteAddressSeveralAt");
    case Problem::noMailbox: return text("inviteAddressNoMailbox");
    case Problem::noDomain: return text("inviteAddressNoDomain");
  }
  return {};
}
