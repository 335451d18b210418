#include "platform/audio/SpeechSynthesizer.h"

#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"

#include <espeak-ng/speak_lib.h>

#include <QSet>

#include <cmath>
#include <cstring>

namespace {

// Filled by the synthesis callback during one synchronous synthesis.
struct Collector {
  QByteArray samples;
  std::vector<SpeechSynthesizer::Word> words;
  std::vector<int> codePointToUtf16;
  int textLength = 0;
};
Collector* currentCollector = nullptr;

int collect(short* wave, int sampleCount, espeak_EVENT* events) {
  if (!currentCollector) return 1;
  if (wave && sampleCount > 0)
    currentCollector->samples.append(reinterpret_cast<const char*>(wave), qsizetype(sampleCount) * 2);
  const auto& table = currentCollector->codePointToUtf16;
  for (espeak_EVENT* event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
    if (event->type != espeakEVENT_WORD || event->text_position < 1) continue;
    // espeak-ng counts characters (code points) from 1.
    const int first = std::min<int>(event->text_position - 1, int(table.size()) - 1);
    const int last = std::min<int>(first + std::max(event->length, 0), int(table.size()) - 1);
    currentCollector->words.push_back({event->sample, table[first], table[last] - table[first]});
  }
  return 0;
}

// Index: code point number; value: its start in UTF-16 units. One more entry marks the end of the text.
std::vector<int> codePointStarts(const QString& text) {
  std::vector<int> starts;
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()) continue;
    starts.push_back(i);
  }
  starts.push_back(int(text.size()));
  return starts;
}

bool initialised() {
  static const bool ready = [] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate != AudioOutput::sampleRate) {
      Log::print(QStringLiteral("Speech synthesiser unavailable (%1)").arg(rate));
      return false;
    }
    espeak_SetSynthCallback(collect);
    return true;
  }();
  return ready;
}

QSet<QString> voiceLanguages() {
  QSet<QString> languages;
  if (!initialised()) return languages;
  for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
    // A list of (priority byte, name, zero byte), ended by a zero priority.
    for (const char* entry = (*voice)->languages; entry && *entry; entry += std::strlen(entry + 1) + 2)
      languages.insert(QString::fromLatin1(entry + 1).toLower());
  }
  return languages;
}

}  // namespace

SpeechSynthesizer::SpeechSynthesizer(std::shared_ptr<AudioOutput> output) : _output(std::move(output)) {}

SpeechSynthesizer::~SpeechSynthesizer() { stopSpeaking(); }

std::optional<QString> SpeechSynthesizer::voiceForLanguage(const QString& languageCode) {
  static const QSet<QString> languages = voiceLanguages();
  const QString code = languageCode.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
  if (code.isEmpty()) return std::nullopt;
  if (languages.contains(code)) return code;
  const QString language = code.section(QLatin1Char('-'), 0, 0);
  if (languages.contains(language)) return language;
  return std::nullopt;
}

std::optional<SpeechSynthesizer::Utterance> SpeechSynthesizer::synthesize(const QString& text, const QString& voice,
                                                                          double volume) {
  Q_ASSERT(MainQueue::isMainThread());
  if (!initialised()) return std::nullopt;
  const QByteArray language = voice.toLatin1();
  espeak_VOICE properties{};
  properties.languages = language.constData();
  if (espeak_SetVoiceByProperties(&properties) != EE_OK) {
    Log::print(QStringLiteral("No speech voice for ") + Log::outside(voice));
    return std::nullopt;
  }
  espeak_SetParameter(espeakVOLUME, int(std::lround(100 * volume)), 0);
  Collector collector;
  collector.codePointToUtf16 = codePointStarts(text);
  const QByteArray utf8 = text.toUtf8();
  currentCollector = &collector;
  const espeak_ERROR result =
      espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  currentCollector = nullptr;
  if (result != EE_OK) {
    Log::print(QStringLiteral("Speech synthesis failed (%1)").arg(int(result)));
    return std::nullopt;
  }
  return Utterance{{AudioOutput::sampleRate, AudioOutput::channelCount, std::move(collector.samples)},
                   std::move(collector.words)};
}

bool SpeechSynthesizer::speak(const QString& text, const QString& voice, double volume) {
  stopSpeaking();
  auto utterance = synthesize(text, voice, volume);
  if (!utterance) return false;
  _words = std::move(utterance->words);
  _utteranceDuration = utterance->audio.duration();
  std::vector<qint64> marks;
  marks.reserve(_words.size());
  for (const auto& word : _words) marks.push_back(word.frame);
  _clip = _output->start(
      std::move(utterance->audio), 0, std::move(marks), [this](int index) { wordReached(index); },
      [this] {
        _clip = 0;
        if (_delegate.didFinish) _delegate.didFinish();
      });
  if (_clip == 0) return false;
  if (_delegate.didStart) _delegate.didStart();
  // Words at the very start are due before the first sound.
  _output->update();
  return true;
}

void SpeechSynthesizer::wordReached(int index) {
  const Word& word = _words.at(std::size_t(index));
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
