#pragma once

#include "core/Observable.h"

#include <QThread>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Remembers every notification it is given. Observers may share one journal, so that the order of
// deliveries across several objects can be read from it.
class RecordingObserver : public Observer {
 public:
  struct Call {
    QString observerId;
    bool fromChild = false;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& call, std::ostream* os) {
      *os << "(" << call.observerId.toStdString() << ", fromChild " << call.fromChild << ")";
    }
  };
  using Journal = std::vector<Call>;

  explicit RecordingObserver(std::shared_ptr<Journal> journal = std::make_shared<Journal>())
      : _journal(std::move(journal)) {}

  void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                     bool fromChild) override {
    _journal->push_back({observerId, fromChild});
    lastThread = QThread::currentThread();
    if (onChange) onChange(observable);
  }

  const Journal& calls() const { return *_journal; }

  std::function<void(const std::shared_ptr<Observable>&)> onChange;
  QThread* lastThread = nullptr;

 private:
  std::shared_ptr<Journal> _journal;
};
