/*
 * Collects the file reports of the scheduler for later comparison. The four kinds of arrival all
 * go through noteArrival, which feeds a flat list in order of arrival and a map by file id;
 * failures go to a list of their own. Reports about whole objects, groups and users are ignored.
 */
#pragma once

#include "server/DownloadsManagerDelegate.h"

#include <QStringList>

#include <map>

// The files the scheduler reports as arrived and as failed.
class FileReports : public DownloadsManagerDelegate {
 public:
  void objectDownloaded(const QString&) override {}
  void avatarFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) override {
    noteArrival(objectId, mediaId, fileId);
  }
  void sightFileDownloaded(const QString& objectId, const QString& activatorId, const QString& fileId) override {
    noteArrival(objectId, activatorId, fileId);
  }
  void soundtrackFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) override {
    noteArrival(objectId, mediaId, fileId);
  }
  void textFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) override {
    noteArrival(objectId, mediaId, fileId);
  }
  void userGroupDownloaded(const QString&) override {}
  void userDownloaded(const QString&) override {}
  void fileDownloadFailed(DownloadEntryType, const QString& fileId) override { failed.append(fileId); }
  QStringList arrived;
  // By file id, whom each arrival was told for: "object id/entry id".
  std::map<QString, QStringList> arrivedFor;
  QStringList failed;

 private:
  // A file reported for two entries shows twice in arrived and has two items under one key: F for
  // OBJ-1 with M1 and M2 gives "OBJ-1/M1" and "OBJ-1/M2".
  void noteArrival(const QString& objectId, const QString& entryId, const QString& fileId) {
    arrived.append(fileId);
    arrivedFor[fileId].append(objectId + '/' + entryId);
  }
};
