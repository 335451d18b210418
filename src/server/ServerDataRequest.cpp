/*
 * Asks the content server for lists, objects, files, sign-ins and group changes, and turns its
 * answers into a DataRequestStatus for the caller's completion. A request goes out through send()
 * on the shared link's socket, and its answer comes back to a handler in the unnamed namespace or
 * to an answer class. As a rule an unreadable answer ends as failed and a readable refusal as
 * damaged. Downloads first look for the file on disk, then pass the answer to DataFileWriter,
 * whose outcome decides the status. A sign-in is a chain of login, local sign-in and status
 * request, undone when the status does not come.
 */
#include "server/ServerDataRequest.h"

#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/UserGroupServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/app/RegisteredDelegate.h"
#include "server/Acknowledgement.h"
#include "server/DataFileWriter.h"
#include "server/GroupDataAnswer.h"
#include "server/JsonIdList.h"
#include "server/MailAddress.h"
#include "server/ObjectDataAnswer.h"
#include "server/ObjectListAnswer.h"
#include "server/ObjectListSelection.h"
#include "server/PhysicalObjectsDelegate.h"
#include "server/ServerCommunicationManager.h"
#include "server/socketio/SocketIOClient.h"
#include "server/UserStatusAnswer.h"
#include "settings/SettingsManager.h"

#include <cstdlib>

namespace {

// Seconds to wait for an acknowledgement. The short one serves login, user status, inviting and
// leaving; joining a group and logging out use the long one, like the downloads.
constexpr int shortTimeout = 5;
constexpr int listTimeout = 20;
constexpr int dataTimeout = 60;

// Sent in place of an empty group id. It exists only on the way to the server: the handlers and
// the filter's own settings keep using the empty id.
const QString unassignedGroupId = QStringLiteral("unassigned");

using Completion = DataRequestProtocol::Completion;
using UserCompletion = DataRequestProtocol::UserCompletion;

// A map whose value is missing, of another form or too long counts as empty.
DataRequestProtocol::Revisions revisionsOf(const QJsonObject& record, const QString& key) {
  DataRequestProtocol::Revisions revisions;
  // toObject() gives an empty object when the key is missing or its value is no object, so both
  // cases pass the loop below and return an empty map.
  const QJsonObject map = record.value(key).toObject();
  if (!Acknowledgement::fitsListLimit(map.size(), QStringLiteral("Map ") + key)) return {};
  for (auto entry = map.begin(); entry != map.end(); ++entry) {
    const auto revision = Acknowledgement::integer(map, entry.key());
    // One unreadable revision drops the whole map, not just its entry: with a = 3 and an
    // unreadable b the result is empty, not a = 3. The caller never works with a partly read map.
    if (!revision) return {};
    revisions[entry.key()] = *revision;
  }
  return revisions;
}

// A list asked in parts (a box on each side of ±180) is told to the caller once, when its last part has come: with
// every part's objects, and failed or refused when a part was.
class GatheredLists {
 public:
  // The number of parts must be at least 1 and match the calls of add() to come, because the
  // completion runs only from there.
  GatheredLists(std::size_t parts, DataRequestProtocol::ObjectListCompletion completion)
      : _awaited(parts), _completion(std::move(completion)) {}

  void add(DataRequestStatus status, DataRequestProtocol::ObjectInfos objects) {
    // A failed part outweighs everything, and any other status replaces only success. Damaged
    // followed by success stays damaged, damaged followed by failed becomes failed, and failed
    // followed by damaged stays failed, so the order in which the parts arrive cannot hide a
    // failure.
    if (status == DataRequestStatus::failed || _status == DataRequestStatus::success) _status = status;
    _objects.merge(objects);
    // With two parts the count goes from 2 to 1 without a call, then from 1 to 0 with one. The
    // objects are moved out at that point, so nothing may be added afterwards.
    if (--_awaited == 0) _completion(_status, std::nullopt, std::move(_objects));
  }

 private:
  std::size_t _awaited;
  DataRequestProtocol::ObjectListCompletion _completion;
  DataRequestStatus _status = DataRequestStatus::success;
  DataRequestProtocol::ObjectInfos _objects;
};

// Item 0 as a record (or string record) with a string "response"; absent when it is not one.
struct ReadAnswer {
  QJsonObject record;
  // readAnswer() returns no answer without it, so in an answer that was read a value other than
  // the accepted one means a refusal.
  std::optional<QString> response;
  std::optional<QString> message;
  bool isOk() const { return Acknowledgement::isOk(response); }
};

// Callers rely on the two kinds of bad answer being distinct: no result means the answer could not
// be read, while a result with isOk() false is the server's refusal and may carry a message. With
// stringsOnly the record is read through the stricter string form.
std::optional<ReadAnswer> readAnswer(const QJsonArray& items, bool stringsOnly) {
  const Acknowledgement acknowledgement(items);
  auto record = stringsOnly ? acknowledgement.stringRecord() : acknowledgement.record();
  if (!record) return std::nullopt;
  auto response = Acknowledgement::string(*record, Acknowledgement::responseKey);
  if (!response) return std::nullopt;
  auto message = Acknowledgement::string(*record, Acknowledgement::messageKey);
  // The response and the message were taken out above, before the record is moved away; reading
  // them later would find it empty.
  return ReadAnswer{std::move(*record), std::move(response), std::move(message)};
}

void handleRevisions(const QJsonArray& items, const DataRequestProtocol::RevisionCompletion& completion) {
  const auto answer = readAnswer(items, false);
  // A refusal and an unreadable answer are not told apart here: both end as failed, without the
  // server's message.
  if (!answer || !answer->isOk()) {
    Log::print(QStringLiteral("Revision numbers request failed"));
    completion(DataRequestStatus::failed, std::nullopt, {}, {}, {});
    return;
  }
  // The maps are read independently. An unusable one comes out empty while the others keep their
  // entries and the request still counts as a success, so an empty map does not prove that the
  // server knows none of the ids.
  auto objects = revisionsOf(answer->record, QStringLiteral("objectRevisions"));
  auto groups = revisionsOf(answer->record, QStringLiteral("projectRevisions"));
  auto users = revisionsOf(answer->record, QStringLiteral("userRevisions"));
  Log::print(QStringLiteral("Got revision of %1 object(s), %2 group(s), %3 user(s)")
                 .arg(objects.size())
                 .arg(groups.size())
                 .arg(users.size()));
  completion(DataRequestStatus::success, std::nullopt, std::move(objects), std::move(groups), std::move(users));
}

void handlePendingMessageIds(const QJsonArray& items, const DataRequestProtocol::MessageIdsCompletion& completion) {
  // This answer is a plain list of ids without a "response", so an unreadable list is the only
  // failure that can be recognised.
  auto ids = Acknowledgement(items).stringList();
  if (!ids) {
    Log::print(QStringLiteral("Pending message IDs request failed"));
    completion(DataRequestStatus::failed, std::nullopt, {});
    return;
  }
  Log::print(QStringLiteral("Got %1 pending message IDs").arg(ids->size()));
  completion(DataRequestStatus::success, std::nullopt, std::move(*ids));
}

using Kind = DataFileWriter::Kind;
using Outcome = DataFileWriter::Outcome;

void reportTooLarge(const QString& file, Kind kind, const std::optional<QString>& message,
                    const Completion& completion) {
  // The limit depends on the kind, so the log names the one that applied. The status is damaged,
  // the same as for a refused file.
  Log::print(QStringLiteral("%1 refused: larger than %2 bytes").arg(file).arg(DataFileWriter::maxFileSize(kind)));
  completion(DataRequestStatus::damaged, message);
}

// An answer longer than its kind allows was not read at all; the file is refused for this run.
bool refusedAsTooLarge(const QJsonArray& items, const QString& file, Kind kind, const Completion& completion) {
  // Callers check this before they read the answer as a record. The too-large items would
  // otherwise be judged as an ordinary answer, and the log would not tell that the size was the
  // reason.
  if (items != SocketIOClient::tooLargeItems()) return false;
  reportTooLarge(file, kind, std::nullopt, completion);
  return true;
}

// A full disk is no fault of the answer: the file is asked for again once there may be room, and the user is told that
// the guide needs room.
void reportNoRoom(const QString& file, const std::optional<QString>& message, const Completion& completion) {
  Log::print(QStringLiteral("%1 cannot be stored: the disk is full; it is asked for again later").arg(file));
  // The link remembers that the user was told, so several downloads that meet the full disk
  // produce one alert until noteStored() clears the mark.
  ServerCommunicationManager::shared()->noteDiskFull();
  completion(DataRequestStatus::noRoom, message);
}

// Called only after a file was really written. A file that was already there proves nothing about
// free room and leaves the mark as it is.
void noteStored() { ServerCommunicationManager::shared()->noteDownloadStored(); }

// A file cut short or garbled on its way is not kept, and the scheduler asks for it again later.
void reportNotWhole(const QString& file, const std::optional<QString>& message, const Completion& completion) {
  Log::print(QStringLiteral("%1 is not whole; it is asked for again later").arg(file));
  completion(DataRequestStatus::notWhole, message);
}

void handleSightImage(const QJsonArray& items, const QString& activatorId, const QString& path,
                      const Completion& completion) {
  const QString file = QStringLiteral("Sight image ") + Log::outside(activatorId);
  if (refusedAsTooLarge(items, file, Kind::picture, completion)) return;
  auto answer = readAnswer(items, true);
  if (!answer) {
    Log::print(QStringLiteral("Request image data: ") + Log::outside(activatorId) + QStringLiteral(" got error"));
    completion(DataRequestStatus::failed, std::nullopt);
    return;
  }
  // Copied now, because the record is moved into the writer below while the outcome handler still
  // passes the message on.
  const auto message = answer->message;
  // A picture answer without data ends as damaged, like a refusal. Media and text answers without
  // data end as failed instead, through readFileAnswer().
  if (!answer->record.contains(Acknowledgement::dataKey) || !answer->isOk()) {
    Log::print(QStringLiteral("Got damaged sight image"));
    completion(DataRequestStatus::damaged, message);
    return;
  }
  // The handler captures copies, not references, so it does not depend on this function's
  // arguments still existing when the writer reports. Each outcome but written leaves it from
  // within the switch.
  DataFileWriter::store(Kind::picture, std::move(answer->record), path, [=](Outcome outcome) {
    switch (outcome) {
      case Outcome::undecodable:
        Log::print(QStringLiteral("Got damaged sight image"));
        return completion(DataRequestStatus::damaged, message);
      case Outcome::notWhole:
        return reportNotWhole(file, message, completion);
      case Outcome::tooLarge:
        return reportTooLarge(file, Kind::picture, message, completion);
      // A write that fails for a reason other than a full disk gets the same status as a damaged
      // answer; only the log tells them apart.
      case Outcome::unwritable:
        Log::print(QStringLiteral("Got exception during writing of sight image to ") + path);
        return completion(DataRequestStatus::damaged, message);
      case Outcome::noRoom:
        return reportNoRoom(file, message, completion);
      // The file was missing when the request was sent, so it appeared while the answer was under
      // way. Nothing new was stored, hence no changed flag and no word to the sensing.
      case Outcome::alreadyThere:
        return completion(DataRequestStatus::nothingToDo, message);
      // Only this case goes on below the switch, so everything there may assume a newly stored
      // picture.
      case Outcome::written:
        break;
    }
    noteStored();
    ServerCommunicationManager::shared()->setSomeSightChanged(true);
    // Not left to the link's next periodic step, which may be half a minute away: the visitor may be scanning.
    if (const auto sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get())
      sensing->sightPictureArrived(activatorId);
    completion(DataRequestStatus::success, message);
    Log::print(QStringLiteral("Sight ") + Log::outside(activatorId) + QStringLiteral(": image received"));
  });
}

// What a media or text answer's handler needs besides the items.
struct FileRequest {
  // The raw value of the media type, used for the payload and the log; getTextData() leaves it
  // empty.
  QString typeName;
  QString fileId;
  QString mediaEntryId;
  QString path;
  // The default serves getTextData(), which does not set it. getMediaData() sets picture or
  // recording, and with it the size limits that apply.
  Kind kind = Kind::text;
};

// A string record with "response" and "data"; the message is passed on when the record has a response.
std::optional<ReadAnswer> readFileAnswer(const QJsonArray& items, std::optional<QString>& message) {
  auto answer = readAnswer(items, true);
  if (answer) message = answer->message;
  // The message has been handed out by now even if nothing is returned: a record with a response
  // and a message but no data gives no answer, yet the caller can still pass the message on with
  // its failure.
  if (!answer || !answer->record.contains(Acknowledgement::dataKey)) return std::nullopt;
  return answer;
}

void handleMediaData(const QJsonArray& items, const FileRequest& request, const Completion& completion) {
  Log::print(
      QStringLiteral("Responsed media data %1 for file: %2").arg(request.typeName, Log::outside(request.fileId)));
  const QString file = QStringLiteral("Media data %1 for file %2").arg(request.typeName, Log::outside(request.fileId));
  if (refusedAsTooLarge(items, file, request.kind, completion)) return;
  std::optional<QString> message;
  auto answer = readFileAnswer(items, message);
  // An answer without data ends here as failed, whatever its response says. Only a refusal that
  // does carry data reaches the isOk() check below and ends as damaged.
  if (!answer) {
    Log::print(
        QStringLiteral("Request media data %1 file %2 gone wrong").arg(request.typeName, Log::outside(request.fileId)));
    completion(DataRequestStatus::failed, message);
    return;
  }
  if (!answer->isOk()) {
    Log::print(QStringLiteral("Request media data %1 for file %2 got error")
                   .arg(request.typeName, Log::outside(request.fileId)));
    completion(DataRequestStatus::damaged, message);
    return;
  }
  // The size limit and the checks follow the request's kind, so pictures and recordings share this
  // handler. Unlike a sight image, a stored media file sets no changed flag on the link; the
  // completion is the only signal.
  DataFileWriter::store(request.kind, std::move(answer->record), request.path, [=](Outcome outcome) {
    switch (outcome) {
      case Outcome::undecodable:
        Log::print(QStringLiteral("Got damaged media data %1 for file %2")
                       .arg(request.typeName, Log::outside(request.fileId)));
        return completion(DataRequestStatus::damaged, message);
      case Outcome::notWhole:
        return reportNotWhole(file, message, completion);
      case Outcome::tooLarge:
        return reportTooLarge(file, request.kind, message, completion);
      case Outcome::unwritable:
        Log::print(QStringLiteral("Got exception during writing media data to ") + request.path);
        return completion(DataRequestStatus::damaged, message);
      case Outcome::noRoom:
        return reportNoRoom(file, message, completion);
      case Outcome::alreadyThere:
        return completion(DataRequestStatus::nothingToDo, message);
      case Outcome::written:
        break;
    }
    noteStored();
    Log::print(QStringLiteral("Media data %1 for file %2 received")
                   .arg(Log::outside(request.mediaEntryId), Log::outside(request.fileId)));
    completion(DataRequestStatus::success, message);
  });
}

void handleTextData(const QJsonArray& items, const FileRequest& request, const Completion& completion) {
  Log::print(QStringLiteral("Responsed utterance for file: ") + Log::outside(request.fileId));
  if (refusedAsTooLarge(items, QStringLiteral("Utterance for file ") + Log::outside(request.fileId), Kind::text,
                        completion))
    return;
  std::optional<QString> message;
  auto answer = readFileAnswer(items, message);
  if (!answer) {
    Log::print(
        QStringLiteral("Speek utterance data request for file ID: %1 gone wrong").arg(Log::outside(request.fileId)));
    completion(DataRequestStatus::failed, message);
    return;
  }
  if (!answer->isOk()) {
    Log::print(QStringLiteral("Request utterance data for speek %1, file ID %2 got error")
                   .arg(Log::outside(request.mediaEntryId), Log::outside(request.fileId)));
    completion(DataRequestStatus::damaged, message);
    return;
  }
  DataFileWriter::store(Kind::text, std::move(answer->record), request.path, [=](Outcome outcome) {
    if (outcome == Outcome::alreadyThere) return completion(DataRequestStatus::nothingToDo, message);
    const QString file = QStringLiteral("Utterance for file ") + Log::outside(request.fileId);
    if (outcome == Outcome::noRoom) return reportNoRoom(file, message, completion);
    if (outcome == Outcome::tooLarge) return reportTooLarge(file, Kind::text, message, completion);
    // Undecodable, not whole and unwritable are what remains here. They share one log line and end
    // as damaged.
    if (outcome != Outcome::written) {
      Log::print(QStringLiteral("Got exception during writing of utterance data to ") + request.path);
      return completion(DataRequestStatus::damaged, message);
    }
    noteStored();
    Log::print(QStringLiteral("Utterance for speek %1, fileId %2 received")
                   .arg(Log::outside(request.mediaEntryId), Log::outside(request.fileId)));
    completion(DataRequestStatus::success, message);
  });
}

void handleUserStatus(const QJsonArray& items, const QString& userId, const UserCompletion& completion) {
  const auto answer = readAnswer(items, false);
  if (!answer) {
    Log::print(QStringLiteral("Requesting user status gone wrong"));
    completion(DataRequestStatus::failed, std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  if (!answer->isOk()) {
    Log::print(QStringLiteral("Requesting user status failed"));
    completion(DataRequestStatus::damaged, answer->message, std::nullopt, std::nullopt);
    return;
  }
  const UserStatusAnswer status(answer->record);
  const auto user = SettingsManager::shared()->userData();
  // The user may have logged out or switched while the request was under way.
  if (user->userId() == userId) status.apply(*user);
  Log::print(QStringLiteral("Got response for requesting user status"));
  // The nickname and the address come from the answer itself, so the caller gets them even when
  // the status was not applied because another user, or none, is signed in by now.
  completion(DataRequestStatus::success, answer->message, status.nickname(), status.email());
}

// Item 0 is a record whose "response" is compared; the message is shown to the user whatever it says.
void handleMembershipAnswer(const QJsonArray& items, const QString& goneWrongLine, const QString& refusedLine,
                            const Completion& completion) {
  const auto answer = readAnswer(items, false);
  if (!answer) {
    Log::print(goneWrongLine);
    completion(DataRequestStatus::failed, std::nullopt);
    return;
  }
  // Shown before the response is compared, so that both an acceptance and a refusal reach the
  // user. An unreadable answer has returned above and shows nothing.
  ServerCommunicationManager::showResponseMessage(answer->message);
  if (answer->isOk()) {
    completion(DataRequestStatus::success, answer->message);
    return;
  }
  Log::print(refusedLine);
  completion(DataRequestStatus::damaged, answer->message);
}

void handleJoinGroup(const QJsonArray& items, const QString& groupId, const Completion& completion) {
  // Read as a string record, unlike the answers about inviting and leaving, which go through
  // handleMembershipAnswer().
  const auto answer = readAnswer(items, true);
  if (!answer) {
    Log::print(QStringLiteral("Joing project %1 gone wrong").arg(Log::outside(groupId)));
    completion(DataRequestStatus::failed, std::nullopt);
    return;
  }
  ServerCommunicationManager::showResponseMessage(answer->message);
  if (answer->isOk()) {
    Log::print(QStringLiteral("Got response for joing project ") + Log::outside(groupId));
    // The message has already been shown to the user, and neither outcome passes it on to the
    // completion here.
    completion(DataRequestStatus::success, std::nullopt);
    return;
  }
  Log::print(QStringLiteral("Joing project %1 failed").arg(Log::outside(groupId)));
  completion(DataRequestStatus::damaged, std::nullopt);
}

void storeGroup(const std::shared_ptr<UserGroupServerData>& group) {
  const auto groups = WorldServerData::shared()->groups();
  // The group goes in before the collection is marked as changed, so whoever reacts to the mark
  // finds it there. The flag on the link then makes the next periodic step refresh the activators.
  groups->insert(group);
  groups->markChanged(false, true);
  ServerCommunicationManager::shared()->setSomeGroupChanged(true);
}

void handleGroupData(const QJsonArray& items, const QString& groupId,
                     const DataRequestProtocol::GroupCompletion& completion) {
  Log::print(QStringLiteral("Responsed user group data for ID: ") + Log::outside(groupId));
  const auto record = Acknowledgement(items).record();
  // No "response" is compared for this request: makeGroup() decides whether the record is a group
  // and gives null if not. It receives the id as the caller asked for it, which is empty for the
  // unassigned group, not the replacement that was sent.
  const auto group = record ? GroupDataAnswer::makeGroup(groupId, *record) : nullptr;
  if (!group) {
    Log::print(QStringLiteral("Requesting user group data for ID: %1 gone wrong").arg(Log::outside(groupId)));
    // A record that is no group is the server's answer for it, a refusal among them: asked again, it says the same.
    completion(record ? DataRequestStatus::damaged : DataRequestStatus::failed, std::nullopt, nullptr);
    return;
  }
  // Stored before the completion runs, so that the caller can already find the group in the server
  // world.
  storeGroup(group);
  completion(DataRequestStatus::success, std::nullopt, group);
  Log::print(QStringLiteral("User group name for ID: %1 is %2")
                 .arg(Log::outside(groupId),
                      Log::outside(group->tagValue(TaggableData::descriptionKey).value_or(QString()))));
}

// Both ids are required and the id must have the server's form; anything else is an unusable identity.
std::optional<std::pair<QString, QString>> loginIdentity(const QJsonObject& record,
                                                         const std::optional<QString>& userId,
                                                         const std::optional<QString>& email) {
  // The server's own values win, and those of the request only fill gaps. After a login by address
  // alone there is no id to fall back on, so the record must name it; after a login by id alone
  // the same holds for the address.
  auto id = Acknowledgement::string(record, QStringLiteral("userId"));
  if (!id) id = userId;
  auto mail = Acknowledgement::string(record, QStringLiteral("email"));
  if (!mail) mail = email;
  // The form of the id is checked whichever source it came from, since it becomes the signed-in
  // user's id.
  if (!id || !mail || !Acknowledgement::isUserId(*id)) return std::nullopt;
  if (!Acknowledgement::fitsTextLimit(*mail, QStringLiteral("E-mail address of the server"))) return std::nullopt;
  return std::pair{*id, *mail};
}

// A file request needs no answer from the server when its id cannot name a file (refused for good) or the
// file is already there.
bool completedLocally(const std::optional<QString>& path, const Completion& completion) {
  // A result of true means that the completion has already run, before the request method returns.
  // The caller must then stop without sending, or the completion would be called a second time.
  if (!path) {
    completion(DataRequestStatus::damaged, std::nullopt);
    return true;
  }
  if (DataFileWriter::exists(path)) {
    completion(DataRequestStatus::nothingToDo, std::nullopt);
    return true;
  }
  return false;
}

void signIn(const QString& userId, const QString& email) {
  const auto user = SettingsManager::shared()->userData();
  // clear() has to come first: after the setters it would take the new id and address with it.
  // Starting from an empty user also keeps the previous user's data from mixing with the new
  // identity.
  user->performChanges(false, true, [&] {
    user->clear();
    user->setUserId(userId);
    user->setEmail(email);
  });
}

}  // namespace

std::shared_ptr<ServerDataRequest> ServerDataRequest::create() {
  return std::shared_ptr<ServerDataRequest>(new ServerDataRequest());
}

// All requests of this class leave through here, each as one event. Using shared() makes the link,
// and connects it, if this is its first use. maxAnswerLength bounds the answer, and callers with
// large or small answers pass the limit of their kind.
void ServerDataRequest::send(const QString& event, const QJsonObject& payload, int timeoutSeconds, AckHandler handler,
                             qint64 maxAnswerLength) {
  const auto socket = ServerCommunicationManager::shared()->socket();
  // A link without a socket is treated as a broken program, not as a failed request: the process
  // ends and the handler is not called.
  if (!socket) {
    Log::print(QStringLiteral("The server link has no socket"));
    std::abort();
  }
  socket->emitWithAck(event, QJsonArray{payload}, timeoutSeconds, std::move(handler), maxAnswerLength);
}

void ServerDataRequest::getObjectList(const QString& name, const std::shared_ptr<FilterData>& filter,
                                      std::optional<int> limit, ObjectListCompletion completion) {
  const auto selections = ObjectListSelection::forFilter(filter, limit);
  // The number of parts is fixed before the first request goes out. Counting up while sending
  // could let an early answer bring the count to zero and complete the list too soon. The shared
  // pointer in each handler keeps the gathered objects alive until the last answer.
  const auto gathered = std::make_shared<GatheredLists>(selections.size(), std::move(completion));
  for (const auto& selection : selections) {
    // Each part gets its own answer object, which remembers what that part asked for, so that the
    // items can be judged against the right ids and limit when they arrive.
    ObjectListAnswer answer(name, filter, limit, selection.obligatoryIds(), selection.askedLimit());
    send(
        QStringLiteral("getObjectList"), selection.payload(), listTimeout,
        [answer = std::move(answer), gathered](const QJsonArray& items) mutable {
          auto [status, objects] = answer.apply(items);
          gathered->add(status, std::move(objects));
        },
        Acknowledgement::maxListAnswerLength);
  }
  Log::print(QStringLiteral("Object list requested: ") + Log::outside(name));
}

void ServerDataRequest::getRevisionNumber(const QSet<QString>& objectIds, const QSet<QString>& projectIds,
                                          const QSet<QString>& userIds, RevisionCompletion completion) {
  // All three lists are sent, empty ones included. Groups travel under the name of projects, both
  // here and in the "projectRevisions" of the answer.
  const QJsonObject payload{{QStringLiteral("objectIdList"), arrayOf(objectIds)},
                            {QStringLiteral("projectIdList"), arrayOf(projectIds)},
                            {QStringLiteral("userIdList"), arrayOf(userIds)}};
  send(
      QStringLiteral("getRevisionNumber"), payload, listTimeout,
      [completion = std::move(completion)](const QJsonArray& items) { handleRevisions(items, completion); },
      Acknowledgement::maxListAnswerLength);
  Log::print(QStringLiteral("Revision numbers requested"));
}

void ServerDataRequest::getPendingMessageIds(const UserData& user, MessageIdsCompletion completion) {
  // Without a signed-in user there is nothing to ask. The completion then runs before this method
  // returns, so a caller must have its own state ready before the call.
  if (!user.userId()) {
    completion(DataRequestStatus::nothingToDo, std::nullopt, {});
    return;
  }
  send(
      QStringLiteral("getPendingMessageIds"), {{QStringLiteral("userId"), *user.userId()}}, listTimeout,
      [completion = std::move(completion)](const QJsonArray& items) { handlePendingMessageIds(items, completion); },
      Acknowledgement::maxListAnswerLength);
  Log::print(QStringLiteral("Pending message IDs requested"));
}

void ServerDataRequest::objectData(const QString& objectId, ObjectCompletion completion) {
  Log::print(QStringLiteral("Request data of object: ") + Log::outside(objectId));
  send(QStringLiteral("objectData"), {{QStringLiteral("objectId"), objectId}}, dataTimeout,
       [objectId, completion = std::move(completion)](const QJsonArray& items) {
         // ObjectDataAnswer does the reading and the storing decisions; the id reported to the
         // caller is the one in its result, not the id captured here.
         const auto result = ObjectDataAnswer::apply(objectId, items);
         completion(result.status, result.objectId, result.message);
       });
}

// The object's id is not needed: the activator's id alone names both the file on disk and the
// picture on the server.
void ServerDataRequest::getSightImage(const QString& /*objectId*/, const QString& activatorId, Completion completion) {
  const auto path = ActivatorData::sightImageURL(activatorId);
  // An absent path ends here as damaged, so the path can be dereferenced below without another
  // test.
  if (completedLocally(path, completion)) return;
  Log::print(QStringLiteral("Request image data of activator: ") + Log::outside(activatorId));
  send(
      QStringLiteral("getSightImage"), {{QStringLiteral("activatorId"), activatorId}}, dataTimeout,
      [activatorId, path = *path, completion = std::move(completion)](const QJsonArray& items) {
        handleSightImage(items, activatorId, path, completion);
      },
      DataFileWriter::maxAnswerLength(Kind::picture));
}

void ServerDataRequest::getMediaData(const QString& objectId, const QString& mediaEntryId,
                                     MediaEntryData::MediaType mediaType, const QString& fileId,
                                     Completion completion) {
  // The media type chooses where the file lives: picture types use the avatar image path, all
  // others the recording path.
  const auto path = MediaEntryData::isPictureType(mediaType) ? MediaEntryData::avatarImageFileURL(fileId)
                                                             : MediaEntryData::recordingFileURL(fileId);
  if (completedLocally(path, completion)) return;
  // This must follow the same test as the path above, because the kind sets the size limits: a
  // recording treated as a picture would be measured against the wrong ones.
  const Kind kind = MediaEntryData::isPictureType(mediaType) ? Kind::picture : Kind::recording;
  FileRequest request{MediaEntryData::rawValue(mediaType), fileId, mediaEntryId, *path, kind};
  Log::print(QStringLiteral("Request media data %1 for file: %2").arg(request.typeName, Log::outside(fileId)));
  // The payload and the log line above read the type name before the request is moved into the
  // handler.
  const QJsonObject payload{{QStringLiteral("objectId"), objectId},
                            {QStringLiteral("fileId"), fileId},
                            {QStringLiteral("mediaType"), request.typeName}};
  send(
      QStringLiteral("getMediaData"), payload, dataTimeout,
      [request = std::move(request), completion = std::move(completion)](const QJsonArray& items) {
        handleMediaData(items, request, completion);
      },
      DataFileWriter::maxAnswerLength(kind));
}

void ServerDataRequest::getTextData(const QString& /*objectId*/, const QString& mediaEntryId, const QString& textFileId,
                                    Completion completion) {
  // As for sight images, the object's id plays no part; the file id alone names the text. The
  // media entry's id is carried along only for the log.
  const auto path = MediaEntryData::textFileURL(textFileId);
  if (completedLocally(path, completion)) return;
  Log::print(QStringLiteral("Request utterance for file: ") + Log::outside(textFileId));
  send(
      QStringLiteral("getTextData"), {{QStringLiteral("textFileId"), textFileId}}, dataTimeout,
      [request = FileRequest{QString(), textFileId, mediaEntryId, *path},
       completion = std::move(completion)](const QJsonArray& items) { handleTextData(items, request, completion); },
      DataFileWriter::maxAnswerLength(Kind::text));
}

void ServerDataRequest::userLogin(const std::optional<QString>& userId, const std::optional<QString>& typedEmail,
                                  const QString& passwordHash, UserCompletion completion) {
  // The address is adjusted once, so the form sent to the server is also the form handleLogin()
  // falls back on when the answer names none.
  const auto email = typedEmail ? std::optional(MailAddress::withLowerCaseDomain(*typedEmail)) : std::nullopt;
  if (!userId && !email) {
    Log::print(QStringLiteral("Login user got wrong params"));
    completion(DataRequestStatus::failed, std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  QJsonObject payload{{QStringLiteral("passwordHash"), passwordHash},
                      {QStringLiteral("deviceId"), SettingsManager::shared()->deviceId()}};
  // The id wins when both are given. The address is then not sent, but it still serves as the
  // fallback for the signed-in user's address. In the other branch the address is present, because
  // the check above turned away a login with neither.
  if (userId) {
    payload.insert(QStringLiteral("userId"), *userId);
  } else {
    payload.insert(QStringLiteral("email"), *email);
  }
  send(
      QStringLiteral("userLogin"), payload, shortTimeout,
      [userId, email, completion = std::move(completion)](const QJsonArray& items) {
        handleLogin(items, userId, email, completion);
      },
      Acknowledgement::maxRecordAnswerLength);
}

// The local user changes only once the answer is readable, accepted and names a usable identity.
// Until then every way out leaves the device's present user as it was.
void ServerDataRequest::handleLogin(const QJsonArray& items, const std::optional<QString>& userId,
                                    const std::optional<QString>& email, const UserCompletion& completion) {
  const auto answer = readAnswer(items, false);
  if (!answer) {
    Log::print(QStringLiteral("Login user gone wrong"));
    completion(DataRequestStatus::failed, std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  if (!answer->isOk()) {
    Log::print(QStringLiteral("Got error by login user"));
    completion(DataRequestStatus::damaged, answer->message, std::nullopt, std::nullopt);
    return;
  }
  const auto identity = loginIdentity(answer->record, userId, email);
  if (!identity) {
    Log::print(QStringLiteral("Got invalid response for login user"));
    // The server signed the device in; the device keeps its user, so the server must not keep the sign-in either.
    Log::print(QStringLiteral("Login undone at the server: its answer could not be used"));
    // sendLogout() and not userLogout(), which would also clear the local user. The outcome is
    // ignored, as the caller hears of the login's failure in any case.
    sendLogout([](DataRequestStatus, std::optional<QString>) {});
    completion(DataRequestStatus::damaged, answer->message, std::nullopt, std::nullopt);
    return;
  }
  Log::print(QStringLiteral("Got response for login user"));
  // The sign-in has to come before the status request: both the question whether to ask for the
  // avatar and the decision to apply the answer compare the requested id with the signed-in
  // user's. In the reverse order the status would be dropped.
  signIn(identity->first, identity->second);
  // The caller hears the outcome of the status request; a user whose status did not come is signed out again,
  // here and at the server, so that a failed sign-in never leaves a signed-in user behind.
  sendUserStatusRequest(identity->first, [userId = identity->first, completion](
                                             DataRequestStatus status, std::optional<QString> message,
                                             std::optional<QString> nickname, std::optional<QString> mail) {
    // The id is compared again because the user may have signed out or switched while the status
    // was awaited; a later user must not be signed out for this login's failure.
    if (status != DataRequestStatus::success && SettingsManager::shared()->userData()->userId() == userId) {
      Log::print(QStringLiteral("Login undone: the user's status did not come"));
      // A new request object does the logout, since this callback does not hold the one that sent
      // the login. The local user is cleared at once, so the completion below already finds nobody
      // signed in.
      create()->userLogout([](DataRequestStatus, std::optional<QString>) {});
    }
    completion(status, message, nickname, mail);
  });
}

// The local sign-out comes first and does not depend on the server: the user is gone from the
// device even if the request fails. The server recognises the sign-in by the device id, which
// comes from the settings manager and not from the cleared user.
void ServerDataRequest::userLogout(Completion completion) {
  SettingsManager::shared()->userData()->clear();
  sendLogout(std::move(completion));
}

void ServerDataRequest::sendLogout(Completion completion) {
  send(QStringLiteral("userLogout"), {{QStringLiteral("deviceId"), SettingsManager::shared()->deviceId()}}, dataTimeout,
       [completion = std::move(completion)](const QJsonArray& items) {
         const auto answer = readAnswer(items, true);
         if (answer && answer->isOk()) Log::print(QStringLiteral("Got response for logout user"));
         // An unreadable answer and a refusal both count as failed, but a refusal's message still
         // reaches the caller.
         const auto status = answer && answer->isOk() ? DataRequestStatus::success : DataRequestStatus::failed;
         completion(status, answer ? answer->message : std::nullopt);
       },
       Acknowledgement::maxRecordAnswerLength);
}

void ServerDataRequest::requestUserStatus(const QString& userId, UserCompletion completion) {
  sendUserStatusRequest(userId, std::move(completion));
}

void ServerDataRequest::sendUserStatusRequest(const QString& userId, UserCompletion completion) {
  const auto user = SettingsManager::shared()->userData();
  // The avatar is asked for only when it is the signed-in user's own and still missing. For
  // another user, or when an avatar is already there, the answer is requested without it.
  const bool withAvatar = user->userId() == userId && !user->avatar();
  send(QStringLiteral("requestUserStatus"),
       {{QStringLiteral("userId"), userId}, {QStringLiteral("withAvatar"), withAvatar}}, shortTimeout,
       [userId, completion = std::move(completion)](const QJsonArray& items) {
         handleUserStatus(items, userId, completion);
       });
}

void ServerDataRequest::getGroupData(const QString& groupId, GroupCompletion completion) {
  // The replacement goes only into the payload. The handler keeps the original id, so the group
  // comes back under the empty id the caller asked with.
  const QString listedId = groupId.isEmpty() ? unassignedGroupId : groupId;
  Log::print(QStringLiteral("Request user group data for ID: ") + Log::outside(groupId));
  send(QStringLiteral("getGroupData"), {{QStringLiteral("groupId"), listedId}, {QStringLiteral("projectId"), listedId}},
       dataTimeout, [groupId, completion = std::move(completion)](const QJsonArray& items) {
         handleGroupData(items, groupId, completion);
       });
}

void ServerDataRequest::joinGroup(const QString& groupId, const QString& reason, Completion completion) {
  // The same id is sent under both keys, as in getGroupData(), but here an empty id is not
  // replaced.
  const QJsonObject payload{
      {QStringLiteral("groupId"), groupId}, {QStringLiteral("projectId"), groupId}, {QStringLiteral("reason"), reason}};
  send(
      QStringLiteral("joinGroup"), payload, dataTimeout,
      [groupId, completion = std::move(completion)](const QJsonArray& items) {
        handleJoinGroup(items, groupId, completion);
      },
      Acknowledgement::maxRecordAnswerLength);
}

void ServerDataRequest::inviteToGroup(const QString& groupId, const QString& email, bool asAdmin, const QString& reason,
                                      Completion completion) {
  const QJsonObject payload{{QStringLiteral("groupId"), groupId},
                            {QStringLiteral("email"), MailAddress::withLowerCaseDomain(email)},
                            {QStringLiteral("asAdmin"), asAdmin},
                            {QStringLiteral("reason"), reason}};
  send(QStringLiteral("inviteToGroup"), payload, shortTimeout,
       [completion = std::move(completion)](const QJsonArray& items) {
         handleMembershipAnswer(items, QStringLiteral("Error: Invite to group gone wrong"),
                                QStringLiteral("Error: Got error from server by invite to group"), completion);
       },
       Acknowledgement::maxRecordAnswerLength);
}

void ServerDataRequest::leaveGroup(const QString& groupId, Completion completion) {
  // Success only tells the caller that the server accepted. The groups stored in the server world
  // are not touched here, so updating them is left to the caller.
  send(QStringLiteral("leaveGroup"), {{QStringLiteral("groupId"), groupId}}, shortTimeout,
       [completion = std::move(completion)](const QJsonArray& items) {
         handleMembershipAnswer(items, QStringLiteral("Error: Leaving group gone wrong"),
                                QStringLiteral("Error: Got error from server by leaving group"), completion);
       },
       Acknowledgement::maxRecordAnswerLength);
}

// Puts the group into exactly one of the two lists, and leaves what the lists already hold as it
// is.
void ServerDataRequest::classifyGroupForObjectList(const QString& groupId, const FilterData& filter,
                                                   QJsonArray& included, QJsonArray& excluded) {
  const QString listedId = groupId.isEmpty() ? unassignedGroupId : groupId;
  const auto& own = filter.ownGroupIds();
  const auto entry = own.find(groupId);
  // The user's own choice beats the default, and it is looked up under the original id. If the
  // empty id is set to false there, "unassigned" goes into the excluded list; without an entry the
  // filter's default decides.
  const bool enabled = entry != own.end() ? entry->second : filter.isGroupEnabledByDefault(groupId);
  (enabled ? included : excluded).append(listedId);
}

void ServerDataRequest::removeObjects(const QSet<QString>& objectIds) {
  QStringList ids(objectIds.begin(), objectIds.end());
  // A set has no fixed order; sorting makes the removals, log lines and notices follow the same
  // sequence for the same ids.
  ids.sort();
  const auto localWorld = WorldLocalData::shared();
  const auto serverWorld = WorldServerData::shared();
  for (const auto& objectId : ids) {
    // Null when the local world has no such object or holds it as another type; the id then counts
    // as having no local copy, and only the server world is cleared.
    const auto local = std::dynamic_pointer_cast<ObjectLocalData>(localWorld->findObject(objectId));
    const auto serverCopy = serverWorld->findObject(objectId);
    // An object never published has nothing on the server to lose.
    const bool isCopy = local && serverCopy && local->master() == serverCopy;
    // The user's unpublished changes stay, with all the object showed; a removal the user asked for is done.
    if (isCopy && !local->isToBeDeleted() && local->hasChangesToCommit(ChangeScope::all, false)) {
      // The values shown so far are partly read through the server copy, so they are taken over
      // while it still exists. The order is fixed: take over, save, then remove the server copy.
      local->performChanges(false, true, [&] { local->keepShownValues(*serverCopy); });
      // The local copy's file relies on the server copy's until it holds what it showed: written before that goes.
      local->saveToFile();
      serverWorld->removeObject(objectId);
      Log::print(QStringLiteral("Kept object no longer on the server, with the user's changes: ") +
                 Log::outside(objectId));
      // Read after the server copy is gone, which works because the local object now holds the
      // shown values itself.
      const QString name = local->displayText(TaggableData::DisplayType::overview, std::nullopt);
      // The object's id is part of the alert's id, so that each kept object gets a notice of its
      // own and two of them do not count as the same alert.
      ServerCommunicationManager::enqueueNotice(
          QStringLiteral("NoLongerOnServer") + objectId, QStringLiteral("noLongerOnServerTitle"),
          localizedString(QStringLiteral("noLongerOnServerFormat"), QStringLiteral("SyncFlagState")).arg(name));
      // Without this the lines below would go on to remove the local copy that was just kept.
      continue;
    }
    // The local copy first, so that the server copy finds none of its files still in use and takes them along.
    if (isCopy) localWorld->removeObject(objectId);
    // Also reached when a local object exists that is not a copy of the server's object; that one
    // stays, and only the server world gives up the id.
    serverWorld->removeObject(objectId);
    Log::print(QStringLiteral("Removed object ") + Log::outside(objectId));
  }
}
