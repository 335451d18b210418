#include "server/MailAddress.h"

#include <gtest/gtest.h>

namespace mail_address_test {

// The mailbox may be case-sensitive for its provider and keeps its letters; the domain never is.
TEST(MailAddressTest, OnlyTheDomainAfterTheLastAtGoesToLowerCase) {
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"ada@example.org", "ada@example.org"},
      {"Ada@Example.ORG", "Ada@example.org"},
      {"ADA.LOVELACE@MAIL.EXAMPLE.CO.UK", "ADA.LOVELACE@mail.example.co.uk"},
      {"\"Ada@Home\"@Example.org", "\"Ada@Home\"@example.org"},
      {"ada@ÉCOLE.example", "ada@école.example"},
      {"Ada.Example.org", "Ada.Example.org"},
      {"Ada@", "Ada@"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(MailAddress::withLowerCaseDomain(QString::fromUtf8(c.typed)), QString::fromUtf8(c.sent));
  }
}

}  // namespace mail_address_test
