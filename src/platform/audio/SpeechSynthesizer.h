#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/PcmAudio.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OperationQueue;

// Speaks texts with espeak-ng. A text is synthesised on a worker thread while it plays, never further
// ahead than the output's stream holds, so that a long text costs neither memory nor the main thread's
// time; pausing silences the voice at once (not at the end of a word) and continuing goes on from that
// very sample. The word boundaries found while synthesising are handed out as the listener reaches each
// word.
//
// espeak-ng keeps global state and is not thread-safe: one synthesis at a time runs, whichever thread asks.
class SpeechSynthesizer {
 public:
  // A word of the text: its start in the sound, and its place in the text in QString (UTF-16) units.
  struct Word {
    qint64 frame = 0;
    int location = 0;
    int length = 0;
  };
  struct Utterance {
    PcmAudio audio;
    std::vector<Word> words;
  };
  // Every handler is called on the main thread; didPause and didContinue confirm a pause or continue. didFinish
  // comes once the last of the sound has been heard: successfully when the whole text was synthesised, not when
  // the synthesis failed.
  struct Delegate {
    std::function<void()> didStart;
    std::function<void()> didPause;
    std::function<void()> didContinue;
    std::function<void(bool successfully)> didFinish;
    std::function<void(int location, int length)> willSpeakRange;
  };

  explicit SpeechSynthesizer(std::shared_ptr<AudioOutput> output);
  ~SpeechSynthesizer();
  SpeechSynthesizer(const SpeechSynthesizer&) = delete;
  SpeechSynthesizer& operator=(const SpeechSynthesizer&) = delete;

  // The voice of a language code such as "de" or "en-US": the voice of exactly that code, else of its
  // language alone ("de-AT" is read by the German voice). Absent when there is none: a text is never read in
  // the voice of another language.
  static std::optional<QString> voiceForLanguage(const QString& languageCode);
  // The whole text at once, on the caller's thread. Volume 1 is the voice's default loudness. Absent when
  // the synthesiser or the voice cannot be used.
  static std::optional<Utterance> synthesize(const QString& text, const QString& voice, double volume);

  void setDelegate(Delegate delegate) { _delegate = std::move(delegate); }
  // Speaks the valid UTF-8 that utf8 answers. It is asked on the synthesis thread, so that a long text is
  // neither read nor copied on the caller's. Answers false when the output refuses to play. A voice that
  // cannot be used ends the speech at once, unsuccessfully, with a log line.
  bool speak(std::function<QByteArray()> utf8, const QString& voice, double volume);
  void pauseSpeaking();
  void continueSpeaking();
  // Ends at once; the delegate hears no finish.
  void stopSpeaking();
  // Also while paused, as long as an utterance is under way.
  bool isSpeaking() const;
  bool isPaused() const;

 private:
  struct Words;

  bool ownsOutput() const;
  void wordReached(int index);
  void didFinish(const std::shared_ptr<AudioStream>& stream);

  std::shared_ptr<AudioOutput> _output;
  std::shared_ptr<OperationQueue> _synthesis;
  Delegate _delegate;
  std::shared_ptr<Words> _words;
  quint64 _clip = 0;
};
