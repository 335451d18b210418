#pragma once

#include <QString>

#include <memory>

class Observable;

// Watches observables; told on the main queue, under the id it was registered with.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                             bool fromChild) = 0;
};

// All that an observer is handed of the object it watches.
class Observable {
 public:
  virtual ~Observable() = default;
  virtual qint64 changeCounter() const = 0;
  // The observable holds the observer weakly; an id already in use is taken over.
  virtual void addObserver(const QString& id, const std::shared_ptr<Observer>& observer) = 0;
  virtual void removeObserver(const QString& id) = 0;
};
