/*
 * Holds the screen saver off over D-Bus while the idle timer is disabled for some reason.
 * setIdleTimerDisabled() keeps the reasons and calls the bus only when the overall state changes.
 * Inhibit is answered later with a cookie, which inhibited() keeps or gives straight back,
 * depending on the state by then; release() hands a cookie back through UnInhibit.
 */
#include "platform/app/IdleTimer.h"

#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace {

const QString screenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage screenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(IdleTimer::screenSaverService, IdleTimer::screenSaverPath,
                                        screenSaverInterface, method);
}

}  // namespace

std::shared_ptr<IdleTimer> IdleTimer::shared() {
  return SharedInstance<IdleTimer>::get([] { return create(QDBusConnection::sessionBus().name()); });
}

std::shared_ptr<IdleTimer> IdleTimer::create(const QString& busName) {
  return std::shared_ptr<IdleTimer>(new IdleTimer(busName));
}

IdleTimer::IdleTimer(QString busName) : _busName(std::move(busName)) {}

IdleTimer::~IdleTimer() {
  if (_cookie) release(_busName, *_cookie);
}

void IdleTimer::setIdleTimerDisabled(bool disabled, const QString& reason) {
  const bool wasDisabled = isIdleTimerDisabled();
  if (disabled) {
    _reasons.insert(reason);
  } else {
    _reasons.remove(reason);
  }
  // A second reason added while the timer is already disabled sends nothing, so the screen saver
  // is told only the first one.
  if (isIdleTimerDisabled() == wasDisabled) return;
  if (disabled) {
    inhibit(reason);
  } else if (_cookie) {
    // The cookie is cleared as it is taken, so the destructor cannot release it again.
    release(_busName, *std::exchange(_cookie, std::nullopt));
  }
  // A hold still on its way is given back when its answer comes.
}

void IdleTimer::inhibit(const QString& reason) {
  const QDBusConnection bus(_busName);
  // When the state goes off and on again before the answer, the call under way serves the new hold
  // too. Without a bus the reasons are still kept, but nothing is sent.
  if (_cookie || _isInhibitPending || !bus.isConnected()) return;
  QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
  call << QCoreApplication::applicationName() << reason;
  _isInhibitPending = true;
  // Asked without waiting: a screen saver that is slow to answer must not hold up the guide's voice.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [weak = weak_from_this(), busName = _busName](QDBusPendingCallWatcher* answer) {
                     answer->deleteLater();
                     if (const auto self = weak.lock()) {
                       self->inhibited(*answer);
                       return;
                     }
                     // Nothing may stay held off for a timer that has gone.
                     const QDBusPendingReply<uint> reply = *answer;
                     if (!reply.isError()) release(busName, reply.value());
                   });
}

void IdleTimer::inhibited(QDBusPendingCallWatcher& answer) {
  // Cleared before the error check, otherwise one failed call would block every later Inhibit.
  _isInhibitPending = false;
  const QDBusPendingReply<uint> reply = answer;
  if (reply.isError()) {
    Log::print(QStringLiteral("Screen saver not held off: ") + Log::outside(reply.error().name()));
    return;
  }
  if (isIdleTimerDisabled())
    _cookie = reply.value();
  else
    release(_busName, reply.value());
}

// Needs no instance, so the answer handler can call it after the timer has gone. The message is
// sent without waiting for a reply.
void IdleTimer::release(const QString& busName, uint cookie) {
  QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
  call << cookie;
  QDBusConnection(busName).send(call);
}
