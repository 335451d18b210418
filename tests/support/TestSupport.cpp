/*
 * Lets tests wait for queued and threaded work, read back sound and pictures, and change
 * process-wide settings for the life of an object. The waits run the event loop themselves, so a
 * test calls them from the main thread. LogCapture, TemporaryHome and TemporaryDesktop act in
 * their constructors and undo it in their destructors; LogCapture clears the sink on its way out,
 * so two of them should not overlap.
 */
#include "support/TestSupport.h"

#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioOutput.h"
#include "platform/media/ScaledPictureCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <mutex>

QString fixturePath(const QString& relative) {
  return QDir(QStringLiteral(GUIDE_FIXTURES_DIR)).filePath(relative);
}

QString sourcePath(const QString& relative) { return QDir(QStringLiteral(GUIDE_SOURCE_DIR)).filePath(relative); }

void drainMainQueue() {
  // Tasks may post further tasks; a few rounds settle every chain the tests build.
  for (int round = 0; round < 8; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

double audibleWavSeconds(const QString& path, double fromSecond) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray samples = file.readAll().mid(44);
  constexpr int frameBytes = 2 * AudioOutput::channelCount;
  qsizetype audible = 0;
  // The second is turned into a whole frame before it becomes a byte offset, so reading starts on
  // the first channel. At 44100 frames a second and two channels, 0.5 gives frame 22050 and byte
  // 88200. The bound keeps a lone last byte from being read as a sample.
  for (qsizetype at = qsizetype(fromSecond * AudioOutput::sampleRate) * frameBytes; at + 1 < samples.size();
       at += 2) {
    if (std::abs(qFromLittleEndian<qint16>(samples.constData() + at)) > 500) ++audible;
  }
  // Samples are counted per channel, so sound in one of two channels counts for half its length.
  // Quiet samples within a tone are left out too.
  return double(audible) / AudioOutput::channelCount / AudioOutput::sampleRate;
}

void waitForPictures() {
  // A task still queued may ask for a picture, and a picture handed over may lay out what asks for the next.
  drainMainQueue();
  const auto pictures = SharedInstance<ScaledPictureCache>::existing();
  // Without a cache there is nothing to wait for, and asking for the existing one does not create
  // it.
  EXPECT_TRUE(!pictures || waitUntil([&] { return !pictures->isDecoding(); })) << "pictures still decoding";
  drainMainQueue();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  // The condition is asked before the clock, so one that already holds returns true without
  // running any events. The short sleep leaves processor time to the threads being waited for.
  while (!condition()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// The sink holds a share of this state, so a line logged by another thread while the capture is
// being destroyed still finds its mutex and list.
struct LogCapture::State {
  mutable std::mutex mutex;
  QStringList lines;
};

LogCapture::LogCapture() : _state(std::make_shared<State>()) {
  Log::setSink([state = _state](const QString& line) {
    std::lock_guard lock(state->mutex);
    state->lines.append(line);
  });
}

LogCapture::~LogCapture() { Log::setSink({}); }

QStringList LogCapture::lines() const {
  std::lock_guard lock(_state->mutex);
  return _state->lines;
}

bool LogCapture::contains(const QString& line) const { return lines().contains(line); }

TemporaryHome::TemporaryHome() : _previous(qgetenv("GUIDE_HOME")) { qputenv("GUIDE_HOME", _dir.path().toUtf8()); }

TemporaryHome::~TemporaryHome() { qputenv("GUIDE_HOME", _previous); }

TemporaryDesktop::TemporaryDesktop() {
  const std::pair<const char*, const char*> folders[] = {
      {"XDG_CONFIG_HOME", "config"}, {"XDG_CONFIG_DIRS", "etc"}, {"XDG_DATA_HOME", "data"}, {"XDG_DATA_DIRS", "usr"}};
  for (const auto& [variable, folder] : folders) {
    // An unset variable is kept apart from an empty one, so that the destructor can remove it
    // again.
    _previous.emplace_back(variable, qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
    qputenv(variable, _dir.filePath(QString::fromLatin1(folder)).toUtf8());
  }
}

TemporaryDesktop::~TemporaryDesktop() {
  for (const auto& [variable, value] : _previous) {
    if (value) {
      qputenv(variable, *value);
    } else {
      qunsetenv(variable);
    }
  }
}

void TemporaryDesktop::write(const QString& relative, const QByteArray& content) {
  const QString path = _dir.filePath(relative);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
}

void TemporaryDesktop::addSchemeHandler(const QString& scheme) {
  write(QStringLiteral("usr/applications/") + scheme + QStringLiteral(".desktop"), "[Desktop Entry]\nName=App\n");
  // The cache file is rewritten whole each time, so the entries of earlier schemes are kept in
  // _cache. The scheme "tel" adds "x-scheme-handler/tel=tel.desktop;".
  _cache += "x-scheme-handler/" + scheme.toUtf8() + '=' + scheme.toUtf8() + ".desktop;\n";
  write(QStringLiteral("usr/applications/mimeinfo.cache"), _cache);
}

bool isGreyPicturePlace(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull() || qAlpha(image.pixel(1, 1)) == 0) return false;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = QColor::fromRgba(image.pixel(x, y));
      // Grey means that the strongest and weakest channel differ by at most 12: (200,205,210)
      // passes with 10, (200,205,215) fails with 15. Fully transparent pixels show no colour and
      // are skipped.
      if (colour.alpha() > 0 && std::max({colour.red(), colour.green(), colour.blue()}) -
                                        std::min({colour.red(), colour.green(), colour.blue()}) > 12)
        return false;
    }
  }
  return true;
}
