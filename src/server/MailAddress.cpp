#include "server/MailAddress.h"

QString MailAddress::withLowerCaseDomain(const QString& address) {
  // A quoted mailbox may hold an "@" of its own; the domain follows the last one.
  const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
  if (at < 0) return address;
  return address.left(at + 1) + address.mid(at + 1).toLower();
}
