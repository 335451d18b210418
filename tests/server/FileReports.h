#pragma once

#include "server/DownloadsManagerDelegate.h"

#include <QStringList>

// The files the scheduler reports as arrived and as failed.
class FileReports : public DownloadsManagerDelegate {
 public:
  void objectDownloaded(const QString&) override {}
  void avatarFileDownloaded(const QString&, const QString&, const QString& fileId) override { arrived.append(fileId); }
  void sightFileDownloaded(const QString&, const QString&, const QString& fileId) override { arrived.append(fileId); }
  void soundtrackFileDownloaded(const QString&, const QString&, const QString& fileId) override {
    arrived.append(fileId);
  }
  void textFileDownloaded(const QString&, const QString&, const QString& fileId) override { arrived.append(fileId); }
  void userGroupDownloaded(const QString&) override {}
  void userDownloaded(const QString&) override {}
  void fileDownloadFailed(DownloadEntryType, const QString& fileId) override { failed.append(fileId); }
  QStringList arrived;
  QStringList failed;
};
