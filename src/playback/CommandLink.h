#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A scanned link that tells the guide what to do: "<scheme>://<admin host>/<command>/<argument>". Only links
// whose scheme, host and port are exactly those of one of the configured link prefixes count, so that a host
// that merely begins like ours ("admin.example.org.attacker.net") or carries a user part is no command.
struct CommandLink {
  QString command;
  // One leading "?" is not part of it.
  QString argument;
  // The link leads to the sandbox server; absent where the sandbox and the production server share the link's host,
  // so that the link cannot tell which of the two made it.
  std::optional<bool> isSandboxLink = false;

  // prefixes: the configured link prefixes, empty ones unset; sandboxPrefix: the sandbox admin prefix.
  // Absent for a link of another origin and for one with fewer than four parts.
  static std::optional<CommandLink> parse(const QString& text, const QStringList& prefixes,
                                          const QString& sandboxPrefix);
  // Whether the text is a link of the prefix's scheme, host and port, without a user part.
  static bool hasOriginOf(const QString& text, const QString& prefix);
};
