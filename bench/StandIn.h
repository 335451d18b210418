#pragma once

#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <functional>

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

  // Content that holds no object yet, with the terms of version 1.0.
  static void writeEmptyContent(const QDir& content) {
    for (const char* folder : {"objects", "groups", "data"}) content.mkpath(folder);
    QFile file(content.filePath("content.json"));
    const QByteArray json =
        QJsonDocument(QJsonObject{{"version", "1.0"}, {"tags", QJsonObject{{"LicenseVersion", "1.0"}}}}).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) qFatal("Cannot write the content");
  }

  // A fresh start of the guide's shared parts, with the terms already confirmed (no alert on a program without
  // screens) and no camera; answers whether the stand-in approved the link within 30 s.
  static bool startGuideAndAwaitApproval(const std::function<void()>& beforeConnecting = {}) {
    SharedInstances::resetAll();
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    if (beforeConnecting) beforeConnecting();
    SettingsManager::shared()->setConfirmedLicenseVersion(QStringLiteral("1.0"));
    const auto link = ServerCommunicationManager::shared();
    QDeadlineTimer approval(30000);
    while (!link->connectionApproved() && !approval.hasExpired()) QCoreApplication::processEvents();
    return link->connectionApproved();
  }

 private:
  QProcess _process;
  quint16 _port = 0;
};
