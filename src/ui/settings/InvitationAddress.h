#pragma once

#include <QString>

// Whether a typed text can be the e-mail address an invitation goes to: one "@", a mailbox before it, a domain with a
// dot after it, and no blanks. Blanks at either end are left out, as a keyboard or a paste adds them.
class InvitationAddress {
 public:
  enum class Problem { none, empty, blank, noAt, severalAt, noMailbox, noDomain };

  // The address as it is sent.
  static QString address(const QString& typed) { return typed.trimmed(); }
  static Problem problem(const QString& typed);
  // What the alert says under the field while the text is no address; empty where nothing is typed yet (the
  // field's placeholder says what belongs there) or the address will do.
  static QString hint(Problem problem);
};
