#include "platform/app/AppLifecycle.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int signalSockets[2] = {-1, -1};

QPointer<AppLifecycle> runningLifecycle;

// Lock-free, so that the signal handler may touch them.
std::atomic<bool> isEnding{false};
std::atomic<bool> isEndCutShortNow{false};
// Since when the guide has been ending, on the monotonic clock.
std::atomic<std::int64_t> endingSinceMilliseconds{0};

// Signals this close to the first are the same request: a terminal's Ctrl-C reaches the guide and the script that
// started it, which passes it on, and a process group's SIGTERM reaches both as well.
constexpr std::int64_t sameRequestMilliseconds = 1000;

// Async-signal-safe.
std::int64_t monotonicMilliseconds() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void noteEnding() {
  endingSinceMilliseconds = monotonicMilliseconds();
  isEnding = true;
}

void writeSignalByte(int signal) {
  const int savedErrno = errno;
  // SIGHUP follows SIGTERM at a logout by itself: only a signal sent again, by someone who saw the guide still
  // ending, asks not to wait.
  if (signal != SIGHUP) {
    if (!isEnding)
      noteEnding();
    else if (monotonicMilliseconds() - endingSinceMilliseconds >= sameRequestMilliseconds)
      isEndCutShortNow = true;
  }
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
  errno = savedErrno;
}

void setTerminationHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A closed terminal sends SIGHUP, and a logout SIGTERM followed at once by SIGHUP: each ends the guide as a quit
  // does. A guide started to outlive its terminal (nohup) finds SIGHUP ignored, and keeps it so.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (signal == SIGHUP && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

AppLifecycle::AppLifecycle(QObject* parent) : QObject(parent) {}

AppLifecycle::~AppLifecycle() {
  if (!_signalNotifier) return;
  isEnding = false;
  isEndCutShortNow = false;
  setTerminationHandler(SIG_DFL);
  _signalNotifier.reset();
  ::close(signalSockets[0]);
  ::close(signalSockets[1]);
  signalSockets[0] = signalSockets[1] = -1;
}

AppLifecycle* AppLifecycle::running() { return runningLifecycle; }

bool AppLifecycle::isEndCutShort() { return isEndCutShortNow; }

void AppLifecycle::start() {
  runningLifecycle = this;
  isEnding = false;
  isEndCutShortNow = false;
  _hasBeenOnScreen = isAnyWindowOnScreen();
  qApp->installEventFilter(this);
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!isEnding) noteEnding();
    emit willTerminate();
  });
  watchTerminationSignals();
  QMetaObject::invokeMethod(this, &AppLifecycle::launchFinished, Qt::QueuedConnection);
}

bool AppLifecycle::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Judged once the event has taken effect, so that one window closing as another opens is no transition.
    if (widget != nullptr && widget->isWindow()) {
      QMetaObject::invokeMethod(this, &AppLifecycle::updateBackgroundState, Qt::QueuedConnection);
    }
  }
  return QObject::eventFilter(watched, event);
}

bool AppLifecycle::isAnyWindowOnScreen() {
  const auto widgets = QApplication::topLevelWidgets();
  return std::any_of(widgets.begin(), widgets.end(), [](const QWidget* widget) {
    const auto kind = widget->windowType();
    return kind != Qt::Popup && kind != Qt::ToolTip && widget->isVisible() && !widget->isMinimized();
  });
}

void AppLifecycle::updateBackgroundState() {
  const bool isOnScreen = isAnyWindowOnScreen();
  if (!_hasBeenOnScreen) {
    _hasBeenOnScreen = isOnScreen;
    return;
  }
  if (isOnScreen != _isInBackground) return;
  _isInBackground = !isOnScreen;
  if (_isInBackground)
    emit didEnterBackground();
  else
    emit willEnterForeground();
}

void AppLifecycle::watchTerminationSignals() {
  if (signalSockets[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) return;
  _signalNotifier = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
  connect(_signalNotifier.get(), &QSocketNotifier::activated, this, &AppLifecycle::quitOnTerminationSignal);
  setTerminationHandler(writeSignalByte);
}

// Signals that follow the first (SIGHUP after SIGTERM) only ask for the same end again.
void AppLifecycle::quitOnTerminationSignal() {
  char bytes[16];
  [[maybe_unused]] const auto read = ::read(signalSockets[1], bytes, sizeof bytes);
  // exit rather than quit: a window that refuses to close must not keep a terminated process alive.
  QCoreApplication::exit(0);
}
