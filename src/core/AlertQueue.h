#pragma once

#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Alerts are shown one at a time per queue, first queued first; an id that is waiting or showing is
// not queued again. Two independent queues exist: sequenced alerts and custom alerts.
class AlertQueue {
 public:
  // What a queue holds: an alert that can put itself on screen. present() answers false when it could
  // not be shown (no window yet); the alert then waits for the next attempt.
  class Alert {
   public:
    virtual ~Alert() = default;
    virtual bool present() = 0;
  };
  using Builder = std::function<std::shared_ptr<Alert>()>;

  static AlertQueue& sequenced();
  static AlertQueue& custom();

  // The builder runs only when the alert is really queued.
  void enqueue(const QString& id, const Builder& builder);
  void scheduleNext();
  void presentNext();
  void alertDidDisappear();
  // Forgets every waiting and showing alert (a test program starts each test with empty queues).
  void clear();

  bool isPending(const QString& id) const { return _pendingIds.contains(id); }
  std::optional<QString> currentId() const { return _currentId; }
  // The alert on screen, for those who answer it in place of the user.
  std::shared_ptr<Alert> currentAlert() const { return _currentAlert; }
  size_t count() const { return _queue.size(); }

 private:
  struct Entry {
    std::shared_ptr<Alert> alert;
    QString id;
  };

  void retryLater();

  QSet<QString> _pendingIds;
  std::deque<Entry> _queue;  // new entries at the front, the next to show at the back
  std::optional<QString> _currentId;
  std::shared_ptr<Alert> _currentAlert;
  bool _retryScheduled = false;
};

void enqueueSequencedAlert(const QString& id, const AlertQueue::Builder& builder);
void enqueueCustomAlert(const QString& id, const AlertQueue::Builder& builder);
void scheduleNextSequencedAlert();
void scheduleNextCustomAlert();
void presentNextSequencedAlert();
void presentNextCustomAlert();
void sequencedAlertDidDisappear();
// The dismissal of a custom alert also gives the sequenced queue an attempt.
void customAlertDidDisappear();
