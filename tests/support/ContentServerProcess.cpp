/*
 * Runs a Node script as a child process and talks to it over its three pipes. The constructor
 * reads stdout until a line names the port, send() writes JSON lines to stdin, and stderr brings
 * back acknowledgements and content. The stderr text only grows, so send() finds its own
 * acknowledgement by number and content() searches from the end.
 */
#include "support/ContentServerProcess.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

QString serverDirectory() { return sourcePath(QStringLiteral("tools/content-server")); }

}  // namespace

ContentServerProcess::ContentServerProcess(const QStringList& options, std::chrono::milliseconds startLimit) {
  _process.setWorkingDirectory(serverDirectory());
  // A test that dies without its destructor must not leave the server behind.
  _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // Port 0 leaves the choice to the system; the number in use comes back on stdout.
  _process.start(
      QStandardPaths::findExecutable(QStringLiteral("node")),
      QStringList{serverDirectory() + QStringLiteral("/server.js"), QStringLiteral("--port"), QStringLiteral("0")} +
          options);
  static const QRegularExpression listening(QStringLiteral("^Content server listening on port (\\d+)$"));
  QDeadlineTimer deadline(startLimit);
  // If the time runs out or the process exits first, _port stays 0 and isListening() answers
  // false.
  while (_port == 0 && !deadline.hasExpired() && _process.state() != QProcess::NotRunning) {
    if (!_process.canReadLine()) {
      // At least 1 ms, because waitForReadyRead takes a negative time as no limit.
      _process.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
      continue;
    }
    const auto match = listening.match(QString::fromUtf8(_process.readLine()).trimmed());
    if (match.hasMatch()) _port = match.captured(1).toUShort();
  }
}

ContentServerProcess::~ContentServerProcess() {
  if (_process.state() == QProcess::NotRunning) return;
  _process.terminate();
  if (!_process.waitForFinished(3000)) {
    _process.kill();
    _process.waitForFinished(3000);
  }
}

QUrl ContentServerProcess::url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(_port)); }

void ContentServerProcess::send(const QJsonObject& control) {
  _process.write(QJsonDocument(control).toJson(QJsonDocument::Compact) + '\n');
  const QString done = QStringLiteral("Control line %1 done").arg(++_controlLines);
  EXPECT_TRUE(waitUntil([&] { return errorOutput().contains(done) || _process.state() == QProcess::NotRunning; }))
      << "the stand-in never took the control line " << QJsonDocument(control).toJson().toStdString();
}

QString ContentServerProcess::errorOutput() {
  _errorOutput += QString::fromUtf8(_process.readAllStandardError());
  return _errorOutput;
}

std::pair<QJsonObject, QJsonObject> ContentServerProcess::content(const QString& objectId) {
  send({{"showContent", objectId}});
  const QString objectPrefix = QStringLiteral("Content of %1: ").arg(objectId);
  const QString filesPrefix = QStringLiteral("Content files: ");
  std::pair<QJsonObject, QJsonObject> content;
  const QStringList lines = errorOutput().split('\n');
  // Read backwards so that the latest answer wins: its files line comes up first, and its object
  // line ends the search.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (content.second.isEmpty() && line->startsWith(filesPrefix))
      content.second = QJsonDocument::fromJson(line->mid(filesPrefix.size()).toUtf8()).object();
    if (line->startsWith(objectPrefix)) {
      // Drops the first word after the prefix and parses the rest, so "x {"a":1}" gives {"a":1}.
      content.first = QJsonDocument::fromJson(line->mid(objectPrefix.size()).section(' ', 1).toUtf8()).object();
      break;
    }
  }
  return content;
}
