#include "platform/web/WebView.h"

#include "platform/app/Log.h"
#include "platform/app/UrlOpener.h"
#include "platform/web/WebPage.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

WebView::WebView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

bool WebView::isLoadable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A link of a shown page is the server's text: it leaves the page only as the guide's other links do (UrlOpener),
// and only when the visitor tapped it, so that a page cannot send the desktop addresses by itself.
bool WebView::admitsNavigation(const QUrl& url, bool isLinkClick, bool isMainFrame) {
  if (isLoadable(url)) return true;
  // The engine's own empty documents fill frames; they hold nothing of anyone's.
  const QString address = url.toString();
  if (!isMainFrame && (address == QLatin1String("about:blank") || address == QLatin1String("about:srcdoc")))
    return true;
  if (!isLinkClick || !UrlOpener::shared()->openExternally(url))
    Log::print(QStringLiteral("Web page refused: ") + Log::url(url));
  return false;
}

bool WebView::load(const QUrl& url) {
  if (!isLoadable(url)) {
    Log::print(QStringLiteral("Web page refused: ") + Log::url(url));
    return false;
  }
  if (!_engine) {
    _engine = new QWebEngineView(this);
    _engine->setPage(new WebPage(_engine));
    layout()->addWidget(_engine);
    connect(_engine, &QWebEngineView::loadFinished, this, [this](bool ok) { endLoad(ok); });
  }
  const int load = ++_loads;
  _loading = true;
  _engine->load(url);
  // A page that never answers ends the wait as a failure.
  QTimer::singleShot(timeoutMilliseconds, this, [this, load] {
    if (load == _loads) endLoad(false);
  });
  return true;
}

void WebView::endLoad(bool ok) {
  if (!_loading) return;
  _loading = false;
  emit loadEnded(ok);
}
