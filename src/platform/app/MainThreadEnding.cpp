#include "platform/app/MainThreadEnding.h"

#include "platform/app/MainQueue.h"

#include <QCoreApplication>

void MainThreadEnding::end(std::shared_ptr<void> ending) {
  // Without an application (at the process's end) no loop is left to hand it to.
  if (QCoreApplication::instance() == nullptr || MainQueue::isMainThread()) return;
  MainQueue::async([ending = std::move(ending)] {});
}
