#include "platform/web/WebPage.h"

#include "platform/web/WebView.h"

#include <QWebEngineSettings>

WebPage::WebPage(QObject* parent) : QWebEnginePage(parent) {
  // Pages from the server never reach into the device's files, nor past the guide's rule to other applications.
  QWebEngineSettings* pageSettings = settings();
  pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  pageSettings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return WebView::admitsNavigation(url, type == NavigationTypeLinkClicked, isMainFrame);
}
