/*
 * Checks SpeechSynthesizer at two levels: the static calls that choose a voice and return a whole
 * utterance with word positions, and spoken output that reports its progress to a delegate. The
 * spoken tests play into a silent output whose time comes from a ManualClock, so sound is heard
 * only as far as a test advances it. Synthesis keeps its own pace meanwhile, which is why results
 * that depend on it are awaited with waitUntil. The delegate is set before speaking starts, so
 * that no early event is missed.
 */
#include "ManualClock.h"
#include "platform/audio/SpeechSynthesizer.h"
#include "support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace speech_synthesizer_test {

TEST(SpeechSynthesizerTest, AVoiceIsChosenByTheLanguageAndNeverByAnother) {
  // The language part alone decides, whatever its case or separator: "de-AT" and "DE_de" both give
  // "de". "independent" contains "de" and "en" but is neither, and the region in "zz-DE" does not
  // bring in the German voice.
  const std::vector<std::pair<QString, std::optional<QString>>> cases{
      {"en-US", "en-us"}, {"de", "de"},           {"de-AT", "de"},          {"DE_de", "de"},
      {"fr", "fr"},       {"xx", std::nullopt},   {"", std::nullopt},       {"independent", std::nullopt},
      {"zz-DE", std::nullopt}};
  for (const auto& [code, voice] : cases) EXPECT_EQ(SpeechSynthesizer::voiceForLanguage(code), voice) << code.toStdString();
}

TEST(SpeechSynthesizerTest, WordsAreFoundInTheTextInOrder) {
  struct Case {
    QString voice;
    QString text;
    QStringList words;
  };
  // The emoji takes two UTF-16 units, so positions after it show whether code points were counted right.
  const std::vector<Case> cases{{"en-us", "Hello there, world.", {"Hello", "there", "world"}},
                                {"de", "Grüße \U0001F600 aus München.", {"Grüße", "aus", "München"}}};
  for (const auto& testCase : cases) {
    const auto utterance = SpeechSynthesizer::synthesize(testCase.text, testCase.voice, 1.0);
    ASSERT_TRUE(utterance) << testCase.voice.toStdString();
    EXPECT_GT(utterance->audio.duration(), 0.3);
    QStringList found;
    // Starting below zero lets the first word lie at frame 0. Words may share a frame, but none
    // may go back.
    qint64 lastFrame = -1;
    for (const auto& word : utterance->words) {
      EXPECT_GE(word.frame, lastFrame);
      EXPECT_LE(word.frame, utterance->audio.frameCount());
      lastFrame = word.frame;
      // QString::mid counts UTF-16 units. In the German text "aus" starts at unit 9, since the
      // emoji fills 6 and 7; a position counted in code points would be 8 and cut out " au".
      found.append(testCase.text.mid(word.location, word.length));
    }
    for (const auto& word : testCase.words) EXPECT_TRUE(found.contains(word)) << word.toStdString();
    // A missing first word would give -1 and pass here, so this line relies on the check for each
    // word above it.
    EXPECT_LT(found.indexOf(testCase.words.first()), found.indexOf(testCase.words.last()));
  }
}

TEST(SpeechSynthesizerTest, TheVolumeScalesTheSound) {
  const auto loud = SpeechSynthesizer::synthesize("Loud and clear.", "en-us", 1.0);
  const auto soft = SpeechSynthesizer::synthesize("Loud and clear.", "en-us", 0.5);
  ASSERT_TRUE(loud && soft);
  // Reads one sample per frame, which holds for a single channel.
  const auto peak = [](const PcmAudio& audio) {
    const auto* samples = reinterpret_cast<const qint16*>(audio.samples.constData());
    int highest = 0;
    for (qint64 i = 0; i < audio.frameCount(); ++i) highest = std::max(highest, std::abs(int(samples[i])));
    return highest;
  };
  // Half the volume should about halve the peak; the limit of 0.8 leaves room for synthesis that
  // does not scale exactly.
  EXPECT_LT(peak(soft->audio), peak(loud->audio) * 0.8);
}

TEST(SpeechSynthesizerTest, SpeakingReportsWordsAsTheyAreHeardAndPausesAtOnce) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  SpeechSynthesizer synthesizer(output);
  QStringList events;
  synthesizer.setDelegate({.didStart = [&] { events.append("start"); },
                           .didPause = [&] { events.append("pause"); },
                           .didContinue = [&] { events.append("continue"); },
                           .didFinish = [&](bool successfully) { events.append(successfully ? "end" : "cut"); },
                           .willSpeakRange = [&](int location, int length) {
                             // A range is noted as location+length, so "4+3" is the "two" of "One
                             // two three.".
                             events.append(QStringLiteral("%1+%2").arg(location).arg(length));
                           }});
  ASSERT_TRUE(synthesizer.speak([] { return QByteArray("One two three."); }, "en-us", 0.8));
  // The first word is due before the first sound, as soon as the synthesiser has come to it.
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
  EXPECT_EQ(events, QStringList({"start", "0+3"}));
  synthesizer.pauseSpeaking();
  const double pausedAt = output->position();
  // Ten seconds would be ample to finish the text, so an unchanged position shows that the pause
  // holds the sound back and not merely the events.
  clock.advance(*output, 10000);
  EXPECT_EQ(output->position(), pausedAt);
  EXPECT_TRUE(synthesizer.isSpeaking());
  synthesizer.continueSpeaking();
  clock.advance(*output, 10000);
  // The last two words start at 4 and 8. "end" rather than "cut" means that didFinish was given
  // true.
  EXPECT_EQ(events, QStringList({"start", "0+3", "pause", "continue", "4+3", "8+5", "end"}));
  EXPECT_FALSE(synthesizer.isSpeaking());
}

TEST(SpeechSynthesizerTest, StoppingEndsWithoutAFinish) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  SpeechSynthesizer synthesizer(output);
  int finished = 0;
  SpeechSynthesizer::Delegate delegate;
  delegate.didFinish = [&](bool) { ++finished; };
  synthesizer.setDelegate(delegate);
  ASSERT_TRUE(synthesizer.speak([] { return QByteArray("One two three."); }, "en-us", 0.8));
  synthesizer.stopSpeaking();
  // Time goes on after the stop, so a finish that was still due would be reported now and counted.
  clock.advance(*output, 10000);
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(synthesizer.isSpeaking());
}

// Whoever plays a chain of texts goes on only after a text that was heard whole.
TEST(SpeechSynthesizerTest, ASpeechWhoseVoiceCannotBeUsedFinishesUnsuccessfully) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  SpeechSynthesizer synthesizer(output);
  std::vector<bool> finishes;
  SpeechSynthesizer::Delegate delegate;
  delegate.didFinish = [&](bool successfully) { finishes.push_back(successfully); };
  synthesizer.setDelegate(delegate);
  // Starting succeeds even with an unusable voice; the failure arrives later, through didFinish
  // with false.
  ASSERT_TRUE(synthesizer.speak([] { return QByteArray("One two three."); }, "zz", 0.8));
  // The clock moves by one tick per look, because the finish may need both the synthesis to give
  // up and the output to be updated.
  ASSERT_TRUE(waitUntil([&] {
    clock.advance(*output, 10);
    return !finishes.empty();
  }));
  EXPECT_EQ(finishes, std::vector<bool>{false});
  EXPECT_FALSE(synthesizer.isSpeaking());
}

TEST(SpeechSynthesizerTest, ALongTextIsSynthesisedOnlyAsFarAsTheOutputHoldsAheadOfTheListener) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  SpeechSynthesizer synthesizer(output);
  QString text;
  // Some twenty minutes of speech.
  for (int i = 0; i < 1500; ++i) text += QStringLiteral("Number %1 of many. ").arg(i);
  QStringList words;
  SpeechSynthesizer::Delegate delegate;
  // The text is captured by reference, so ranges are cut from whatever it holds at that moment. It
  // may therefore be replaced only once the first speech has been stopped.
  delegate.willSpeakRange = [&](int location, int length) { words.append(text.mid(location, length)); };
  synthesizer.setDelegate(delegate);
  // Sound can wait in two places, the stream and the output's own buffer, so the most that may be
  // held is the sum of both.
  const qint64 bound = AudioOutput::streamCapacityFrames + SilentAudioOutput::bufferFrames;

  ASSERT_TRUE(synthesizer.speak([text] { return text.toUtf8(); }, "en-us", 0.8));
  // The synthesiser fills what the output holds and waits there.
  ASSERT_TRUE(waitUntil([&] { return output->bufferedFrames() >= AudioOutput::streamCapacityFrames; }));
  EXPECT_LE(output->bufferedFrames(), bound);
  // Three seconds of listening make room in the stream; the refill must stay within the same
  // bound.
  clock.advance(*output, 3000);
  EXPECT_LE(output->bufferedFrames(), bound);
  EXPECT_EQ(words.mid(0, 4), QStringList({"Number", "0", "of", "many"}));

  // Stopping ends the synthesis: the next text is spoken at once.
  synthesizer.stopSpeaking();
  text = QStringLiteral("Hello there.");
  words.clear();
  ASSERT_TRUE(synthesizer.speak([text] { return text.toUtf8(); }, "en-us", 0.8));
  // Until a word arrives value(0) is an empty string, so looking early is harmless. The clock need
  // not move, as the first word is due before any sound.
  EXPECT_TRUE(waitUntil([&] { return words.value(0) == "Hello"; }));
  synthesizer.stopSpeaking();
}

}  // namespace speech_synthesizer_test
