#include "platform/audio/AudioFileEncoder.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/SpeechSynthesizer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// guide_make_recording <language> <text file> <m4a file>
// Writes what the recorder would have recorded had the text been read into the microphone in that
// language: AAC at 12000 Hz in stereo, the format the application records spoken texts in.
int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QTextStream errors(stderr);
  const QStringList arguments = application.arguments();
  if (arguments.size() != 4) {
    errors << "Usage: guide_make_recording <language> <text file> <m4a file>\n";
    return 2;
  }
  QFile textFile(arguments[2]);
  if (!textFile.open(QIODevice::ReadOnly)) {
    errors << "Cannot read " << arguments[2] << "\n";
    return 1;
  }
  const auto voice = SpeechSynthesizer::voiceForLanguage(arguments[1]);
  const auto utterance =
      voice ? SpeechSynthesizer::synthesize(QString::fromUtf8(textFile.readAll()), *voice, 1.0) : std::nullopt;
  if (!utterance) {
    errors << "No speech for language " << arguments[1] << "\n";
    return 1;
  }

  constexpr int sampleRate = 12000;
  constexpr int channelCount = 2;
  QString error;
  const auto encoder = AudioFileEncoder::create(
      arguments[3], sampleRate, channelCount,
      AudioRecorder::bitRate(AudioRecorder::qualityMedium, sampleRate, channelCount), error);
  if (!encoder || !encoder->setInputFormat(utterance->audio.sampleRate, utterance->audio.channelCount, error) ||
      !encoder->write(utterance->audio.samples, error) || !encoder->finish(error)) {
    errors << "Cannot write " << arguments[3] << ": " << error << "\n";
    return 1;
  }
  return 0;
}
