#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Where the samples of a recording come from: 16-bit interleaved PCM at the input's own rate and channel
// count, handed over on the main thread while the input runs. An input that ends or fails while it runs (a
// device unplugged, a file that can no longer be read) says so once, with the reason: what it handed over
// until then is all it gives, so that nothing stands in for the sound it could not deliver.
//
// The input is chosen when a recording starts:
//   GUIDE_AUDIO_INPUT_FILE, else the user default "audio/inputFile": a 16-bit PCM WAV file, played in real
//                          time and over and over, in place of a microphone (machines without sound hardware,
//                          tests, demonstrations);
//   otherwise the given input device, when there is one.
class AudioInput {
 public:
  using SamplesHandler = std::function<void(const QByteArray& samples)>;
  // Called on the main thread, from within the input: it must not let the input go during the call.
  using EndedHandler = std::function<void(const QString& reason)>;

  // None, with the reason, when neither a usable input file nor a device is there.
  static std::unique_ptr<AudioInput> create(const QAudioDevice& device, QString& error);
  static QString configuredInputFile();

  virtual ~AudioInput() = default;
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  virtual int sampleRate() const = 0;
  virtual int channelCount() const = 0;
  virtual bool start(SamplesHandler handler, EndedHandler ended, QString& error) = 0;
  // Hands over what is still due, then nothing more.
  virtual void stop() = 0;

 protected:
  AudioInput() = default;
};
