#pragma once

#include "support/ClosedLoopbackPort.h"
#include "support/QStringPrinting.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>


// Paths of the tests' data files and of the source tree. Only the support library is compiled with the
// checkout's folder, so that a clone in another folder reuses what the compiler cache holds for the tests.
QString fixturePath(const QString& relative = QString());
QString sourcePath(const QString& relative = QString());


// Runs what has been posted to the main queue, including what those tasks post in turn.
void drainMainQueue();

// How long a test waits for work of another thread (a decode, a model build, the stand-in's answer) before it
// fails: generous, since a busy machine of two cores may run that work seconds late; a passing test waits only as
// long as the work takes.
constexpr std::chrono::milliseconds answerLimit{30000};

// Runs the main queue until every picture asked for at the size shown has been decoded and handed over.
void waitForPictures();

// Runs the main queue until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = answerLimit);

// A picture's place as cards show it: a ground that reaches the corners, and nothing coloured on it.
bool isGreyPicturePlace(const QPixmap& pixmap);

// Seconds of sound (not silence) in a 16-bit WAV file of the audio output's format after the given second.
double audibleWavSeconds(const QString& path, double fromSecond = 0);

// Collects the log lines printed while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const;
  bool contains(const QString& line) const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

// A fresh, empty application home for one test (GUIDE_HOME points at it while it lives).
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  QString path() const { return _dir.path(); }
  QString filePath(const QString& relative) const { return _dir.filePath(relative); }

 private:
  QTemporaryDir _dir;
  QByteArray _previous;
};

// A desktop of its own for one test: the XDG folders point into a temporary folder while it lives, so
// that what the machine has installed plays no part.
class TemporaryDesktop {
 public:
  TemporaryDesktop();
  ~TemporaryDesktop();
  TemporaryDesktop(const TemporaryDesktop&) = delete;
  TemporaryDesktop& operator=(const TemporaryDesktop&) = delete;

  // Writes a file below the desktop's folder ("config/mimeapps.list", "usr/applications/x.desktop").
  void write(const QString& relative, const QByteArray& content);
  // Installs an application that handles links of the scheme.
  void addSchemeHandler(const QString& scheme);

 private:
  QTemporaryDir _dir;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> _previous;
  QByteArray _cache = "[MIME Cache]\n";
};
