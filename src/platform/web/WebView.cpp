#include "platform/web/WebView.h"

#include "platform/app/Log.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineSettings>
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

bool WebView::load(const QUrl& url) {
  if (!isLoadable(url)) {
    Log::print(QStringLiteral("Web page refused: ") + Log::url(url));
    return false;
  }
  if (!_engine) {
    _engine = new QWebEngineView(this);
    // Pages from the server never reach into the device's files.
    QWebEngineSettings* settings = _engine->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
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
