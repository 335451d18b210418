#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

// The phone's idle timer on a desktop: while it is disabled, the session's screen saver is held off over
// D-Bus (org.freedesktop.ScreenSaver). Without a session bus, or without a screen saver on it, only the flag
// changes. Main thread only.
class IdleTimer : public std::enable_shared_from_this<IdleTimer> {
 public:
  static inline const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
  static inline const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

  // Over the session bus.
  static std::shared_ptr<IdleTimer> shared();
  // Over the bus connection of that name (QDBusConnection's names); a name that is not connected is no bus.
  static std::shared_ptr<IdleTimer> create(const QString& busName);
  ~IdleTimer();
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  // Several parts of the guide may each need the display on for a reason of their own (a voice, a camera
  // picture); it may dim only once none of them needs it. The first reason is the one the screen saver shows.
  bool isIdleTimerDisabled() const { return !_reasons.isEmpty(); }
  void setIdleTimerDisabled(bool disabled, const QString& reason);

 private:
  explicit IdleTimer(QString busName);
  void inhibit(const QString& reason);
  void inhibited(QDBusPendingCallWatcher& answer);
  static void release(const QString& busName, uint cookie);

  const QString _busName;
  QSet<QString> _reasons;
  // The screen saver's receipt for the hold in force.
  std::optional<uint> _cookie;
  bool _isInhibitPending = false;
};
