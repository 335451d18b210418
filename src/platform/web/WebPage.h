#pragma once

#include <QWebEnginePage>

// The page of the web view: every navigation passes the guide's rule for links (WebView::admitsNavigation), and the
// browser engine never hands an address of a scheme it does not know to the desktop by itself.
class WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit WebPage(QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
