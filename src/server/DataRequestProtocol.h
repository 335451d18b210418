#pragma once

#include "model/MediaEntryData.h"
#include "server/DataRequestObjectInfo.h"
#include "server/DataRequestStatus.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class FilterData;
class UserData;
class UserGroupServerData;

// Every question the application asks the content server besides the handshake, change messages and
// usage data. Each operation calls its completion exactly once: synchronously when nothing has to be
// sent, otherwise when the acknowledgement arrives or its time-out passes. Completions run on the main
// thread.
class DataRequestProtocol {
 public:
  using Revisions = std::map<QString, qint64>;
  using ObjectInfos = std::map<QString, DataRequestObjectInfo>;

  using Completion = std::function<void(DataRequestStatus status, std::optional<QString> message)>;
  using ObjectListCompletion =
      std::function<void(DataRequestStatus status, std::optional<QString> message, ObjectInfos objects)>;
  using RevisionCompletion =
      std::function<void(DataRequestStatus status, std::optional<QString> message, Revisions objectRevisions,
                         Revisions groupRevisions, Revisions userRevisions)>;
  using MessageIdsCompletion =
      std::function<void(DataRequestStatus status, std::optional<QString> message, QStringList messageIds)>;
  // The second parameter is the id of the received object (it differs from the requested one for a public
  // id); the message is the server's words when it refused.
  using ObjectCompletion =
      std::function<void(DataRequestStatus status, std::optional<QString> objectId, std::optional<QString> message)>;
  using UserCompletion = std::function<void(DataRequestStatus status, std::optional<QString> message,
                                            std::optional<QString> nickname, std::optional<QString> email)>;
  using GroupCompletion = std::function<void(DataRequestStatus status, std::optional<QString> message,
                                             std::shared_ptr<UserGroupServerData> group)>;

  virtual ~DataRequestProtocol() = default;

  // The name only appears in log lines. Without a filter the list is not narrowed and nothing is pruned.
  virtual void getObjectList(const QString& name, const std::shared_ptr<FilterData>& filter, std::optional<int> limit,
                             ObjectListCompletion completion) = 0;
  // Project ids are group ids.
  virtual void getRevisionNumber(const QSet<QString>& objectIds, const QSet<QString>& projectIds,
                                 const QSet<QString>& userIds, RevisionCompletion completion) = 0;
  virtual void getPendingMessageIds(const UserData& user, MessageIdsCompletion completion) = 0;
  // The id may also be an object's public id.
  virtual void objectData(const QString& objectId, ObjectCompletion completion) = 0;
  // A file request succeeds only when its answer wrote the file; a file that is there already, when asked for or by
  // the time the answer is stored, is nothing to do.
  virtual void getSightImage(const QString& objectId, const QString& activatorId, Completion completion) = 0;
  virtual void getMediaData(const QString& objectId, const QString& mediaEntryId, MediaEntryData::MediaType mediaType,
                            const QString& fileId, Completion completion) = 0;
  virtual void getTextData(const QString& objectId, const QString& mediaEntryId, const QString& textFileId,
                           Completion completion) = 0;
  // A successful login is followed by the user's status request, whose outcome the completion hears.
  virtual void userLogin(const std::optional<QString>& userId, const std::optional<QString>& email,
                         const QString& passwordHash, UserCompletion completion) = 0;
  // The device is signed out locally before the server is asked.
  virtual void userLogout(Completion completion) = 0;
  virtual void requestUserStatus(const QString& userId, UserCompletion completion) = 0;
  virtual void getGroupData(const QString& groupId, GroupCompletion completion) = 0;
  // The server's message is shown to the user; the completion never carries it.
  virtual void joinGroup(const QString& groupId, const QString& reason, Completion completion) = 0;
  virtual void inviteToGroup(const QString& groupId, const QString& email, bool asAdmin, const QString& reason,
                             Completion completion) = 0;
  virtual void leaveGroup(const QString& groupId, Completion completion) = 0;
  // Screens call it when they go away; requests already sent still complete.
  virtual void cancelRequests() = 0;
};
