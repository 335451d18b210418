/*
 * Ties two callbacks to the application's background and foreground signals, and keeps the
 * connections so that stop can undo them and start can tell that it is already watching.
 */
#include "ui/camera/GuideOnScreenWatch.h"

#include "platform/app/AppLifecycle.h"

bool GuideOnScreenWatch::isGuideOnScreen() {
  const auto* lifecycle = AppLifecycle::running();
  return !lifecycle || !lifecycle->isInBackground();
}

void GuideOnScreenWatch::start(QObject* context, std::function<void()> left, std::function<void()> back) {
  auto* lifecycle = AppLifecycle::running();
  if (!lifecycle || !_connections.empty()) return;
  _connections = {QObject::connect(lifecycle, &AppLifecycle::didEnterBackground, context, std::move(left)),
                  QObject::connect(lifecycle, &AppLifecycle::willEnterForeground, context, std::move(back))};
}

void GuideOnScreenWatch::stop() {
  for (const auto& connection : _connections) QObject::disconnect(connection);
  // Emptying the list is what lets a later start connect again.
  _connections.clear();
}
