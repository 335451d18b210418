#pragma once

#include "server/DownloadsManagerDelegate.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The way a view hears of finished downloads. Downloads may finish on another thread, so every report is
// handed to the main queue first and only there compared with what the view shows; it reaches the view only
// while the view exists. Registered in the scheduler's delegates under its id while it lives.
class DownloadsListener : public DownloadsManagerDelegate, public std::enable_shared_from_this<DownloadsListener> {
 public:
  using ObjectHandler = std::function<void(const QString& objectId)>;
  // The object id and the media id the file belongs to.
  using FileHandler = std::function<void(const QString& objectId, const QString& mediaId)>;
  // The id of an audio or text file that arrived, for views that wait for one particular file.
  using FileIdHandler = std::function<void(const QString& fileId)>;

  static std::shared_ptr<DownloadsListener> create(QWidget* owner, QString id);
  ~DownloadsListener() override;

  const QString& id() const { return _id; }
  void setObjectHandler(ObjectHandler handler) { _objectHandler = std::move(handler); }
  void setAvatarFileHandler(FileHandler handler) { _avatarFileHandler = std::move(handler); }
  void setTextFileHandler(FileHandler handler) { _textFileHandler = std::move(handler); }
  void setSoundtrackFileHandler(FileHandler handler) { _soundtrackFileHandler = std::move(handler); }
  void setPlayableFileHandler(FileIdHandler handler) { _playableFileHandler = std::move(handler); }
  // The id of an audio or text file that will never arrive.
  void setFailedFileHandler(FileIdHandler handler) { _failedFileHandler = std::move(handler); }

  void objectDownloaded(const QString& objectId) override;
  void avatarFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) override;
  void sightFileDownloaded(const QString&, const QString&, const QString&) override {}
  void soundtrackFileDownloaded(const QString& objectId, const QString& mediaId, const QString& fileId) override;
  void textFileDownloaded(const QString& objectId, const QString& mediaId, const QString& textFileId) override;
  void userGroupDownloaded(const QString&) override {}
  void userDownloaded(const QString&) override {}
  void fileDownloadFailed(DownloadEntryType type, const QString& fileId) override;

 private:
  DownloadsListener(QWidget* owner, QString id) : _owner(owner), _id(std::move(id)) {}
  void deliver(std::function<void()> body);

  QPointer<QWidget> _owner;
  const QString _id;
  ObjectHandler _objectHandler;
  FileHandler _avatarFileHandler;
  FileHandler _textFileHandler;
  FileHandler _soundtrackFileHandler;
  FileIdHandler _playableFileHandler;
  FileIdHandler _failedFileHandler;
};
