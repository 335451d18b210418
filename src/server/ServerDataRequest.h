#pragma once

#include "server/DataRequestProtocol.h"
#include "server/socketio/SocketIOClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>

// The one implementation of the data requests: each operation is one event with an acknowledgement on the
// server link's socket. It keeps no state, so any instance serves any request; what an answer needs
// travels with its handler.
class ServerDataRequest : public DataRequestProtocol {
 public:
  static std::shared_ptr<ServerDataRequest> create();

  void getObjectList(const QString& name, const std::shared_ptr<FilterData>& filter, std::optional<int> limit,
                     ObjectListCompletion completion) override;
  void getRevisionNumber(const QSet<QString>& objectIds, const QSet<QString>& projectIds, const QSet<QString>& userIds,
                         RevisionCompletion completion) override;
  void getPendingMessageIds(const UserData& user, MessageIdsCompletion completion) override;
  void objectData(const QString& objectId, ObjectCompletion completion) override;
  void getSightImage(const QString& objectId, const QString& activatorId, Completion completion) override;
  void getMediaData(const QString& objectId, const QString& mediaEntryId, MediaEntryData::MediaType mediaType,
                    const QString& fileId, Completion completion) override;
  void getTextData(const QString& objectId, const QString& mediaEntryId, const QString& textFileId,
                   Completion completion) override;
  void userLogin(const std::optional<QString>& userId, const std::optional<QString>& email, const QString& passwordHash,
                 UserCompletion completion) override;
  void userLogout(Completion completion) override;
  void requestUserStatus(const QString& userId, UserCompletion completion) override;
  void getGroupData(const QString& groupId, GroupCompletion completion) override;
  void joinGroup(const QString& groupId, const QString& reason, Completion completion) override;
  void inviteToGroup(const QString& groupId, const QString& email, bool asAdmin, const QString& reason,
                     Completion completion) override;
  void leaveGroup(const QString& groupId, Completion completion) override;
  void cancelRequests() override {}

  // Sorts a known group into the included or excluded groups of an object-list selection; the empty group
  // id is listed as "unassigned".
  static void classifyGroupForObjectList(const QString& groupId, const FilterData& filter, QJsonArray& included,
                                         QJsonArray& excluded);
  // Takes the objects the server no longer has out of both worlds, with their files. A local copy that holds the
  // user's unpublished changes stays, holding all it showed, marked as no longer on the server, and the user is told
  // once; one marked for removal goes.
  static void removeObjects(const QSet<QString>& objectIds);

 private:
  using AckHandler = std::function<void(const QJsonArray& items)>;

  ServerDataRequest() = default;

  static void send(const QString& event, const QJsonObject& payload, int timeoutSeconds, AckHandler handler,
                   qint64 maxAnswerLength = SocketIOClient::defaultMaxAnswerLength);
  static void handleLogin(const QJsonArray& items, const std::optional<QString>& userId,
                          const std::optional<QString>& email, const UserCompletion& completion);
  static void sendUserStatusRequest(const QString& userId, UserCompletion completion);
  // Signs the device out at the server only.
  static void sendLogout(Completion completion);
};
