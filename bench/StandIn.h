#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

// The stand-in on a free loopback port, serving the folder.
class StandIn {
 public:
  explicit StandIn(const QString& folder) {
    const QString directory = QStringLiteral(GUIDE_SOURCE_DIR "/tools/content-server");
    _process.setWorkingDirectory(directory);
    _process.start(QStandardPaths::findExecutable("node"),
                   {directory + "/server.js", "--port", "0", "--content", folder});
    static const QRegularExpression listening("^Content server listening on port (\\d+)$");
    QDeadlineTimer deadline(30000);
    // Large content takes the stand-in a while to load before it says where it listens.
    while (_port == 0 && !deadline.hasExpired() && _process.state() != QProcess::NotRunning) {
      if (!_process.waitForReadyRead(1000)) continue;
      while (_process.canReadLine()) {
        const auto match = listening.match(QString::fromUtf8(_process.readLine()).trimmed());
        if (match.hasMatch()) _port = match.captured(1).toUShort();
      }
    }
    if (_port == 0) qFatal("The content server did not start");
  }
  ~StandIn() {
    _process.terminate();
    if (!_process.waitForFinished(5000)) _process.kill();
  }
  quint16 port() const { return _port; }

 private:
  QProcess _process;
  quint16 _port = 0;
};
