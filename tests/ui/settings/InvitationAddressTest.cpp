/*
 * Puts typed texts through the address check and asserts the problem found for each, then that the
 * problem's hint is empty just for a good or an empty text. A last check shows that the address
 * handed on has lost the blanks around it.
 */
#include "ui/settings/InvitationAddress.h"

#include <gtest/gtest.h>

namespace invitation_address_test {

using Problem = InvitationAddress::Problem;

TEST(InvitationAddressTest, OnlyAPlausibleAddressWithoutBlanksGoesOutTrimmed) {
  const struct {
    const char* typed;
    Problem problem;
  } cases[] = {
      {"grace@example.org", Problem::none},
      {" grace@example.org\t", Problem::none},
      {"g@mail.example.co.uk", Problem::none},
      {"", Problem::empty},
      {"   ", Problem::empty},
      {"grace.example.org", Problem::noAt},
      {"grace@@example.org", Problem::severalAt},
      {"grace@example@org", Problem::severalAt},
      {"@example.org", Problem::noMailbox},
      {"grace@", Problem::noDomain},
      {"grace@example", Problem::noDomain},
      {"grace@.org", Problem::noDomain},
      {"grace@example.", Problem::noDomain},
      {"grace hopper@example.org", Problem::blank},
      {"grace@exam\tple.org", Problem::blank},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InvitationAddress::problem(QString::fromUtf8(c.typed)), c.problem) << c.typed;
    EXPECT_EQ(InvitationAddress::hint(c.problem).isEmpty(), c.problem == Problem::none || c.problem == Problem::empty)
        << c.typed << ": the field's placeholder speaks for an empty field";
  }
  EXPECT_EQ(InvitationAddress::address(" grace@example.org\n"), QStringLiteral("grace@example.org"));
}

}  // namespace invitation_address_test
