#include "platform/audio/SpeechSynthesizer.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"

#include <espeak-ng/speak_lib.h>

#include <QSet>

#include <cmath>
#include <cstring>
#include <mutex>

struct SpeechSynthesizer::Words {
  std::mutex mutex;
  std::vector<Word> list;
};

namespace {

// espeak-ng's synthesis state is global: a synthesis holds this lock from the voice to the last sample.
std::mutex& synthesisLock() {
  static std::mutex lock;
  return lock;
}

// Where one synthesis puts its sound and its words. Taking samples answers false to stop the synthesis.
struct Synthesis {
  std::function<bool(const char* samples, qint64 frames)> takeSamples;
  std::function<void(const SpeechSynthesizer::Word& word)> takeWord;
  std::vector<int> codePointToUtf16;
};
Synthesis* currentSynthesis = nullptr;

int collect(short* wave, int sampleCount, espeak_EVENT* events) {
  if (!currentSynthesis) return 1;
  const auto& table = currentSynthesis->codePointToUtf16;
  // The words come first, so that a word is known before its sound can be heard.
  for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_WORD || event->text_position < 1) continue;
    // espeak-ng counts characters (code points) from 1.
    const int first = std::min<int>(event->text_position - 1, int(table.size()) - 1);
    const int last = std::min<int>(first + std::max(event->length, 0), int(table.size()) - 1);
    currentSynthesis->takeWord({event->sample, table[first], table[last] - table[first]});
  }
  if (wave && sampleCount > 0 && !currentSynthesis->takeSamples(reinterpret_cast<const char*>(wave), sampleCount))
    return 1;
  return 0;
}

// Index: code point number; value: its start in UTF-16 units. One more entry marks the end of the text.
std::vector<int> codePointStarts(const QByteArray& utf8) {
  std::vector<int> starts;
  starts.reserve(std::size_t(utf8.size()) + 1);
  int utf16 = 0;
  for (const char byte : utf8) {
    const auto unit = static_cast<unsigned char>(byte);
    if ((unit & 0xC0) == 0x80) continue;
    starts.push_back(utf16);
    // Beyond the basic plane a code point takes a surrogate pair.
    utf16 += unit >= 0xF0 ? 2 : 1;
  }
  starts.push_back(utf16);
  return starts;
}

struct Engine {
  bool ready = false;
  QSet<QString> voiceLanguages;
};

// Initialised once, by whichever thread comes first and before any synthesis, so that the voices are known
// without waiting for a synthesis that runs.
const Engine& engine() {
  static const Engine initialised = [] {
    Engine engine;
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate != AudioOutput::sampleRate) {
      Log::print(QStringLiteral("Speech synthesiser unavailable (%1)").arg(rate));
      return engine;
    }
    espeak_SetSynthCallback(collect);
    for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
      // A list of (priority byte, name, zero byte), ended by a zero priority.
      for (const char* entry = (*voice)->languages; entry && *entry; entry += std::strlen(entry + 1) + 2)
        engine.voiceLanguages.insert(QString::fromLatin1(entry + 1).toLower());
    }
    engine.ready = true;
    return engine;
  }();
  return initialised;
}

// Runs the whole synthesis with the lock held; answers why nothing could be synthesised.
std::optional<QString> synthesise(const QByteArray& utf8, const QString& voice, double volume,
                                  Synthesis& synthesis) {
  if (!engine().ready) return QStringLiteral("no speech synthesiser");
  const QByteArray language = voice.toLatin1();
  espeak_VOICE properties{};
  properties.languages = language.constData();
  if (espeak_SetVoiceByProperties(&properties) != EE_OK) {
    Log::print(QStringLiteral("No speech voice for ") + Log::outside(voice));
    return QStringLiteral("no such voice");
  }
  espeak_SetParameter(espeakVOLUME, int(std::lround(100 * volume)), 0);
  synthesis.codePointToUtf16 = codePointStarts(utf8);
  currentSynthesis = &synthesis;
  const espeak_ERROR result =
      espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  currentSynthesis = nullptr;
  if (result != EE_OK) {
    Log::print(QStringLiteral("Speech synthesis failed (%1)").arg(int(result)));
    return QStringLiteral("synthesis failed");
  }
  return std::nullopt;
}

}  // namespace

SpeechSynthesizer::SpeechSynthesizer(std::shared_ptr<AudioOutput> output)
    : _output(std::move(output)), _synthesis(OperationQueue::create()) {}

// The output's handlers point back here; stopping also ends the synthesis.
SpeechSynthesizer::~SpeechSynthesizer() { stopSpeaking(); }

std::optional<QString> SpeechSynthesizer::voiceForLanguage(const QString& languageCode) {
  const QSet<QString>& languages = engine().voiceLanguages;
  const QString code = languageCode.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
  if (code.isEmpty()) return std::nullopt;
  if (languages.contains(code)) return code;
  const QString language = code.section(QLatin1Char('-'), 0, 0);
  if (languages.contains(language)) return language;
  return std::nullopt;
}

std::optional<SpeechSynthesizer::Utterance> SpeechSynthesizer::synthesize(const QString& text, const QString& voice,
                                                                          double volume) {
  Utterance utterance{{AudioOutput::sampleRate, AudioOutput::channelCount, {}}, {}};
  Synthesis synthesis{[&utterance](const char* samples, qint64 frames) {
                        utterance.audio.samples.append(samples, frames * utterance.audio.bytesPerFrame());
                        return true;
                      },
                      [&utterance](const Word& word) { utterance.words.push_back(word); },
                      {}};
  std::lock_guard lock(synthesisLock());
  if (synthesise(text.toUtf8(), voice, volume, synthesis)) return std::nullopt;
  return utterance;
}

bool SpeechSynthesizer::speak(std::function<QByteArray()> utf8, const QString& voice, double volume) {
  stopSpeaking();
  const auto stream = AudioOutput::makeStream();
  _clip = _output->start(
      stream, 0, [this](int index) { wordReached(index); }, [this, stream] { didFinish(stream); });
  if (_clip == 0) return false;
  _words = std::make_shared<Words>();
  _synthesis->addOperations({BlockOperation::create([stream, words = _words, utf8 = std::move(utf8), voice, volume] {
    Synthesis synthesis{[&stream](const char* samples, qint64 frames) { return stream->write(samples, frames); },
                        [&stream, &words](const Word& word) {
                          {
                            std::lock_guard lock(words->mutex);
                            words->list.push_back(word);
                          }
                          stream->addMark(word.frame);
                        },
                        {}};
    std::lock_guard lock(synthesisLock());
    // Stopped while an earlier synthesis still held the engine: nobody listens any more.
    if (stream->isCancelled()) return;
    stream->finish(synthesise(utf8(), voice, volume, synthesis));
  })});
  if (_delegate.didStart) _delegate.didStart();
  return true;
}

// The synthesis has already said why it failed.
void SpeechSynthesizer::didFinish(const std::shared_ptr<AudioStream>& stream) {
  _clip = 0;
  if (_delegate.didFinish) _delegate.didFinish(!stream->failure());
}

void SpeechSynthesizer::wordReached(int index) {
  Word word;
  {
    std::lock_guard lock(_words->mutex);
    word = _words->list.at(std::size_t(index));
  }
  if (_delegate.willSpeakRange) _delegate.willSpeakRange(word.location, word.length);
}

void SpeechSynthesizer::pauseSpeaking() {
  if (!ownsOutput() || !_output->isPlaying()) return;
  _output->pause();
  if (_output->isPaused() && _delegate.didPause) _delegate.didPause();
}

void SpeechSynthesizer::continueSpeaking() {
  if (!ownsOutput() || !_output->isPaused()) return;
  _output->resume();
  if (_delegate.didContinue) _delegate.didContinue();
}

void SpeechSynthesizer::stopSpeaking() {
  if (!ownsOutput()) return;
  _output->stop();
  _clip = 0;
}

bool SpeechSynthesizer::ownsOutput() const { return _clip != 0 && _output->clipNumber() == _clip; }

bool SpeechSynthesizer::isSpeaking() const { return ownsOutput() && (_output->isPlaying() || _output->isPaused()); }

bool SpeechSynthesizer::isPaused() const { return ownsOutput() && _output->isPaused(); }
