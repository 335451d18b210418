#pragma once

#include <QStringList>
#include <QUrl>

#include <memory>

// Hands web addresses to the desktop. Only schemes whose handlers are known to be harmless leave the
// application: http and https, and mailto and tel for contacts.
class UrlOpener {
 public:
  static std::shared_ptr<UrlOpener> shared();
  virtual ~UrlOpener() = default;

  static bool isAllowedExternally(const QUrl& url);
  // A link as authors write it, spaces and all, read as a browser's address bar reads it: what a URL may not hold
  // as it stands is percent-encoded. Invalid when the text is no URL even so.
  static QUrl linkUrl(const QString& text);
  // The application's page in the system settings; a Linux desktop has none, so it is empty.
  static QUrl appSettingsUrl() { return {}; }
  // Answers whether the address was handed on.
  bool openExternally(const QUrl& url);
  // For links to other applications (navigation apps): the caller names exactly the schemes it means,
  // any other link stays here.
  bool openWithSchemes(const QUrl& url, const QStringList& schemes);

 protected:
  virtual bool openWithSystem(const QUrl& url);
};
