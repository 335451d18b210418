/*
 * Passes download reports on to the handlers a view has set. The listener registers itself on
 * creation, the scheduler calls its report methods, and each one queues a call through deliver. A
 * handler is looked up only when the queued call runs, so one that was set or replaced meanwhile
 * is the one used.
 */
#include "ui/preview/DownloadsListener.h"

#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "server/DownloadsManager.h"

std::shared_ptr<DownloadsListener> DownloadsListener::create(QWidget* owner, QString id) {
  // Has to be owned by a shared_ptr, because deliver calls shared_from_this.
  auto listener = std::shared_ptr<DownloadsListener>(new DownloadsListener(owner, std::move(id)));
  DownloadsManager::shared()->delegates().setDelegate(listener->_id, listener);
  return listener;
}

DownloadsListener::~DownloadsListener() {
  // A scheduler that is gone already has nothing to forget; none is made for it.
  if (const auto manager = SharedInstance<DownloadsManager>::existing()) {
    auto& delegates = manager->delegates();
    // This listener can no longer be found here, so a delegate under the id is another one
    // registered since, and its entry must stay.
    if (!delegates.delegate(_id)) delegates.setDelegate(_id, nullptr);
  }
}

void DownloadsListener::objectDownloaded(const QString& objectId) {
  deliver([this, objectId] {
    if (_objectHandler) _objectHandler(objectId);
  });
}

void DownloadsListener::avatarFileDownloaded(const QString& objectId, const QString& mediaId, const QString&) {
  deliver([this, objectId, mediaId] {
    if (_avatarFileHandler) _avatarFileHandler(objectId, mediaId);
  });
}

void DownloadsListener::soundtrackFileDownloaded(const QString& objectId, const QString& mediaId,
                                                 const QString& fileId) {
  deliver([this, objectId, mediaId, fileId] {
    // One arrival may serve two handlers: one goes by object and media, the other by file id.
    if (_soundtrackFileHandler) _soundtrackFileHandler(objectId, mediaId);
    if (_playableFileHandler) _playableFileHandler(fileId);
  });
}

void DownloadsListener::textFileDownloaded(const QString& objectId, const QString& mediaId, const QString& textFileId) {
  deliver([this, objectId, mediaId, textFileId] {
    if (_textFileHandler) _textFileHandler(objectId, mediaId);
    if (_playableFileHandler) _playableFileHandler(textFileId);
  });
}

void DownloadsListener::fileDownloadFailed(DownloadEntryType type, const QString& fileId) {
  if (type != DownloadEntryType::soundtrackFile && type != DownloadEntryType::textFile) return;
  deliver([this, fileId] {
    if (_failedFileHandler) _failedFileHandler(fileId);
  });
}

void DownloadsListener::deliver(std::function<void()> body) {
  // Holding self keeps the listener alive until the call has run, so the plain this inside body
  // stays valid. The owner is checked inside the call, not before queueing, since the widget may
  // be destroyed in between; the QPointer is null then.
  MainQueue::async([self = shared_from_this(), body = std::move(body)] {
    if (self->_owner) body();
  });
}
