#pragma once

#include <QAudioDevice>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the phone's audio session answers, on a desktop. The configuration and activation are kept as
// state (a desktop mixes every program's sound itself) and always succeed; tests replace the session to
// make them fail.
//
// The route names the built-in speaker or a headset: "speaker" or "headset" in GUIDE_AUDIO_ROUTE (or
// "audio/route" in the user defaults); otherwise a default output device whose name tells of head- or
// earphones is a headset, any other is the speaker, and without a device the route lists no output.
//
// The record permission is kept in the user defaults ("audio/recordPermission": "granted" or "denied").
// A request asks no one and grants it, unless the key already says "denied".
class AudioSession {
 public:
  enum class PortType { builtInSpeaker, headphones };
  enum class RecordPermission { undetermined, denied, granted };

  static std::shared_ptr<AudioSession> shared();
  virtual ~AudioSession() = default;

  // Answers an error text on failure.
  virtual std::optional<QString> setCategory(bool defaultToSpeaker);
  virtual std::optional<QString> setActive(bool active, bool notifyOthersOnDeactivation);
  bool isActive() const { return _active; }
  std::optional<bool> defaultsToSpeaker() const { return _defaultToSpeaker; }

  virtual QList<PortType> currentRouteOutputs() const;
  // The device a recording takes its sound from: the system's default input, a null device when there is none.
  virtual QAudioDevice currentRouteInput() const;

  virtual RecordPermission recordPermission() const;
  // The answer arrives later, on the main queue.
  virtual void requestRecordPermission(std::function<void(bool granted)> response);

 private:
  bool _active = false;
  std::optional<bool> _defaultToSpeaker;
};
