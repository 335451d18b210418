/*
 * Keeps launch handlers and pending requests by identifier, and starts a handler on the global
 * thread pool once its request is due. submit() records the request and posts launchWhenDue(),
 * which either rearms a timer or takes the request out and calls launch(); launchNow() skips the
 * wait. One mutex guards the maps, the generation counter and the time limit, and it is let go
 * before launch(), which locks it again. A handler has to be registered before a request for it is
 * submitted.
 */
#include "platform/app/BackgroundTaskScheduler.h"

#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

std::shared_ptr<BackgroundTaskScheduler> BackgroundTaskScheduler::shared() {
  return SharedInstance<BackgroundTaskScheduler>::get([] { return std::make_shared<BackgroundTaskScheduler>(); });
}

bool BackgroundTaskScheduler::registerTask(const QString& identifier, LaunchHandler handler) {
  std::lock_guard lock(_mutex);
  return _handlers.emplace(identifier, std::move(handler)).second;
}

std::optional<QString> BackgroundTaskScheduler::submit(const BackgroundTaskRequest& request) {
  quint64 generation = 0;
  {
    std::lock_guard lock(_mutex);
    if (!_handlers.contains(request.identifier)) {
      return QStringLiteral("No launch handler is registered for the task identifier ") + request.identifier;
    }
    // The counter is shared by all identifiers and only grows. If a request gets 1 and its
    // replacement gets 2, the timer carrying 1 finds 2 in the map and ends.
    generation = ++_lastGeneration;
    _pending[request.identifier] = Pending{request, generation};
  }
  MainQueue::async([weak = weak_from_this(), identifier = request.identifier, generation] {
    if (const auto self = weak.lock()) self->launchWhenDue(identifier, generation);
  });
  return std::nullopt;
}

std::vector<BackgroundTaskRequest> BackgroundTaskScheduler::pendingRequests() const {
  std::lock_guard lock(_mutex);
  std::vector<BackgroundTaskRequest> requests;
  for (const auto& [identifier, pending] : _pending) requests.push_back(pending.request);
  return requests;
}

bool BackgroundTaskScheduler::launchNow(const QString& identifier) {
  {
    std::lock_guard lock(_mutex);
    // Erasing also disarms a timer already waiting: it finds no entry later, so the request is not
    // launched twice.
    if (_pending.erase(identifier) == 0) return false;
  }
  launch(identifier);
  return true;
}

void BackgroundTaskScheduler::setTimeLimit(std::chrono::milliseconds limit) {
  std::lock_guard lock(_mutex);
  _timeLimit = limit;
}

void BackgroundTaskScheduler::launchWhenDue(const QString& identifier, quint64 generation) {
  {
    std::lock_guard lock(_mutex);
    const auto found = _pending.find(identifier);
    // A replaced request's timer stops here, so that timers do not pile up while requests keep being renewed.
    if (found == _pending.end() || found->second.generation != generation) return;
    // An invalid date gives 0 here and a past one a negative number, so both launch at once. A
    // date 60 hours away is reached in waits of 24, 24 and 12 hours.
    const qint64 remaining = QDateTime::currentDateTimeUtc().msecsTo(found->second.request.earliestBeginDate);
    if (remaining > 0) {
      // Checked again on firing: timers may fire early, and a far date is reached in steps.
      const auto wait = std::chrono::milliseconds(std::min<qint64>(remaining, 24LL * 3600 * 1000));
      QTimer::singleShot(wait, Qt::PreciseTimer, QCoreApplication::instance(),
                         [weak = weak_from_this(), identifier, generation] {
                           if (const auto self = weak.lock()) self->launchWhenDue(identifier, generation);
                         });
      return;
    }
    _pending.erase(found);
  }
  launch(identifier);
}

void BackgroundTaskScheduler::launch(const QString& identifier) {
  LaunchHandler handler;
  std::chrono::milliseconds timeLimit{};
  {
    std::lock_guard lock(_mutex);
    // at() finds the handler because submit() turns away unknown identifiers and handlers are
    // never removed. The copy lets the handler run without the lock, so it may submit its next
    // request itself.
    handler = _handlers.at(identifier);
    timeLimit = _timeLimit;
  }
  const auto task = BackgroundTask::create(identifier);
  // The limit counts from here, so time spent queued for a pool thread is part of it. A later
  // setTimeLimit() does not change it.
  MainQueue::asyncAfter(timeLimit, [task] { task->expire(); });
  QThreadPool::globalInstance()->start([handler = std::move(handler), task] { handler(task); });
}
