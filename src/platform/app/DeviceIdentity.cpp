/*
 * Answers the stored device id, or recovers or makes one and stores it. The stored value comes
 * first, then the text of a damaged defaults file, then a new UUID.
 */
#include "platform/app/DeviceIdentity.h"

#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"

#include <QRegularExpression>
#include <QUuid>

#include <mutex>
#include <optional>

namespace {

const QString deviceIdKey = QStringLiteral("DeviceId");

// The server knows the device by its id, so a damaged defaults file is searched for the line that held it.
std::optional<QString> idInDamagedText(const QByteArray& content) {
  static const QRegularExpression line(
      QStringLiteral(R"(^DeviceId=([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\r?$)"),
      QRegularExpression::MultilineOption);
  // Latin-1 maps every byte to one character, so damaged bytes elsewhere cannot spoil the
  // decoding.
  const QRegularExpressionMatch match = line.match(QString::fromLatin1(content));
  return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

QString newIdentifier(const DefaultsStore& store) {
  // Content that could not be read is present but empty: it matches nothing and leads to a new id.
  if (const auto& damaged = store.damagedContent()) {
    if (const auto recovered = idInDamagedText(*damaged)) {
      Log::print(QStringLiteral("Device ID recovered from the damaged user defaults"));
      return *recovered;
    }
    Log::print(QStringLiteral("No device ID found in the damaged user defaults; a new one is made"));
  } else if (!store.isEmpty()) {
    Log::print(QStringLiteral("No device ID among the user defaults; a new one is made"));
  }
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

QString DeviceIdentity::identifierForVendor() {
  static std::mutex mutex;
  // Held from the read to the write, so that two first calls cannot each make an id.
  std::lock_guard lock(mutex);
  const auto store = DefaultsStore::shared();
  if (const auto stored = store->stringValue(deviceIdKey); stored && !stored->isEmpty()) return *stored;
  const QString identifier = newIdentifier(*store);
  store->setValue(deviceIdKey, identifier);
  // Written out at once, so that a crash soon afterwards does not cost the new id.
  store->synchronize();
  return identifier;
}
