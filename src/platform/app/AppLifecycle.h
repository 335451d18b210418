#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// The application's life on a desktop: launch, entering the background (no window of the application
// left on screen: each is hidden or minimised) and termination (a quit, SIGTERM, SIGINT or SIGHUP).
class AppLifecycle : public QObject {
  Q_OBJECT

 public:
  explicit AppLifecycle(QObject* parent = nullptr);
  ~AppLifecycle() override;

  // Starts watching; launchFinished follows once the event loop runs.
  void start();

 signals:
  void launchFinished();
  void didEnterBackground();
  void willTerminate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static bool isAnyWindowOnScreen();
  void updateBackgroundState();
  void watchTerminationSignals();
  void quitOnTerminationSignal();

  // Nothing is on screen before the first window shows, so the first transition counts only after that.
  bool _isInBackground = true;
  std::unique_ptr<QSocketNotifier> _signalNotifier;
};
