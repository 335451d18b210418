#pragma once

#include "server/DownloadQueueKey.h"

#include <QString>

// Told once per completed download of each kind; cells and screens register through the scheduler's
// delegates under an id of their own.
class DownloadsManagerDelegate {
 public:
  virtual ~DownloadsManagerDelegate() = default;
  virtual void objectDownloaded(const QString& objectId) = 0;
  virtual void avatarFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) = 0;
  // The activator id is passed twice: it also names the file.
  virtual void sightFileDownloaded(const QString& objectId, const QString& activatorId, const QString& fileId) = 0;
  virtual void soundtrackFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) = 0;
  virtual void textFileDownloaded(const QString& objectId, const QString& mediaId, const QString& textFileId) = 0;
  virtual void userGroupDownloaded(const QString& groupId) = 0;
  virtual void userDownloaded(const QString& userId) = 0;
  // The server refused the file or its answer could not be stored, or its requests ended the connection so often
  // that it waits the longest wait: it is not asked for again soon, so whoever waits for it can stop waiting.
  virtual void fileDownloadFailed(DownloadEntryType /*type*/, const QString& /*fileId*/) {}
  // The link to the server went down: nothing is fetched until it is back, so whoever waits for a file can stop.
  virtual void linkLost() {}
};
