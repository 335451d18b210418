#include "platform/app/DeviceIdentity.h"

#include "platform/app/DefaultsStore.h"

#include <QUuid>

#include <mutex>

QString DeviceIdentity::identifierForVendor() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const auto store = DefaultsStore::shared();
  const QString key = QStringLiteral("DeviceId");
  if (const auto stored = store->stringValue(key); stored && !stored->isEmpty()) return *stored;
  const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  store->setValue(key, identifier);
  store->synchronize();
  return identifier;
}
