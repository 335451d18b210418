#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

// A web page inside the application. Only http and https pages are loaded: a server-provided link to a
// local file or another scheme is refused with a log line, in the page shown as well. The browser engine starts with
// the first page.
class WebView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int timeoutMilliseconds = 60000;

  explicit WebView(QWidget* parent = nullptr);

  static bool isLoadable(const QUrl& url);
  // Whether the shown page may go to the address: web addresses only. A link the visitor tapped to anything else is
  // handed to the desktop where the guide's other links may go (mail and telephone); the rest is refused and logged.
  static bool admitsNavigation(const QUrl& url, bool isLinkClick, bool isMainFrame);
  // Answers false, loading nothing, for a refused address.
  bool load(const QUrl& url);
  bool hasEngine() const { return _engine != nullptr; }

 signals:
  // The page has finished loading, or failed to: either way there is nothing more to wait for.
  void loadEnded(bool ok);

 private:
  void endLoad(bool ok);

  QWebEngineView* _engine = nullptr;
  int _loads = 0;
  bool _loading = false;
};
