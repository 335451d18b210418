/*
 * Answers for audio route, recording permission and session state from stored settings and the
 * system's default devices. A route set by hand is looked up first, and the output device's name
 * decides only when that setting matches neither known word. The permission is read from the user
 * defaults on every call, so a change there shows at once, while category and activation live only
 * in the shared object.
 */
#include "platform/audio/AudioSession.h"

#include "platform/app/DefaultsStore.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace {

const QString recordPermissionKey = QStringLiteral("audio/recordPermission");

// The environment wins over the defaults, even with a word the caller does not know. Trimming and
// lowering let " Headset " count as "headset"; a blank variable falls through to the defaults.
QString configuredRoute() {
  const QString fromEnvironment = qEnvironmentVariable("GUIDE_AUDIO_ROUTE").trimmed().toLower();
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return DefaultsStore::shared()->stringValue(QStringLiteral("audio/route")).value_or(QString()).trimmed().toLower();
}

}  // namespace

std::shared_ptr<AudioSession> AudioSession::shared() {
  return SharedInstance<AudioSession>::get([] { return std::make_shared<AudioSession>(); });
}

std::optional<QString> AudioSession::setCategory(bool defaultToSpeaker) {
  // Stays empty until the first call, so "never set" can be told from "set to false".
  _defaultToSpeaker = defaultToSpeaker;
  return std::nullopt;
}

std::optional<QString> AudioSession::setActive(bool active, bool /*notifyOthersOnDeactivation*/) {
  _active = active;
  return std::nullopt;
}

QList<AudioSession::PortType> AudioSession::currentRouteOutputs() const {
  const QString route = configuredRoute();
  if (route == QLatin1String("speaker")) return {PortType::builtInSpeaker};
  if (route == QLatin1String("headset")) return {PortType::headphones};
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return {};
  // Lowered because the words below are in small letters: "USB Headphones" contains "headphone"
  // and gives headphones.
  const QString name = device.description().toLower();
  for (const char* word : {"headphone", "headset", "earphone", "earbud"}) {
    if (name.contains(QLatin1String(word))) return {PortType::headphones};
  }
  return {PortType::builtInSpeaker};
}

QAudioDevice AudioSession::currentRouteInput() const { return QMediaDevices::defaultAudioInput(); }

AudioSession::RecordPermission AudioSession::recordPermission() const {
  const QString stored = DefaultsStore::shared()->stringValue(recordPermissionKey).value_or(QString());
  if (stored == QLatin1String("granted")) return RecordPermission::granted;
  if (stored == QLatin1String("denied")) return RecordPermission::denied;
  return RecordPermission::undetermined;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> response) {
  const bool granted = recordPermission() != RecordPermission::denied;
  // Stored before the answer is queued, so recordPermission() already says granted when the
  // response runs. A denial leaves the key as it is.
  if (granted) DefaultsStore::shared()->setValue(recordPermissionKey, QStringLiteral("granted"));
  MainQueue::async([response = std::move(response), granted] { response(granted); });
}
