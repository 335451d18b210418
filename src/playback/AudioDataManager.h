#pragma once

#include <QString>

#include <memory>
#include <optional>

// Plays recordings and speaks texts of media entries. Playback devices and speech synthesis are not
// wired in yet: until then nothing starts and every request answers false.
class AudioDataManager {
 public:
  enum class State { idle, playing, paused, recording };

  static std::shared_ptr<AudioDataManager> shared();
  virtual ~AudioDataManager() = default;

  // data/<name>.m4a; absent for a name that may not become a file name.
  static std::optional<QString> recordingFileUrl(const QString& name);

  virtual State state() const { return State::idle; }
  // Plays the recording of that name, or with isUtterance speaks its text file in the language; answers
  // whether it started.
  virtual bool play(const QString& name, bool isUtterance, const QString& languageId, bool headsetOnly);
  virtual void stop() {}
};
