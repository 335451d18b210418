#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// The application's life on a desktop: launch, entering the background (no window of the application
// left on screen: each is hidden or minimised), coming back to the foreground (a window on screen again) and
// termination (a quit, SIGTERM, SIGINT or SIGHUP). Main thread only.
class AppLifecycle : public QObject {
  Q_OBJECT

 public:
  explicit AppLifecycle(QObject* parent = nullptr);
  ~AppLifecycle() override;

  // The life cycle started last, while it lives: what screens watch. None where nothing watches (most tests).
  static AppLifecycle* running();

  // Starts watching; launchFinished follows once the event loop runs.
  void start();
  // Between entering the background and coming back; the launch, before the first window shows, is not.
  bool isInBackground() const { return _isInBackground; }
  // SIGTERM or SIGINT came a second or more after the guide began ending: whoever sent it will not wait for the last
  // save. From any thread.
  static bool isEndCutShort();

 signals:
  void launchFinished();
  void didEnterBackground();
  void willEnterForeground();
  void willTerminate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool isAnyWindowOnScreen();
  void updateBackgroundState();
  void watchTerminationSignals();
  void quitOnTerminationSignal();

  // Nothing is on screen before the first window shows (unless one shows when watching starts), so transitions count
  // only after that.
  bool _hasBeenOnScreen = false;
  bool _isInBackground = false;
  std::unique_ptr<QSocketNotifier> _signalNotifier;
};
