#pragma once

#include <QString>

class ObservableObject;
class Observer;

// Observer ids are shared by every screen of a kind, so a newer screen may have taken an id over.
class ObserverRegistration {
 public:
  // Removes the id's entry when it belongs to the observer, or to one that is gone; another live observer's
  // entry under the same id stays.
  static void removeIfHeldBy(ObservableObject& object, const QString& id, const Observer* observer);
};
