/*
 * Checks who holds an observer id before removing it, because the id alone does not tell whose
 * entry it is.
 */
#include "ui/tageditor/ObserverRegistration.h"

#include "core/ObservableObject.h"

void ObserverRegistration::removeIfHeldBy(ObservableObject& object, const QString& id, const Observer* observer) {
  const auto entry = object.observers().find(id);
  if (entry == object.observers().end()) return;
  // The lock comes back empty once the observer is destroyed.
  const auto current = entry->second.observer.lock();
  if (!current || current.get() == observer) object.removeObserver(id);
}
