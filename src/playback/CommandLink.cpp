/*
 * Turns scanned text into a command if its origin matches a configured prefix, then compares it
 * with the sandbox and other prefixes to tell which server it belongs to.
 */
#include "playback/CommandLink.h"

#include <QUrl>

#include <algorithm>

bool CommandLink::hasOriginOf(const QString& text, const QString& prefix) {
  if (prefix.isEmpty() || !text.startsWith(prefix)) return false;
  const QUrl link(text, QUrl::StrictMode);
  const QUrl configured(prefix, QUrl::StrictMode);
  // The text prefix alone would also match a longer host. An unwritten port is -1, so ":443"
  // differs from none.
  return link.isValid() && configured.isValid() && !link.host().isEmpty() && link.scheme() == configured.scheme() &&
         link.host() == configured.host() && link.port() == configured.port() && link.userInfo().isEmpty();
}

std::optional<CommandLink> CommandLink::parse(const QString& text, const QStringList& prefixes,
                                              const QString& sandboxPrefix) {
  if (std::none_of(prefixes.begin(), prefixes.end(),
                   [&text](const QString& prefix) { return hasOriginOf(text, prefix); }))
    return std::nullopt;
  const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.size() < 4) return std::nullopt;
  CommandLink link;
  link.command = parts[2];
  link.argument = parts[3].startsWith(QLatin1Char('?')) ? parts[3].mid(1) : parts[3];
  link.isSandboxLink = hasOriginOf(text, sandboxPrefix);
  const bool isProductionLink = std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& prefix) {
    return prefix != sandboxPrefix && hasOriginOf(text, prefix);
  });
  // Both match when the two servers share an origin.
  if (*link.isSandboxLink && isProductionLink) link.isSandboxLink.reset();
  return link;
}
