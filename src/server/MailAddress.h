#pragma once

#include <QString>

// An e-mail address as the server receives it. The domain of an address is not case-sensitive, while the part before
// the "@" may be for the mail provider: only the domain is written in lower case, so that "ada@Example.ORG" reaches
// the account of "ada@example.org".
class MailAddress {
 public:
  // The text after the last "@" in lower case; a text without "@" is left as it is.
  static QString withLowerCaseDomain(const QString& address);
};
