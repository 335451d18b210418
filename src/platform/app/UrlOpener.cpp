/*
 * Passes an address to the desktop only after its scheme was found in a list. Both ways of opening
 * end in openWithSystem, the one virtual step, so a subclass that replaces it still gets only
 * checked addresses.
 */
#include "platform/app/UrlOpener.h"

#include "platform/app/SharedInstance.h"

#include <QDesktopServices>

std::shared_ptr<UrlOpener> UrlOpener::shared() {
  return SharedInstance<UrlOpener>::get([] { return std::make_shared<UrlOpener>(); });
}

bool UrlOpener::isAllowedExternally(const QUrl& url) {
  static const QStringList schemes{"http", "https", "mailto", "tel"};
  return url.isValid() && schemes.contains(url.scheme().toLower());
}

QUrl UrlOpener::linkUrl(const QString& text) { return QUrl(text.trimmed(), QUrl::TolerantMode); }

bool UrlOpener::openExternally(const QUrl& url) { return isAllowedExternally(url) && openWithSystem(url); }

bool UrlOpener::openWithSchemes(const QUrl& url, const QStringList& schemes) {
  // Only the address's scheme is lowered, so the caller's list must be in lower case: "Waze" in it
  // would match nothing.
  return url.isValid() && schemes.contains(url.scheme().toLower()) && openWithSystem(url);
}

bool UrlOpener::openWithSystem(const QUrl& url) { return QDesktopServices::openUrl(url); }
