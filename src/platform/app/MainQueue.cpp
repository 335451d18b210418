/*
 * Posts tasks as queued calls on the application object, whose thread counts as the main thread.
 * Its event loop runs them, or runPending once the loop has ended. The application object must
 * exist when work is handed over.
 */
#include "platform/app/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

void MainQueue::async(Task task) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void MainQueue::asyncAfter(std::chrono::milliseconds delay, Task task) {
  // The timer has to be started on the thread that will run it.
  async([delay, task = std::move(task)]() mutable {
    QTimer::singleShot(delay, QCoreApplication::instance(), std::move(task));
  });
}

void MainQueue::sync(const Task& task) {
  // A blocking call queued to the caller's own thread would wait for itself forever.
  if (isMainThread()) {
    task();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), task, Qt::BlockingQueuedConnection);
}

void MainQueue::runPending() {
  QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

bool MainQueue::isMainThread() {
  const auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}
